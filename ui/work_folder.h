// The folder the window works in. The system works relative to its current directory, and a
// window started from a menu opens in the home folder, where there is nothing to do. So before
// FormCreate the window enters its working folder: the one given as its argument; else the
// current folder where it looks like a working folder; else the one the user chose last time,
// where it still exists; else it asks with the system's folder dialog and remembers the answer.
// Cancelling the dialog leaves the window in the current folder, as if nothing had been asked.
// The faces give the dialog and the store; the decision is made here, on every platform alike.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/texts.h"
#include "ui/main_view.h"

namespace ern::ui {

// The title of the folder dialog.
inline constexpr std::string_view kFolderDialogTitle = "Выберите рабочую папку ЭРН"_w;

// The modal windows of the start, before the main window exists.
class TFolderDialog {
 public:
  virtual ~TFolderDialog() = default;
  // The system's folder dialog, opened at start: the folder the user chose, or nothing where the
  // user cancelled.
  virtual std::optional<std::filesystem::path> AskFolder(const std::filesystem::path& start) = 0;
  // A box modal to the program, returning once it is closed.
  virtual void ShowBox(const TMessageBox& box) = 0;
};

// Where a face keeps the chosen folder from one start to the next (the user's own settings).
class TFolderStore {
 public:
  virtual ~TFolderStore() = default;
  // The folder saved last, if any.
  virtual std::optional<std::filesystem::path> Load() = 0;
  // Keeps the folder (an absolute path) for the next start; a failure only means that the next
  // start asks again.
  virtual void Save(const std::filesystem::path& folder) = 0;
};

// True where the current directory holds the folder "ОТЧЕТЫ" or an exchange folder: a folder that
// the exchange discovery lists, with a file "pasport.dat" in it.
bool LooksLikeWorkFolder();

// Where the working folder came from.
enum class TFolderSource {
  Argument,    // the folder given on the command line
  Current,     // the current folder looks like a working folder
  Remembered,  // the folder chosen at an earlier start
  Chosen,      // the folder chosen in the dialog now (and remembered)
  Kept,        // the dialog was cancelled: the current folder, as it is
  Refused,     // the folder given cannot be entered: the error box was shown, nothing else done
};

class TWorkFolderChoice {
 public:
  TWorkFolderChoice(TFolderDialog& dialog, TFolderStore& store) : dialog_(dialog), store_(store) {}

  // Makes the working folder the current directory. An argument always wins and is not
  // remembered: a shortcut or a script that names its folder changes nothing for the next start
  // from the menu. A folder chosen in the dialog that cannot be entered is shown in the error box
  // and the dialog comes again.
  TFolderSource Enter(const std::optional<std::filesystem::path>& argument);

 private:
  TFolderDialog& dialog_;
  TFolderStore& store_;
};

// The error box of a folder that cannot be entered: why, the folder on a line of its own, and
// what to do (start again with another folder, or choose another one in the dialog).
enum class TFolderRefusal { Missing, NotAFolder, Denied };
TMessageBox FolderErrorBox(TFolderRefusal refusal, const std::filesystem::path& folder,
                           bool chosen_in_dialog);

// Enters the folder: nothing where it worked, else why not.
std::optional<TFolderRefusal> EnterFolder(const std::filesystem::path& folder);

// A path in Windows-1251 for a box: a character that the code page lacks shows as "?".
std::string ShownPath(const std::filesystem::path& path);

}  // namespace ern::ui
