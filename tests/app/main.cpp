// The window's tests run inside the application object of the program, on Qt's offscreen
// platform unless another is asked for.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "app/application.h"
#include "tests/app/app_support.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  ern::TApplication application(argc, argv);
  ern::test::FailOnBoxes();
  return RUN_ALL_TESTS();
}
