// The text both front ends show for an error that ended a start or a run.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "files/io_error.h"
#include "sorting/failure_text.h"
#include "sorting/run_lock.h"
#include "tests/support/work_folder.h"

namespace ern::test {
namespace {

template <typename Error>
std::string ShownFor(Error error) {
  return U(FailureText(std::make_exception_ptr(error)));
}

TEST(FailureText, EachKindOfErrorReadsAsTheUserSeesIt) {
  EXPECT_EQ(ShownFor(IoError(183, W("ОТЧЕТЫ\\отчет.rpt"))), "I/O error 183.\nОТЧЕТЫ\\отчет.rpt");
  EXPECT_EQ(ShownFor(IoError(2, "")), "File not found.");
  EXPECT_EQ(ShownFor(std::bad_alloc()), "Out of memory.");
  EXPECT_EQ(ShownFor(std::runtime_error(W("Сбой"))), "Сбой.");
  EXPECT_EQ(ShownFor(42), "Unknown error.");
  const std::string busy = ShownFor(RunBusyError());
  EXPECT_EQ(busy.substr(0, busy.find('\n')),
            "Отчеты в этой папке уже обрабатывает другой запуск программы.");
}

}  // namespace
}  // namespace ern::test
