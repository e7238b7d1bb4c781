#include "sorting/failure_text.h"

#include <array>
#include <new>

#include "files/cp1251.h"
#include "files/folders.h"
#include "files/io_error.h"
#include "files/texts.h"
#include "sorting/run_lock.h"

namespace ern {

namespace {

// The longest path the platform takes (files/platform.h); a longer one fails with 3.
constexpr std::size_t kLongestPath = 259;

// Where an error's path lies, as far as it tells the clerk more.
enum class TPlace {
  Any,
  Report,         // "ОТЧЕТЫ\<name>": a pending report
  Output,         // "ОТЧЕТЫ\Новые\<key>.rpt"
  ReportFolder,   // "ОТЧЕТЫ": its listing, and the run's own hidden files there
  Passport,       // "<folder>\pasport.dat", read at the start only
  WorkingFolder,  // the full path of the working folder: its listing, at the start only
};

constexpr std::string_view kReports = "ОТЧЕТЫ"_w;
constexpr std::string_view kReportsPrefix = "ОТЧЕТЫ\\"_w;
constexpr std::string_view kOutputsPrefix = "ОТЧЕТЫ\\Новые\\"_w;
constexpr std::string_view kArchivePrefix = "ОТЧЕТЫ\\Старые\\"_w;
constexpr std::string_view kOutputsFolder = "Новые"_w;
constexpr std::string_view kArchiveFolder = "Старые"_w;
constexpr std::string_view kPasportName = "pasport.dat";

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && cp1251::EqualNoCase(text.substr(0, prefix.size()), prefix);
}

TPlace PlaceOf(std::string_view path) {
  if (cp1251::EqualNoCase(path, kReports))
    return TPlace::ReportFolder;
  if (StartsNoCase(path, kOutputsPrefix))
    return TPlace::Output;
  if (StartsNoCase(path, kReportsPrefix)) {
    // A name in "ОТЧЕТЫ" itself, other than its two folders (whose flush names them).
    const std::string_view name = path.substr(kReportsPrefix.size());
    const bool report = !name.empty() && name.find('\\') == std::string_view::npos &&
                        !cp1251::EqualNoCase(name, kOutputsFolder) &&
                        !cp1251::EqualNoCase(name, kArchiveFolder);
    return report ? TPlace::Report : TPlace::Any;
  }
  const std::size_t slash = path.rfind('\\');
  if (cp1251::EqualNoCase(slash == std::string_view::npos ? path : path.substr(slash + 1),
                          kPasportName)) {
    return TPlace::Passport;
  }
  if (!path.empty() && path == WorkingFolderPath())
    return TPlace::WorkingFolder;
  return TPlace::Any;
}

constexpr std::int32_t kAnyCode = 0;

struct THint {
  std::int32_t Code;  // kAnyCode: every code not named for the place
  TPlace Place;       // Any: every place not named for the code
  std::string_view Text;
};

// Looked up in this order: the code at its place, the code anywhere, any code at the place. Each
// line ends in what to do after a run; an error of the start (a passport, the working folder) is
// repaired by starting the program again instead (AtStart).
constexpr auto kHints = std::to_array<THint>({
    {2, TPlace::Report,
     "Отчет убрали из папки ОТЧЕТЫ во время обработки. Проверьте, где он, и повторите обработку."_w},
    {2, TPlace::Any,
     "Файл удалили или переместили во время обработки. Проверьте, где он, и повторите обработку."_w},

    {3, TPlace::Report,
     "Папку ОТЧЕТЫ или ОТЧЕТЫ\\Старые убрали во время обработки. Запустите программу снова (она "
     "создаст ОТЧЕТЫ\\Старые) и повторите обработку."_w},
    {3, TPlace::Output,
     "Нет папки для выходного файла: ОТЧЕТЫ\\Новые убрали, или в наименовании пункта установки "
     "АТС есть знак «\\». Проверьте папку и паспорта АТС и повторите обработку."_w},
    {3, TPlace::Any,
     "Нет папки, в которой должен быть файл. Проверьте папки и повторите обработку."_w},

    {5, TPlace::Report,
     "Нет прав на этот отчет или на папку ОТЧЕТЫ. Попросите администратора дать права на чтение "
     "и запись и повторите обработку."_w},
    {5, TPlace::Output,
     "Выходной файл закрыт для записи (только для чтения или нет прав). Снимите запрет и "
     "повторите обработку."_w},
    {5, TPlace::ReportFolder,
     "Нет прав на папку ОТЧЕТЫ. Попросите администратора дать права на чтение и запись и "
     "повторите обработку."_w},
    {5, TPlace::Passport,
     "Нет прав на чтение паспорта АТС. Попросите администратора дать права и повторите "
     "обработку."_w},
    {5, TPlace::WorkingFolder,
     "Нет прав на чтение рабочей папки. Попросите администратора дать права и повторите "
     "обработку."_w},
    {5, TPlace::Any,
     "Нет прав на этот файл или папку. Попросите администратора дать права на чтение и запись и "
     "повторите обработку."_w},

    {32, TPlace::Report,
     "Отчет открыт в другой программе (его еще пишут или смотрят). Закройте программу, которая "
     "держит файл открытым, и повторите обработку."_w},
    {32, TPlace::Output,
     "Выходной файл открыт в другой программе. Закройте программу, которая держит файл открытым, "
     "и повторите обработку."_w},
    {32, TPlace::Any,
     "Файл открыт в другой программе. Закройте программу, которая держит файл открытым, и "
     "повторите обработку."_w},
    {33, TPlace::Any,
     "Часть файла заблокирована другой программой. Закройте программу, которая держит файл "
     "открытым, и повторите обработку."_w},

    {rterr::kFileNotOpen, TPlace::Any,
     "Внутренняя ошибка программы: файл не открыт. Повторите обработку; если ошибка повторится, "
     "сообщите администратору."_w},

    {IoCode(winerr::kWriteProtect), TPlace::Any,
     "Диск защищен от записи. Снимите защиту и повторите обработку."_w},
    {rterr::kDiskFull, TPlace::Any,
     "Диск заполнен. Освободите место на диске рабочей папки и повторите обработку."_w},
    {IoCode(winerr::kDiskFull), TPlace::Any,
     "Диск заполнен. Освободите место на диске рабочей папки и повторите обработку."_w},

    {IoCode(winerr::kInvalidName), TPlace::Report,
     "Такое имя файла недопустимо. Переименуйте отчет в папке ОТЧЕТЫ и повторите обработку."_w},
    {IoCode(winerr::kInvalidName), TPlace::Output,
     "В имени выходного файла есть знак, недопустимый в именах файлов. Исправьте наименование "
     "пункта установки в паспорте АТС или дату в строках отчета и повторите обработку."_w},
    {IoCode(winerr::kInvalidName), TPlace::Any,
     "Такое имя файла недопустимо. Переименуйте файл и повторите обработку."_w},

    {IoCode(winerr::kAlreadyExists), TPlace::Any,
     "Файл с таким именем уже есть. Уберите или переименуйте его и повторите обработку."_w},

    {IoCode(winerr::kFilenameTooLong), TPlace::Output,
     "Имя выходного файла слишком длинное. Сократите наименование пункта установки в паспорте АТС "
     "и повторите обработку."_w},
    {IoCode(winerr::kFilenameTooLong), TPlace::Any,
     "Имя файла слишком длинное. Сократите его и повторите обработку."_w},

    {IoCode(winerr::kBadFileType), TPlace::Any,
     "Это не обычный файл (канал, устройство или сокет): из него ничего не прочитано. Уберите "
     "его из папки ОТЧЕТЫ и повторите обработку."_w},

    {IoCode(winerr::kGenFailure), TPlace::Any,
     "Сбой диска или сети при работе с файлом. Проверьте диск или сетевую папку и повторите "
     "обработку."_w},
    {IoCode(winerr::kIoDevice), TPlace::Any,
     "Сбой диска или сети при работе с файлом. Проверьте диск или сетевую папку и повторите "
     "обработку."_w},

    {IoCode(winerr::kNotSupported), TPlace::ReportFolder,
     "Незавершенную обработку в папке ОТЧЕТЫ оставила более новая версия программы. Запустите "
     "ее, чтобы она завершила обработку, и только потом эту версию."_w},

    {kAnyCode, TPlace::ReportFolder,
     "Не удалось прочитать папку ОТЧЕТЫ. Проверьте, что диск или сетевая папка доступны, и "
     "повторите обработку."_w},
    {kAnyCode, TPlace::Passport,
     "Не удалось прочитать паспорт АТС. Проверьте файл и повторите обработку."_w},
    {kAnyCode, TPlace::WorkingFolder,
     "Не удалось прочитать рабочую папку. Проверьте, что диск или сетевая папка доступны, и "
     "повторите обработку."_w},
});

std::string_view Lookup(std::int32_t code, TPlace place) {
  for (const THint& hint : kHints) {
    if (hint.Code == code && hint.Place == place)
      return hint.Text;
  }
  for (const THint& hint : kHints) {
    if (hint.Code == code && hint.Place == TPlace::Any)
      return hint.Text;
  }
  for (const THint& hint : kHints) {
    if (hint.Code == kAnyCode && hint.Place == place)
      return hint.Text;
  }
  return {};
}

// The passports and the working folder are read when the program starts, and only then: there
// the clerk starts it again where after a run the clerk presses the processing button again.
std::string AtStart(std::string_view hint) {
  static constexpr std::string_view kAfterRun = "повторите обработку."_w;
  static constexpr std::string_view kAfterStart = "запустите программу снова."_w;
  std::string text(hint);
  if (text.ends_with(kAfterRun))
    text.replace(text.size() - kAfterRun.size(), kAfterRun.size(), kAfterStart);
  return text;
}

// The path as the error's path line shows it: every byte visible.
std::string Shown(std::string_view path) {
  return ErrorText({}, path).substr(1);
}

std::string WithHint(std::string text, std::string_view hint) {
  if (!hint.empty()) {
    text += '\n';
    text += hint;
  }
  return text;
}

}  // namespace

