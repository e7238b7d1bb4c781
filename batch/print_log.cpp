#include "batch/print_log.h"

#ifdef __linux__
#include <sched.h>
#endif

#include "batch/console.h"
#include "files/cp1251.h"

namespace ern::batch {

TPrintLog::TPrintLog(std::FILE* out) : out_(out), every_line_(IsTerminal(out)) {
  if (every_line_)
    return;
  flusher_ = std::thread([this] { FlushLater(); });
  // The flusher keeps a descriptor table of its own (see FlushLater), taken before the run opens
  // anything: a copy taken later would hold the run's files, and with them its locks, open.
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return started_; });
}

TPrintLog::~TPrintLog() {
  if (flusher_.joinable()) {
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    flusher_.join();
  }
  Flush();
}

void TPrintLog::Append(std::string_view line) {
  text_.clear();
  cp1251::AppendShownUtf8(line, &text_);
  text_ += '\n';
  // A log that cannot be written must not end the run half-way: the files on disk matter more.
  if (std::fwrite(text_.data(), 1, text_.size(), out_) != text_.size())
    failed_ = true;
  if (every_line_) {
    Flush();
    return;
  }
  bool was_flushed = false;
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    was_flushed = !unflushed_;
    unflushed_ = true;
  }
  if (was_flushed)
    wake_.notify_one();
}

void PrintError(const std::string& utf8_text) {
  PrintErrorOn(stderr, utf8_text);
}

void PrintErrorOn(std::FILE* err, const std::string& utf8_text) {
  std::fputs(utf8_text.c_str(), err);
  std::fputc('\n', err);
  std::fflush(err);
}

void TPrintLog::Flush() {
  if (std::fflush(out_) != 0)
    failed_ = true;
}

void TPrintLog::FlushLater() {
#ifdef __linux__
  // A descriptor table that two threads share makes every system call on a descriptor take the
  // kernel's slower, counted way: some tenths of a second over a run's hundreds of thousands of
  // writes. The flusher takes a copy of its own; the copy names the log's stream as well.
  unshare(CLONE_FILES);
#endif
  std::unique_lock<std::mutex> lock(mutex_);
  started_ = true;
  wake_.notify_all();
  for (;;) {
    wake_.wait(lock, [this] { return unflushed_ || stopping_; });
    if (stopping_)
      return;
    // Lines that follow within the pause go out with this one.
    wake_.wait_for(lock, kFlushEvery, [this] { return stopping_; });
    unflushed_ = false;
    lock.unlock();
    Flush();
    lock.lock();
  }
}

}  // namespace ern::batch
