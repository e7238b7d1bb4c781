// ern: sorts the call records of the pending report files by exchange, by call date or by both.
#include "app/application.h"
#include "app/main_form.h"

int main(int argc, char** argv) {
  ern::TApplication application(argc, argv);
  ern::TMainForm MainForm;
  MainForm.show();
  application.exec();
  return 0;
}
