#include "files/line_file.h"

#include <cstring>
#include <utility>

namespace ern {

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;

}  // namespace

LineFile::~LineFile() {
  // Whoever lets a LineFile go without CloseFile loses its buffered bytes, as a program that ends
  // without closing does; the file itself is let go so that others may write to it again.
  Abandon();
}

LineFile::LineFile(LineFile&& other) noexcept {
  *this = std::move(other);
}

LineFile& LineFile::operator=(LineFile&& other) noexcept {
  if (this == &other)
    return *this;
  Abandon();
  path_ = std::move(other.path_);
  state_ = other.state_;
  platform_ = other.platform_;
  handle_ = other.handle_;
  owns_handle_ = other.owns_handle_;
  hash_ = other.hash_;
  bytes_read_ = other.bytes_read_;
  char_device_ = other.char_device_;
  disk_ = other.disk_;
  end_met_ = other.end_met_;
  pos_ = other.pos_;
  fill_ = other.fill_;
  end_ = other.end_;
  mark_free_from_ = other.mark_free_from_;
  known_ = std::move(other.known_);
  ending_ = std::move(other.ending_);
  std::memcpy(buffer_, other.buffer_, sizeof buffer_);
  other.state_ = State::Closed;
  other.handle_ = 0;
  other.pos_ = 0;
  other.fill_ = 0;
  other.ending_.reset();
  return *this;
}

void LineFile::Abandon() {
  if (state_ == State::Closed)
    return;
  state_ = State::Closed;
  pos_ = 0;
  fill_ = 0;
  if (owns_handle_)
    platform_->Close(handle_);
}

void LineFile::Report(WinError code) {
  SetIoStatus(code, path_);
}

bool LineFile::Begin(std::string_view path) {
  if (state_ != State::Closed) {
    CloseFile(TFailure::Status);
    // A failed hand-over leaves the file open for writing: the new open lets it go all the same.
    if (state_ != State::Closed) {
      state_ = State::Closed;
      platform_->Close(handle_);
    }
  }
  path_.assign(path);
  platform_ = &ActivePlatform();
  owns_handle_ = true;
  hash_ = nullptr;
  bytes_read_ = 0;
  ending_.reset();
  pos_ = 0;
  fill_ = 0;
  end_met_ = false;
  char_device_ = false;
  // A longer path is refused rather than cut: a cut path would name another file.
  if (path_.size() > kMaxPath) {
    Report(winerr::kPathNotFound);
    return false;
  }
  return true;
}

bool LineFile::OpenForWriting(TFileAccess access, TFileCreation creation) {
  TPlatform& p = *platform_;
  TPlatform::Handle h = 0;
  if (const WinError e = p.Open(path_, access, creation, &h)) {
    Report(e);
    return false;
  }
  TFileKind kind = TFileKind::Unknown;
  const WinError e = p.Kind(h, &kind);
  if (e || kind == TFileKind::Unknown) {
    p.Close(h);
    if (e)
      Report(e);
    else
      SetIoStatus(rterr::kNotOpenForOutput, path_);
    return false;
  }
  handle_ = h;
  char_device_ = kind == TFileKind::CharDevice;
  disk_ = kind == TFileKind::Disk;
  return true;
}

void LineFile::OpenRead(std::string_view path, TFailure mode) {
  if (Begin(path)) {
    TPlatform::Handle h = 0;
    if (const WinError e =
            platform_->Open(path_, TFileAccess::Read, TFileCreation::OpenExisting, &h)) {
      Report(e);
    } else {
      handle_ = h;
      state_ = State::Reading;
    }
  }
  FinishIo(mode);
}

void LineFile::OpenHeld(std::string_view path, TPlatform::Handle h, TContentHash* hash) {
  // The open that made the handle has taken the path already (a path too long never comes here).
  Begin(path);
  handle_ = h;
  owns_handle_ = false;
  hash_ = hash;
  state_ = State::Reading;
}

void LineFile::OpenNew(std::string_view path, TFailure mode) {
  if (Begin(path) && OpenForWriting(TFileAccess::Write, TFileCreation::OpenAlways)) {
    // Emptied only now that the file is held: nobody else is writing to it.
    const WinError e = disk_ ? platform_->Truncate(handle_) : winerr::kSuccess;
    end_ = 0;
    mark_free_from_ = 0;
    known_.clear();
    StartWriting(e);
  }
  FinishIo(mode);
}

void LineFile::OpenAppend(std::string_view path, TFailure mode) {
  OpenAppend(path, mode, Ending{});
}