std::string FailureHint(std::int32_t code, std::string_view path) {
  const TPlace place = PlaceOf(path);
  // The move of a report into the archive never replaces a file: the one in the way is named.
  if (code == IoCode(winerr::kAlreadyExists) && place == TPlace::Report) {
    const std::string archived =
        std::string(kArchivePrefix) + std::string(path.substr(kReportsPrefix.size()));
    std::string hint("В архиве уже есть "_w);
    hint += Shown(archived);
    hint +=
        ". Если это тот же отчет, он уже обработан: уберите его из папки ОТЧЕТЫ; если "
        "другой, переименуйте отчет в папке ОТЧЕТЫ и повторите обработку."_w;
    return hint;
  }
  // The platform refuses a path longer than it takes with 3, as it does a missing folder.
  if (code == IoCode(winerr::kPathNotFound) && path.size() > kLongestPath)
    code = IoCode(winerr::kFilenameTooLong);
  const std::string_view hint = Lookup(code, place);
  return place == TPlace::Passport || place == TPlace::WorkingFolder ? AtStart(hint)
                                                                     : std::string(hint);
}

std::string_view RunBusyHint() {
  return "Дождитесь, пока другой запуск (другое окно ЭРН или ern-batch по расписанию) закончит "
         "работу, и повторите обработку."_w;
}

std::string FailureText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const RunBusyError& e) {
    return WithHint(ErrorText(e.Message(), e.Path()), RunBusyHint());
  } catch (const IoError& e) {
    return WithHint(ErrorText(e.Message(), e.Path()), FailureHint(e.Code(), e.Path()));
  } catch (const Error& e) {
    return ErrorText(e.Message(), e.Path());
  } catch (const std::bad_alloc&) {
    return ErrorText("Out of memory", {});
  } catch (const std::exception& e) {
    return ErrorText(e.what(), {});
  } catch (...) {
    return ErrorText("Unknown error", {});
  }
}

}  // namespace ern
