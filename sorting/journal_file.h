// The journal's hidden file "ОТЧЕТЫ\.journal": appended to entry by entry, and made durable where
// the run needs it to be. Appended bytes are gathered in memory and written in large blocks, at
// the latest by Commit: an entry matters only once it is durable, and a report takes thousands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/platform.h"
#include "files/platform_file.h"

namespace ern {

// "ОТЧЕТЫ\.journal" (hidden by its name; it matches no report pattern either).
std::string ReportJournalPath();

class TJournalFile {
 public:
  explicit TJournalFile(std::string path);
  // An open journal file is released as it is: what it holds stays for the recovery.
  TJournalFile(const TJournalFile&) = delete;
  TJournalFile& operator=(const TJournalFile&) = delete;

  const std::string& Path() const { return path_; }
  // Whether the file has been created and not yet removed.
  bool OnDisk() const { return on_disk_; }
  // Appends bytes; the first append creates the file, which must be empty. Raises IoError with
  // the path of its folder: the user knows "ОТЧЕТЫ", not the hidden file. The bytes may reach the
  // file only at the next Commit.
  void Append(std::string_view bytes);
  // Makes what was appended durable, the first time with the journal's name: one sync covers
  // every entry appended since the last one. Nothing to do where nothing was appended. Raises
  // IoError as Append does.
  void Commit();
  // For a flush of many files at once (TPlatform::FlushFiles) that can take the journal along:
  // writes what was appended and gives the file's handle; none where nothing waits to be made
  // durable, or where the journal's name is not durable yet (Commit makes it so). Once that flush
  // has succeeded, TakenAlong says so. Raises IoError as Append does.
  std::optional<TPlatform::Handle> TakeAlong();
  void TakenAlong() { unsynced_ = false; }
  // Removes the file; durably, the removal is on the disk before it returns. Raises IoError as
  // Append does.
  void Remove(bool durably);
  // Lets the file go as it is, for the recovery at the next start; bytes appended since the last
  // Commit are dropped (no file changed on their word).
  void Release();

 private:
  [[noreturn]] void Raise(WinError error) const;

  std::string path_;
  std::string folder_;  // "ОТЧЕТЫ": what its errors name
  // Writes what was appended and not yet written.
  void WritePending();
  // Appended bytes gathered before they are written: at most about kBlock.
  static constexpr std::size_t kBlock = 65536;

  std::optional<TPlatformFile> file_;
  std::string pending_;
  bool on_disk_ = false;
  bool unsynced_ = false;      // appended since the last commit
  bool name_durable_ = false;  // the folder was flushed since the file was created
};

}  // namespace ern