void LineFile::OpenAppend(std::string_view path, TFailure mode, const Ending& known) {
  if (Begin(path) && OpenForWriting(TFileAccess::ReadWrite, TFileCreation::OpenExisting)) {
    WinError e = winerr::kSuccess;
    std::uint64_t size = 0;
    if (disk_ && known.MarkFree && (e = platform_->Size(handle_, &size)) == 0 &&
        size == known.Size) {
      e = platform_->Seek(handle_, size);
      end_ = size;
      mark_free_from_ = size - (size < kBufferSize ? size : kBufferSize);
      known_ = known.LastBlock.value_or(std::string());
    } else if (e == 0 && disk_) {
      e = CutAtEndMark();
    }
    StartWriting(e);
  }
  FinishIo(mode);
}

void LineFile::StartWriting(WinError e) {
  if (e != 0) {
    platform_->Close(handle_);
    Report(e);
  } else {
    state_ = State::Writing;
  }
}

WinError LineFile::CutAtEndMark() {
  TPlatform& p = *platform_;
  std::uint64_t size = 0;
  if (const WinError e = p.Size(handle_, &size))
    return e;
  end_ = size;
  mark_free_from_ = size;
  known_.clear();
  if (size == 0)
    return winerr::kSuccess;
  const std::uint64_t block = size < kBufferSize ? size : kBufferSize;
  const std::uint64_t start = size - block;
  if (const WinError e = p.Seek(handle_, start))
    return e;
  std::uint32_t got = 0;
  while (got < block) {
    std::uint32_t n = 0;
    if (const WinError e =
            p.Read(handle_, buffer_ + got, static_cast<std::uint32_t>(block) - got, &n)) {
      return e;
    }
    if (n == 0)
      break;  // shorter than it was a moment ago
    got += n;
  }
  const void* mark = std::memchr(buffer_, kEndMark, got);
  // The bytes read hold no end mark up to the first one, if any.
  mark_free_from_ = start;
  // Without a mark, writing starts where the reads have left the position: after the last byte.
  if (mark == nullptr) {
    end_ = start + got;
    known_.assign(buffer_, got);
    return winerr::kSuccess;
  }
  const auto at = start + static_cast<std::uint64_t>(static_cast<const char*>(mark) - buffer_);
  end_ = at;
  known_.assign(buffer_, static_cast<std::size_t>(at - start));
  if (const WinError e = p.Seek(handle_, at))
    return e;
  return p.Truncate(handle_);
}

bool LineFile::Fill() {
  std::uint32_t got = 0;
  pos_ = 0;
  fill_ = 0;
  if (const WinError e =
          platform_->Read(handle_, buffer_, static_cast<std::uint32_t>(kBufferSize), &got)) {
    Report(e);
    return false;
  }
  bytes_read_ += got;
  if (hash_ != nullptr && got > 0)
    hash_->Add(buffer_, got);
  if (got == 0) {
    // The end of the file, from now on an end mark that is never consumed: nothing reads again.
    end_met_ = true;
    buffer_[0] = kEndMark;
    got = 1;
  }
  fill_ = got;
  return true;
}

std::string LineFile::ReadLine(TFailure mode) {
  std::string line;
  ReadLine(&line, mode);
  return line;
}

void LineFile::ReadLine(std::string* out, TFailure mode) {
  std::string& line = *out;
  line.clear();
  if (state_ != State::Reading) {
    SetIoStatus(rterr::kNotOpenForInput, path_);
    FinishIo(mode);
    return;
  }
  for (;;) {
    if (pos_ == fill_ && !Fill())
      break;
    const char* from = buffer_ + pos_;
    const std::size_t left = fill_ - pos_;
    // The line ends at the first CR or end mark, whichever comes first.
    std::size_t n = left;
    if (const void* cr = std::memchr(from, kCr, n))
      n = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
    if (const void* mark = std::memchr(from, kEndMark, n))
      n = static_cast<std::size_t>(static_cast<const char*>(mark) - from);
    if (n == left && line.empty()) {
      // The line goes on into the next block: room for it once rather than growing twice.
      line.reserve(n + kBufferSize);
    }
    line.append(from, n);
    pos_ += n;
    if (pos_ == fill_)
      continue;
    if (buffer_[pos_] == kCr) {
      ++pos_;
      if (pos_ == fill_ && !Fill())
        break;
      if (buffer_[pos_] == kLf)
        ++pos_;
    }
    break;  // at a line end or at the end mark, which stays
  }
  FinishIo(mode);
}

