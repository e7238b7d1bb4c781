// ern: sorts the call records of the pending report files by exchange, by call date or by both.
#include "app/application.h"
#include "app/folder_dialog.h"
#include "app/folder_store.h"
#include "app/main_form.h"

int main(int argc, char** argv) {
  if (const auto answered = ern::AnswerBeforeDisplay(argc, argv))
    return *answered;
  ern::TApplication application(argc, argv);
  // The working folder is entered before FormCreate, which works in the current directory.
  ern::TQtFolderDialog dialog;
  ern::TSettingsFolderStore store;
  if (const auto ended = ern::PrepareWindow(argc, argv, dialog, store))
    return *ended;
  ern::TMainForm MainForm;
  MainForm.show();
  application.exec();
  return 0;
}
