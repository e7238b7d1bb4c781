// A text file read or written line by line through a 128-byte buffer.
//
// Reading: a line ends at CR LF or at a lone CR; a lone LF belongs to the line; the text of the
// file ends before its first end mark (byte 26). Writing: each line gets CR LF; bytes reach the
// platform only when the 128-byte buffer fills, on Flush and on CloseFile (and after every line
// for a character device).
//
// A path of more than kMaxPath characters is refused with 3 and nothing is created: cutting it
// would name another file. A LineFile keeps the platform that opened its file (ActivePlatform()
// at the open) until it is closed, so it must not outlive a platform put in place by a test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/content_hash.h"
#include "files/io_error.h"
#include "files/platform.h"

namespace ern {

class LineFile {
 public:
  static constexpr std::size_t kBufferSize = 128;
  static constexpr std::size_t kMaxPath = 259;
  static constexpr char kEndMark = 26;

  enum class State { Closed, Reading, Writing };

  // How a disk file written through a LineFile was left when it was closed: its size, whether
  // its last block (its last 128 bytes) is known to hold no end mark, and that block where it is
  // known. Whoever knows that nobody changed the file since can reopen it for appending without
  // reading that block again, and knows its end without looking.
  struct Ending {
    std::uint64_t Size = 0;
    bool MarkFree = false;
    std::optional<std::string> LastBlock;  // the last min(128, Size) bytes, where known
  };

  LineFile() = default;
  // A LineFile still open is released without handing over its buffered bytes.
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  // An open file moves with its buffer and what it knows of the file's end; the LineFile moved
  // from is closed. Assigning to a LineFile that is open first lets its file go as Abandon does.
  LineFile(LineFile&& other) noexcept;
  LineFile& operator=(LineFile&& other) noexcept;

  // Each open first closes an open LineFile (a failure of that close only sets the pending
  // status); a failed open leaves it closed.
  void OpenRead(std::string_view path, TFailure mode = TFailure::Raise);
  // Reads through a handle that the caller holds open for reading (a report held until it is
  // archived) and goes on holding: CloseFile and Abandon leave it open. Every byte read from the
  // file goes into hash where one is given. Cannot fail: the open is the caller's.
  void OpenHeld(std::string_view path, TPlatform::Handle h, TContentHash* hash = nullptr);
  void OpenNew(std::string_view path, TFailure mode = TFailure::Raise);
  void OpenAppend(std::string_view path, TFailure mode = TFailure::Raise);
  // OpenAppend of a file whose last close left it as known: where it still has that size and
  // its last block no end mark, writing starts at its end without reading the block.
  void OpenAppend(std::string_view path, TFailure mode, const Ending& known);

  std::string ReadLine(TFailure mode = TFailure::Raise);
  // The same into *line, whose memory then serves from line to line.
  void ReadLine(std::string* line, TFailure mode = TFailure::Raise);
  bool AtEnd(TFailure mode = TFailure::Raise);
  void WriteLine(std::string_view line, TFailure mode = TFailure::Raise);
  // Hands the buffered bytes to the platform now; the file stays open for writing.
  void Flush(TFailure mode = TFailure::Raise);
  // Makes everything handed over so far durable (Flush first).
  void Sync(TFailure mode = TFailure::Raise);
  void CloseFile(TFailure mode = TFailure::Raise);
  // Releases the file without handing over its buffered bytes, as a LineFile let go without
  // CloseFile does: for a run that may not change the file any more. Reports nothing.
  void Abandon();

  State GetState() const { return state_; }
  // Open for reading: how many bytes have been read from the file so far (the position of the
  // handle, which a look ahead through the same handle must leave as it found it).
  std::uint64_t BytesRead() const { return bytes_read_; }
  // How the last CloseFile left the disk file this LineFile wrote; empty where it wrote none.
  const std::optional<Ending>& LastEnding() const { return ending_; }
  // Open for writing a disk file: its size and its last min(128, size) bytes as they stand once
  // the buffered bytes are handed over, as this LineFile knows them from what it read at the open
  // and wrote since; empty where it does not know them all.
  std::optional<Ending> KnownEnd() const;
  // Open for writing: the bytes in the buffer, not yet handed over.
  std::string_view Buffered() const {
    return state_ == State::Writing ? std::string_view(buffer_, fill_) : std::string_view();
  }
  // The platform's handle while open for writing: for making many files durable in one call
  // (TPlatform::FlushFiles) after Flush.
  TPlatform::Handle WritingHandle() const { return handle_; }
  const std::string& Path() const { return path_; }

 private:
  void Report(WinError code);
  // The common start of the opens: closes an open file, takes the path; false (kPathNotFound
  // pending) for a path that is too long.
  bool Begin(std::string_view path);
  bool OpenForWriting(TFileAccess access, TFileCreation creation);
  // The end of the writing opens: ready for writing after a successful preparation (e == 0),
  // else the handle let go and the failure reported.
  void StartWriting(WinError e);
  WinError CutAtEndMark();
  // Where the bytes written so far leave the file's end; called as they reach the platform.
  void Track(const char* bytes, std::size_t size);
  // Reads the next block; at the end of the file leaves a lone end mark. False on a read failure
  // (reported, buffer empty).
  bool Fill();
  // Hands the buffered bytes to the platform; the buffer is empty afterwards, also on failure.
  bool HandOver();
  bool Put(const char* bytes, std::size_t size);

  std::string path_;
  State state_ = State::Closed;
  TPlatform* platform_ = nullptr;  // the platform that opened the file, which releases it
  TPlatform::Handle handle_ = 0;
  bool owns_handle_ = true;  // false for a handle read through OpenHeld
  TContentHash* hash_ = nullptr;
  std::uint64_t bytes_read_ = 0;
  bool char_device_ = false;
  bool disk_ = false;
  bool end_met_ = false;
  std::size_t pos_ = 0;   // reading: the next byte to consume
  std::size_t fill_ = 0;  // reading: bytes in the buffer; writing: bytes not yet handed over
  // Writing a disk file: where the bytes handed over end, and from where on none of them (nor of
  // the old bytes read at the open) is an end mark.
  std::uint64_t end_ = 0;
  std::uint64_t mark_free_from_ = 0;
  std::string known_;  // the last bytes before end_ that this LineFile knows, at most 128
  std::optional<Ending> ending_;
  char buffer_[kBufferSize] = {};
};

}  // namespace ern