bool LineFile::AtEnd(TFailure mode) {
  bool end = true;
  if (state_ != State::Reading) {
    SetIoStatus(rterr::kNotOpenForInput, path_);
  } else if (pos_ < fill_ || Fill()) {
    end = buffer_[pos_] == kEndMark;
  }
  FinishIo(mode);
  return end;
}

bool LineFile::HandOver() {
  if (fill_ == 0)
    return true;
  const WinError e = platform_->Write(handle_, buffer_, static_cast<std::uint32_t>(fill_));
  if (e == 0 && disk_)
    Track(buffer_, fill_);
  fill_ = 0;  // a failed block is lost
  if (e != 0) {
    Report(e);
    return false;
  }
  return true;
}

namespace {

// Where bytes stop holding an end mark: just after the last one, or 0 where they hold none. Most
// blocks hold none, which one memchr tells.
std::size_t MarkFreeFrom(const char* bytes, std::size_t size) {
  if (std::memchr(bytes, LineFile::kEndMark, size) == nullptr)
    return 0;
  std::size_t i = size;
  while (bytes[i - 1] != LineFile::kEndMark)
    --i;
  return i;
}

}  // namespace

void LineFile::Track(const char* bytes, std::size_t size) {
  // Nothing before the block's last end mark counts any more.
  if (const std::size_t from = MarkFreeFrom(bytes, size); from > 0)
    mark_free_from_ = end_ + from;
  end_ += size;
  known_.append(bytes, size);
  if (known_.size() > kBufferSize)
    known_.erase(0, known_.size() - kBufferSize);
}

std::optional<LineFile::Ending> LineFile::KnownEnd() const {
  if (state_ != State::Writing || !disk_)
    return std::nullopt;
  const std::uint64_t size = end_ + fill_;
  const std::uint64_t block = size < kBufferSize ? size : kBufferSize;
  // The buffer holds fewer than 128 bytes: the bytes before them come from what is known of the
  // bytes handed over.
  const std::uint64_t handed = block - fill_;
  if (known_.size() < handed)
    return std::nullopt;
  std::string last(known_, known_.size() - static_cast<std::size_t>(handed));
  last.append(buffer_, fill_);
  std::uint64_t mark_free_from = mark_free_from_;
  if (const std::size_t from = MarkFreeFrom(buffer_, fill_); from > 0)
    mark_free_from = end_ + from;
  return Ending{size, mark_free_from <= size - block, std::move(last)};
}

bool LineFile::Put(const char* bytes, std::size_t size) {
  while (size > 0) {
    std::size_t n = kBufferSize - fill_;
    if (n > size)
      n = size;
    std::memcpy(buffer_ + fill_, bytes, n);
    fill_ += n;
    bytes += n;
    size -= n;
    if (fill_ == kBufferSize && !HandOver())
      return false;
  }
  return true;
}

void LineFile::WriteLine(std::string_view line, TFailure mode) {
  if (state_ != State::Writing) {
    SetIoStatus(rterr::kFileNotOpen, path_);
  } else {
    static constexpr char kLineEnd[2] = {kCr, kLf};
    if (Put(line.data(), line.size()) && Put(kLineEnd, 2) && char_device_)
      HandOver();
  }
  FinishIo(mode);
}

void LineFile::Flush(TFailure mode) {
  if (state_ != State::Writing) {
    SetIoStatus(rterr::kFileNotOpen, path_);
  } else {
    HandOver();
  }
  FinishIo(mode);
}

void LineFile::Sync(TFailure mode) {
  if (state_ != State::Writing) {
    SetIoStatus(rterr::kFileNotOpen, path_);
  } else if (HandOver()) {
    if (const WinError e = platform_->Flush(handle_))
      Report(e);
  }
  FinishIo(mode);
}

void LineFile::CloseFile(TFailure mode) {
  if (state_ == State::Closed) {
    SetIoStatus(rterr::kFileNotOpen, path_);
  } else if (state_ == State::Reading || HandOver()) {
    if (state_ == State::Writing && disk_) {
      const std::uint64_t block = end_ < kBufferSize ? end_ : kBufferSize;
      ending_ = Ending{end_, mark_free_from_ <= end_ - block, std::nullopt};
      if (known_.size() == block)
        ending_->LastBlock = known_;
    }
    // Closed from here on, whatever the release reports.
    state_ = State::Closed;
    pos_ = 0;
    fill_ = 0;
    if (!owns_handle_) {
      // The handle goes on being held by whoever opened it.
    } else if (const WinError e = platform_->Close(handle_)) {
      Report(e);
      ending_.reset();
    }
  }
  FinishIo(mode);
}

}  // namespace ern
