// A report as the run holds it, from its first read until it is archived or given back: no
// program can write it meanwhile (TFileAccess::Hold; on Linux a writer that comes breaks the
// lease and waits, and the run sees it), and it moves to the archive by its handle, so that the
// file archived is the very file that was read.
#pragma once

#include <optional>
#include <string>

#include "files/platform.h"
#include "files/platform_file.h"
#include "sorting/journal_format.h"

namespace ern {

class THeldReport {
 public:
  // Opens "ОТЧЕТЫ\" + name. Raises IoError with that path where it cannot: kSharingViolation
  // where a program has it open for writing, kBadFileType where it is no regular file.
  explicit THeldReport(std::string name);

  const std::string& Name() const { return name_; }
  // "ОТЧЕТЫ\" + name and "ОТЧЕТЫ\Старые\" + name.
  const std::string& Path() const { return path_; }
  const std::string& ArchivedPath() const { return archived_; }
  TPlatform::Handle Handle() const { return file_->Handle(); }
  // Which file the name gave at the open, and its size then.
  const TReportIdentity& Identity() const { return identity_; }
  // The file's size now.
  std::uint64_t Size();
  // What the run read of it, once it is read to its end.
  void SetContent(const TReportContent& content) { content_ = content; }
  // Whether the archive holds another report under this one's name (not this very file, and not
  // its very bytes): its move would fail. A folder of that name is in the way as well. Raises
  // IoError, with the archive's path, where the archive cannot be looked at.
  bool ArchiveHoldsAnother();

  // Whether the name still holds the very file that was read, and nobody has written it since.
  // Raises IoError for a look that fails otherwise.
  bool Unchanged();
  // Moves it into "ОТЧЕТЫ\Старые\" under its name; false, and nothing moved, where it is no longer
  // the file that was read (Unchanged). Where the archive holds this report already (this very
  // file: a move by link and unlink cut in an earlier run; or its very bytes: the same cut in a
  // folder copied since), only the name in "ОТЧЕТЫ" is left to remove. Raises IoError with the
  // report's path otherwise, 183 where another report of that name is in the archive.
  bool MoveToArchive();
  // Lets the file go (after its move, or to give it back); nothing where it is let go already.
  void Release();

 private:
  std::string name_;
  std::string path_;
  std::string archived_;
  // Whether the archive holds this report under its name: this very file, or its bytes.
  bool ArchiveHoldsThisOne();

  std::optional<TPlatformFile> file_;
  TReportIdentity identity_;
  std::optional<TReportContent> content_;
};

}  // namespace ern
