// The Win32 face of the working folder's start (ui/work_folder.h): the shell's folder picker
// (IFileOpenDialog with FOS_PICKFOLDERS) and the error box before the main window exists.
#pragma once

#include <filesystem>
#include <optional>

#include "ui/work_folder.h"

namespace ern::win32 {

class TShellFolderDialog : public ui::TFolderDialog {
 public:
  // Where the shell cannot make its dialog, as if the user had cancelled: the window works in
  // its current folder, as it did before it asked.
  std::optional<std::filesystem::path> AskFolder(const std::filesystem::path& start) override;
  void ShowBox(const ui::TMessageBox& box) override;
};

}  // namespace ern::win32
