// The text both front ends show for an error that ended a start or a run: the described message
// and path, and below them the line in Russian that says what happened and what to do.
#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include "files/folders.h"
#include "files/io_error.h"
#include "sorting/failure_text.h"
#include "sorting/run_lock.h"
#include "tests/support/work_folder.h"

namespace ern::test {
namespace {

// The error is taken by value with its own static type, so the exception pointer holds exactly
// that type and FailureText can tell the kinds apart. Passing a derived error through a base type
// here would slice it and test another branch. U turns the result into UTF-8, the encoding of the
// expected literals.
template <typename Error>
std::string ShownFor(Error error) {
  return U(FailureText(std::make_exception_ptr(error)));
}

TEST(FailureText, EachKindOfErrorReadsAsTheUserSeesIt) {
  // With an empty path there is no path line: the description is followed at once by the hint. The
  // hint then rests on the code alone, so it speaks of a file, where the table below has code 2 on
  // a report speak of a report taken out of its folder.
  EXPECT_EQ(ShownFor(IoError(2, "")),
            "File not found.\n"
            "Файл удалили или переместили во время обработки. Проверьте, где он, и повторите "
            "обработку.");
  // Errors other than I/O ones get a description only, with neither a path nor a line on what to
  // do.
  EXPECT_EQ(ShownFor(std::bad_alloc()), "Out of memory.");
  // The exception's own message is shown, in the program's encoding until U converts it, and a
  // full stop is added: "Сбой" becomes "Сбой.".
  EXPECT_EQ(ShownFor(std::runtime_error(W("Сбой"))), "Сбой.");
  // An int is not derived from std::exception, so this reaches the case for a thrown value of
  // unknown type, which must still give a text rather than let the value escape.
  EXPECT_EQ(ShownFor(42), "Unknown error.");
  // A code that tells a clerk nothing more keeps the described text alone.
  EXPECT_EQ(ShownFor(IoError(87, W("ОТЧЕТЫ\\a.rpt"))), "I/O error 87.\nОТЧЕТЫ\\a.rpt");
}

TEST(FailureText, RunBusyNamesTheFolderThenSaysToWait) {
  TWorkFolder folder;
  // The error is built without arguments, yet its text carries the folder. The expected path is
  // asked from WorkingFolderPath because the test's folder differs from run to run, and it needs U
  // like the rest of the text.
  EXPECT_EQ(ShownFor(RunBusyError()),
            "Отчеты в этой папке уже обрабатывает другой запуск программы.\n" +
                U(WorkingFolderPath()) +
                "\nДождитесь, пока другой запуск (другое окно ЭРН или ern-batch по расписанию) "
                "закончит работу, и повторите обработку.");
}

// One error and the whole text expected for it. The path matters as much as the code: the same
// code gives different advice for a report, an output file, a passport or a folder.
struct HintCase {
  int code;
  const char* path;  // UTF-8
  // Up to three parts joined by line feeds, with none at the end: the description of the code, the
  // path, the hint.
  const char* shown;
  // Without this, GoogleTest would print a failing case as raw bytes. It is found by
  // argument-dependent lookup, so it has to stay a friend or stand in the same namespace.
  friend void PrintTo(const HintCase& c, std::ostream* os) { *os << c.code << " " << c.path; }
};

// No working folder is set up for these cases: the test creates none of the files named, and the
// paths serve only as text to be classified.
class FailureHintTest : public testing::TestWithParam<HintCase> {};

TEST_P(FailureHintTest, LineBelowTheDescribedText) {
  EXPECT_EQ(ShownFor(IoError(GetParam().code, W(GetParam().path))), GetParam().shown);
}

// Cases with the same code are kept together to show how the path picks the hint. Code 5 names the
// report, the output file or the folder in turn; code 123 sends the user to the passport for an
// output name but to the report's own name for a report. Codes 101 and 112 differ in description
// yet share one hint. Lower-case "отчеты" and upper-case "PASPORT.DAT" must still be recognised.
// The control byte in "a\x01.rpt" is shown as the four visible characters \x01. Texts are compared
// whole, so a changed wording has to be changed here too.
INSTANTIATE_TEST_SUITE_P(
    CodesAndPaths, FailureHintTest,
    testing::Values(
        HintCase{2, "ОТЧЕТЫ\\a.rpt",
                 "File not found.\nОТЧЕТЫ\\a.rpt\nОтчет убрали из папки ОТЧЕТЫ во время "
                 "обработки. Проверьте, где он, и повторите обработку."},
        HintCase{3, "ОТЧЕТЫ\\a.rpt",
                 "Invalid filename.\nОТЧЕТЫ\\a.rpt\nПапку ОТЧЕТЫ или ОТЧЕТЫ\\Старые убрали во "
                 "время обработки. Запустите программу снова (она создаст ОТЧЕТЫ\\Старые) и "
                 "повторите обработку."},
        HintCase{3, "ОТЧЕТЫ\\Новые\\Северная.rpt",
                 "Invalid filename.\nОТЧЕТЫ\\Новые\\Северная.rpt\nНет папки для выходного "
                 "файла: ОТЧЕТЫ\\Новые убрали, или в наименовании пункта установки АТС есть знак "
                 "«\\». Проверьте папку и паспорта АТС и повторите обработку."},
        HintCase{5, "ОТЧЕТЫ\\a.rpt",
                 "File access denied.\nОТЧЕТЫ\\a.rpt\nНет прав на этот отчет или на папку "
                 "ОТЧЕТЫ. Попросите администратора дать права на чтение и запись и повторите "
                 "обработку."},
        HintCase{5, "ОТЧЕТЫ\\Новые\\Северная.rpt",
                 "File access denied.\nОТЧЕТЫ\\Новые\\Северная.rpt\nВыходной файл закрыт для "
                 "записи (только для чтения или нет прав). Снимите запрет и повторите "
                 "обработку."},
        // The listing of "ОТЧЕТЫ" and the run's own hidden files there name the folder.
        HintCase{5, "ОТЧЕТЫ",
                 "File access denied.\nОТЧЕТЫ\nНет прав на папку ОТЧЕТЫ. Попросите "
                 "администратора дать права на чтение и запись и повторите обработку."},
        HintCase{1117, "ОТЧЕТЫ",
                 "I/O error 1117.\nОТЧЕТЫ\nСбой диска или сети при работе с файлом. Проверьте "
                 "диск или сетевую папку и повторите обработку."},
        HintCase{267, "отчеты",
                 "I/O error 267.\nотчеты\nНе удалось прочитать папку ОТЧЕТЫ. Проверьте, что "
                 "диск или сетевая папка доступны, и повторите обработку."},
        HintCase{32, "ОТЧЕТЫ\\a.rpt",
                 "I/O error 32.\nОТЧЕТЫ\\a.rpt\nОтчет открыт в другой программе (его еще пишут "
                 "или смотрят). Закройте программу, которая держит файл открытым, и повторите "
                 "обработку."},
        HintCase{32, "ОТЧЕТЫ\\Новые\\Северная 01.03.2024.rpt",
                 "I/O error 32.\nОТЧЕТЫ\\Новые\\Северная 01.03.2024.rpt\nВыходной файл открыт в "
                 "другой программе. Закройте программу, которая держит файл открытым, и "
                 "повторите обработку."},
        // A passport is read at the start only: the program is started again.
        HintCase{32, "Северная\\pasport.dat",
                 "I/O error 32.\nСеверная\\pasport.dat\nФайл открыт в другой программе. Закройте "
                 "программу, которая держит файл открытым, и запустите программу снова."},
        HintCase{31, "Северная\\PASPORT.DAT",
                 "I/O error 31.\nСеверная\\PASPORT.DAT\nСбой диска или сети при работе с "
                 "файлом. Проверьте диск или сетевую папку и запустите программу снова."},
        HintCase{1784, "Северная\\pasport.dat",
                 "I/O error 1784.\nСеверная\\pasport.dat\nНе удалось прочитать паспорт АТС. "
                 "Проверьте файл и запустите программу снова."},
        HintCase{103, "ОТЧЕТЫ\\Новые\\Северная.rpt",
                 "I/O error 103.\nОТЧЕТЫ\\Новые\\Северная.rpt\nВнутренняя ошибка программы: файл "
                 "не открыт. Повторите обработку; если ошибка повторится, сообщите "
                 "администратору."},
        HintCase{112, "ОТЧЕТЫ\\Новые\\Северная.rpt",
                 "I/O error 112.\nОТЧЕТЫ\\Новые\\Северная.rpt\nДиск заполнен. Освободите место "
                 "на диске рабочей папки и повторите обработку."},
        HintCase{101, "ОТЧЕТЫ\\Новые\\Северная.rpt",
                 "Disk full.\nОТЧЕТЫ\\Новые\\Северная.rpt\nДиск заполнен. Освободите место на "
                 "диске рабочей папки и повторите обработку."},
        HintCase{123, "ОТЧЕТЫ\\Новые\\Север: юг.rpt",
                 "I/O error 123.\nОТЧЕТЫ\\Новые\\Север: юг.rpt\nВ имени выходного файла есть "
                 "знак, недопустимый в именах файлов. Исправьте наименование пункта установки в "
                 "паспорте АТС или дату в строках отчета и повторите обработку."},
        HintCase{123, "ОТЧЕТЫ\\a\x01.rpt",
                 "I/O error 123.\nОТЧЕТЫ\\a\\x01.rpt\nТакое имя файла недопустимо. Переименуйте "
                 "отчет в папке ОТЧЕТЫ и повторите обработку."},
        // The move into the archive never replaces: the line names the file in the way.
        HintCase{183, "ОТЧЕТЫ\\отчет.rpt",
                 "I/O error 183.\nОТЧЕТЫ\\отчет.rpt\nВ архиве уже есть ОТЧЕТЫ\\Старые\\отчет.rpt. "
                 "Если это тот же отчет, он уже обработан: уберите его из папки ОТЧЕТЫ; если "
                 "другой, переименуйте отчет в папке ОТЧЕТЫ и повторите обработку."},
        HintCase{183, "ОТЧЕТЫ\\Новые\\Северная.rpt",
                 "I/O error 183.\nОТЧЕТЫ\\Новые\\Северная.rpt\nФайл с таким именем уже есть. "
                 "Уберите или переименуйте его и повторите обработку."},
        HintCase{206, "ОТЧЕТЫ\\Новые\\Северная.rpt",
                 "I/O error 206.\nОТЧЕТЫ\\Новые\\Северная.rpt\nИмя выходного файла слишком "
                 "длинное. Сократите наименование пункта установки в паспорте АТС и повторите "
                 "обработку."},
        HintCase{222, "ОТЧЕТЫ\\канал.rpt",
                 "I/O error 222.\nОТЧЕТЫ\\канал.rpt\nЭто не обычный файл (канал, устройство или "
                 "сокет): из него ничего не прочитано. Уберите его из папки ОТЧЕТЫ и повторите "
                 "обработку."},
        HintCase{50, "ОТЧЕТЫ",
                 "I/O error 50.\nОТЧЕТЫ\nНезавершенную обработку в папке ОТЧЕТЫ оставила более "
                 "новая версия программы. Запустите ее, чтобы она завершила обработку, и только "
                 "потом эту версию."},
        HintCase{19, "ОТЧЕТЫ\\Новые\\Северная.rpt",
                 "I/O error 19.\nОТЧЕТЫ\\Новые\\Северная.rpt\nДиск защищен от записи. Снимите "
                 "защиту и повторите обработку."},
        // Below "ОТЧЕТЫ" but no report: what the code says alone.
        HintCase{2, "ОТЧЕТЫ\\Новые",
                 "File not found.\nОТЧЕТЫ\\Новые\nФайл удалили или переместили во время "
                 "обработки. Проверьте, где он, и повторите обработку."},
        HintCase{5, "ОТЧЕТЫ\\Старые\\a.rpt",
                 "File access denied.\nОТЧЕТЫ\\Старые\\a.rpt\nНет прав на этот файл или папку. "
                 "Попросите администратора дать права на чтение и запись и повторите "
                 "обработку."}));

// The platform refuses a path of more than 259 characters with 3, as it refuses a path whose
// folder is missing: the line says which of the two it is.
TEST(FailureHint, PathTooLongForThePlatformIsNamedSo) {
  // The folders take 13 characters and the extension 4, so this key gives 13 + 250 + 4 = 267,
  // above the limit of 259.
  const std::string key(250, 'A');
  // Only the folders need W, since the key and the extension are ASCII. The length has to be
  // counted after the conversion: in UTF-8 each Cyrillic letter would take two bytes.
  const std::string path = W("ОТЧЕТЫ\\Новые\\") + key + ".rpt";
  // FailureHint gives the advice alone, without description and path. The wording equals that for
  // code 206 in the table above, the code that means a name too long.
  EXPECT_EQ(U(FailureHint(3, path)),
            "Имя выходного файла слишком длинное. Сократите наименование пункта установки в "
            "паспорте АТС и повторите обработку.");
  // Same code and folder with a path of 13 + 200 + 4 = 217 characters: within the limit, so the
  // missing folder is the cause left. Only the beginning is compared, as the table checks the full
  // line.
  EXPECT_TRUE(U(FailureHint(3, W("ОТЧЕТЫ\\Новые\\") + key.substr(0, 200) + ".rpt"))
                  .starts_with("Нет папки для выходного файла"));
}

// The listing of the working folder at the start names its full path.
TEST(FailureHint, WorkingFolderListingSaysToStartAgain) {
  TWorkFolder folder;
  // The full path of the working folder is told apart from "ОТЧЕТЫ": the hint asks for the right
  // to read it and ends with starting the program again, not with repeating the processing.
  EXPECT_EQ(U(FailureHint(5, WorkingFolderPath())),
            "Нет прав на чтение рабочей папки. Попросите администратора дать права и запустите "
            "программу снова.");
  // Here the cause comes from the code and the ending from the path: for "ОТЧЕТЫ" the same code
  // 1117 ends with repeating the processing.
  EXPECT_EQ(U(FailureHint(1117, WorkingFolderPath())),
            "Сбой диска или сети при работе с файлом. Проверьте диск или сетевую папку и "
            "запустите программу снова.");
}

}  // namespace
}  // namespace ern::test
