// A file of the platform, opened and owned: released when it goes, however that comes. For the
// system's own files and looks outside the line-by-line LineFile: the journal, a report read ahead
// in large blocks, an output file looked at for its journal entry or put back from it. Every
// failure raises IoError with the path the caller gives for errors (the file's own, unless the
// caller names one the user knows better: the journal's errors name its folder).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/platform.h"

namespace ern {

class TPlatformFile {
 public:
  // Opens path; raises IoError, with shown (path where empty), where it cannot.
  TPlatformFile(const std::string& path, TFileAccess access, TFileCreation creation,
                std::string shown = {});
  // Opens the file at path where there is one: empty where there is none (kFileNotFound,
  // kPathNotFound); raises as the
  // constructor does for any other failure.
  static std::optional<TPlatformFile> OpenExisting(const std::string& path, TFileAccess access,
                                                   std::string shown = {});
  TPlatformFile(TPlatformFile&& other) noexcept;
  TPlatformFile& operator=(TPlatformFile&&) = delete;
  TPlatformFile(const TPlatformFile&) = delete;
  TPlatformFile& operator=(const TPlatformFile&) = delete;
  // Releases the file where Close has not; what the release reports is not looked at then.
  ~TPlatformFile();

  std::uint64_t Size();
  void Seek(std::uint64_t position);
  // Reads up to size bytes at the position; fewer only at the end of the file.
  std::uint32_t Read(char* bytes, std::uint32_t size);
  // The bytes from the position to the end of the file.
  std::string ReadToEnd();
  void Write(std::string_view bytes);
  // Cuts the file at the position.
  void Truncate();
  // Makes what was written durable.
  void Flush();
  // Releases the file, raising what the release reports.
  void Close();

  TPlatform::Handle Handle() const { return handle_; }

 private:
  TPlatformFile(TPlatform& platform, TPlatform::Handle handle, std::string shown);
  [[noreturn]] void Raise(WinError error) const;

  TPlatform* platform_;  // the platform that opened the file, which releases it
  TPlatform::Handle handle_ = 0;
  bool open_ = false;
  std::string shown_;
};

}  // namespace ern
