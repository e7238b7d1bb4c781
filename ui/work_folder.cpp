/*
 * Chooses the process's current folder before the window opens. Enter tries the argument, the
 * current folder, the remembered folder and then the dialog, and stops at the first that serves.
 * EnterFolder makes the actual change and gives a reason when it cannot; FolderErrorBox puts that
 * reason into words, with the path made printable by ShownPath. A refused argument ends the
 * choice, while a refused dialog answer asks again.
 */
#include "ui/work_folder.h"

#include <exception>
#include <system_error>

#include "files/cp1251.h"
#include "files/folders.h"
#include "files/io_error.h"
#include "files/platform.h"
#include "ui/window_texts.h"

namespace ern::ui {

namespace fs = std::filesystem;

namespace {

bool IsFile(const std::string& path) {
  std::uint32_t attributes = 0;
  // A zero code means success, so a failed query counts as no file, just as a folder does.
  return !ActivePlatform().Attributes(path, &attributes) && (attributes & attr::kFolder) == 0;
}

// The length of the UTF-8 sequence that begins at text[i], where it is one; else 0.
std::size_t SequenceAt(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // The lead byte alone gives the length: 0xD0 gives 2, while a stray continuation byte such as
  // 0xAD gives 0.
  const std::size_t size = lead < 0x80    ? 1
                           : lead >= 0xF0 ? 4
                           : lead >= 0xE0 ? 3
                           : lead >= 0xC0 ? 2
                                          : 0;
  if (size == 0 || i + size > text.size())
    return 0;
  for (std::size_t k = 1; k < size; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
      return 0;
  }
  return size;
}

}  // namespace

bool LooksLikeWorkFolder() {
  if (FolderExists("ОТЧЕТЫ"_w))
    return true;
  // The folders the exchange discovery would try: those of the listing with the folder bit.
  ListFolder listing;
  TFolderEntry entry;
  // The first non-zero code ends the walk, so an error in the listing reads like its end: no
  // exchange folder found.
  for (WinError code = listing.Start("*.*", attr::kFolder, &entry); !code;
       code = listing.Next(&entry)) {
    if ((entry.Attributes & attr::kFolder) != 0 && IsFile(entry.Name + "\\pasport.dat"))
      return true;
  }
  return false;
}

std::string ShownPath(const fs::path& path) {
  std::u8string utf8;
  try {
    utf8 = path.u8string();
  } catch (const std::exception&) {
    return "?";  // a Windows name that is no UTF-16 (a lone surrogate) has no UTF-8 form
  }
  const std::string_view text(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t size = SequenceAt(text, i);
    const auto byte = size == 0 ? std::nullopt : cp1251::FromUtf8(text.substr(i, size));
    shown += byte.has_value() ? *byte : "?";
    // A malformed byte advances by one, so reading resumes at the next byte; a well-formed
    // character without a Windows-1251 form is passed whole and leaves a single "?".
    i += size == 0 ? 1 : size;
  }
  return shown;
}

std::optional<TFolderRefusal> EnterFolder(const fs::path& folder) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  // The type is examined instead of the error code, since it separates a missing folder from one
  // that cannot be queried.
  if (status.type() == fs::file_type::not_found)
    return TFolderRefusal::Missing;
  if (status.type() == fs::file_type::none)
    return TFolderRefusal::Denied;  // its attributes cannot even be read
  if (!fs::is_directory(status))
    return TFolderRefusal::NotAFolder;
  // The change itself is the last test: a folder may exist and still refuse entry. On failure the
  // current folder stays as it was.
  fs::current_path(folder, error);
  if (error)
    return TFolderRefusal::Denied;
  return std::nullopt;
}

TMessageBox FolderErrorBox(TFolderRefusal refusal, const fs::path& folder, bool chosen_in_dialog) {
  std::string text = ErrorText("Не удается открыть рабочую папку"_w, ShownPath(folder));
  text += '\n';
  switch (refusal) {
    case TFolderRefusal::Missing:
      text += "Такой папки нет. "_w;
      break;
    case TFolderRefusal::NotAFolder:
      text += "Это файл, а не папка. "_w;
      break;
    case TFolderRefusal::Denied:
      text += "Нет прав на эту папку. "_w;
      break;
  }
  text += chosen_in_dialog ? "Выберите другую папку."_w
                           : "Проверьте имя папки и запустите программу снова."_w;
  return {TBoxIcon::Stop, kTitle, std::move(text)};
}

TFolderSource TWorkFolderChoice::Enter(const std::optional<fs::path>& argument) {
  if (argument.has_value()) {
    if (const auto refusal = EnterFolder(*argument)) {
      dialog_.ShowBox(FolderErrorBox(*refusal, *argument, false));
      return TFolderSource::Refused;
    }
    return TFolderSource::Argument;
  }
  if (LooksLikeWorkFolder())
    return TFolderSource::Current;
  // An empty result from EnterFolder means success. A remembered folder that can no longer be
  // entered brings no box; the dialog follows.
  if (const auto remembered = store_.Load(); remembered.has_value() && !EnterFolder(*remembered))
    return TFolderSource::Remembered;
  std::error_code error;
  const fs::path start = fs::current_path(error);
  while (const auto chosen = dialog_.AskFolder(start)) {
    // Must come before EnterFolder, which moves the current folder: "b" chosen in /a would
    // otherwise become /a/b/b.
    const fs::path absolute = fs::absolute(*chosen, error);
    if (const auto refusal = EnterFolder(*chosen)) {
      dialog_.ShowBox(FolderErrorBox(*refusal, *chosen, true));
      continue;
    }
    // Only a folder chosen here and really entered is remembered; one given as an argument is not
    // saved.
    store_.Save(absolute);
    return TFolderSource::Chosen;
  }
  // The dialog gave no folder: nothing is saved, and the program goes on in the folder it started
  // in.
  return TFolderSource::Kept;
}

}  // namespace ern::ui
