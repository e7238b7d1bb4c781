/*
 * Runs the shell's folder picker with no owner window and hands back a file-system path, or
 * nullopt when the user cancels or a needed step fails. The COM scope is entered before the first
 * shell call. Since locals are destroyed in reverse order, it ends after the interface pointers
 * and the path string that depend on it.
 */
#include "win32/folder_dialog.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shobjidl.h>

#include <string>

#include "win32/message_boxes.h"
#include "win32/owned.h"
#include "win32/wide_text.h"

namespace ern::win32 {

namespace {

// COM for the calls of one dialog, on this thread.
class TComScope {
 public:
  TComScope()
      : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~TComScope() {
    // S_FALSE, COM already initialized on this thread, is a success too and needs its own
    // CoUninitialize. A failure such as RPC_E_CHANGED_MODE took no reference, so balancing it
    // would undo someone else's.
    if (SUCCEEDED(result_))
      CoUninitialize();
  }
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;

 private:
  HRESULT result_;
};

}  // namespace

std::optional<std::filesystem::path> TShellFolderDialog::AskFolder(
    const std::filesystem::path& start) {
  const TComScope com;
  TComPtr<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(dialog.out())))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the options already set, so the defaults stay. FOS_FORCEFILESYSTEM limits the choice
  // to items that have the path asked for below.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  const std::wstring title = WideText(ui::kFolderDialogTitle);
  dialog->SetTitle(title.c_str());
  TComPtr<IShellItem> folder;
  // A start folder that is empty or gone does not parse; the dialog then opens where the shell
  // chooses.
  if (SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_PPV_ARGS(folder.out()))))
    dialog->SetFolder(folder.get());
  if (FAILED(dialog->Show(nullptr)))
    return std::nullopt;  // cancelled
  TComPtr<IShellItem> chosen;
  TComMemory<wchar_t> path;
  if (FAILED(dialog->GetResult(chosen.out())) ||
      FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, path.out()))) {
    return std::nullopt;
  }
  return std::filesystem::path(path.get());
}

void TShellFolderDialog::ShowBox(const ui::TMessageBox& box) {
  ShowMessageBox(nullptr, box);
}

}  // namespace ern::win32
