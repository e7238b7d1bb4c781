/*
 * Asks for the working folder in Qt's directory dialog and converts between file system paths and
 * QString.
 */
#include "app/folder_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QString>

#include "app/message_boxes.h"
#include "app/system_text.h"

namespace ern {

QString PathText(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// The inverse of PathText: both go through QFile's file name encoding, so a folder saved as text
// loads as the same path.
std::filesystem::path TextPath(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

std::optional<std::filesystem::path> TQtFolderDialog::AskFolder(
    const std::filesystem::path& start) {
  const QString folder = QFileDialog::getExistingDirectory(
      nullptr, SystemText(ui::kFolderDialogTitle), PathText(start), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty())
    return std::nullopt;  // cancelled
  return TextPath(folder);
}

void TQtFolderDialog::ShowBox(const ui::TMessageBox& box) {
  TMessageBoxes::Show(nullptr, QtBox(box));
}

}  // namespace ern
