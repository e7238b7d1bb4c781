// The Qt face of the working folder's start (ui/work_folder.h): the system's folder dialog
// (QFileDialog::getExistingDirectory, the desktop's own where its platform theme gives one) and
// the error box before the main window exists.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>

#include "ui/work_folder.h"

namespace ern {

class TQtFolderDialog : public ui::TFolderDialog {
 public:
  std::optional<std::filesystem::path> AskFolder(const std::filesystem::path& start) override;
  void ShowBox(const ui::TMessageBox& box) override;
};

// Between a path of the file system and the text Qt shows and keeps (file names in the locale's
// encoding, UTF-8 on Debian).
QString PathText(const std::filesystem::path& path);
std::filesystem::path TextPath(const QString& text);

}  // namespace ern
