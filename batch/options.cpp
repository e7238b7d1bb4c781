/*
 * Turns the argument list into a TBatchOptions and builds the usage and version texts.
 * ParseOptions walks the arguments once; SetMode and SetSettle convert a value, or fill Error and
 * return false, on which parsing stops at once. BatchMain looks at Error before it acts on any
 * other field, so a refused command line does no work. The mode words in the error messages and in
 * the usage text both come from kSortModes.
 */
#include "batch/options.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ern_version.h"
#include "files/cp1251.h"

namespace ern::batch {

namespace {

// The words of the sort modes in their order: "exchange|date|both" with separator "|", and
// "exchange, date или both" with ", " and a last separator " или ".
std::string ModeWords(std::string_view separator, std::string_view last_separator) {
  std::string words;
  for (const TSortModeRow& row : kSortModes) {
    // Relies on the rows having the values 0 to kSortModeCount - 1 in table order. With three
    // modes, value 0 gets nothing before it, 1 gets separator and 2 gets last_separator.
    if (row.Value > 0)
      words += row.Value + 1 == kSortModeCount ? last_separator : separator;
    words += row.Word;
  }
  return words;
}

std::string ModeChoice() {
  return ModeWords(", ", " или ");
}

bool SetMode(std::string_view value, TBatchOptions* options) {
  if (const std::optional<std::int32_t> mode = SortModeNamed(value)) {
    options->SortMode = *mode;
    return true;
  }
  options->Error = "неверный режим «" + std::string(value) + "»: " + ModeChoice();
  return false;
}

// The longest settle time: a day.
constexpr long long kMostSettleMs = 24LL * 3600 * 1000;

// Seconds as a decimal number with up to three places after the point ("2", "0.5", "1.250").
bool SetSettle(std::string_view value, TBatchOptions* options) {
  long long ms = 0;
  std::size_t i = 0;
  int places = -1;  // after the point: how many digits so far
  bool digits = false;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '.' && places < 0) {
      places = 0;
      continue;
    }
    // A sign, a second point or a fourth decimal place stops the scan early, and the check of i
    // below then refuses the value.
    if (c < '0' || c > '9' || places == 3)
      break;
    digits = true;
    if (places >= 0)
      ++places;
    ms = ms * 10 + (c - '0');
    // Keeps a long row of digits from overflowing: ms stays below 10^12 here, so the padding by up
    // to 1000 still fits. Stopping leaves i short of the end, so the value is refused even when
    // this was its last digit.
    if (ms > kMostSettleMs * 1000)
      break;
  }
  // Pads to three places, which makes the number milliseconds: "2" gives 2 * 1000 = 2000, "0.5"
  // gives 5 * 100 = 500, "1.250" is 1250 already.
  for (int p = places < 0 ? 0 : places; p < 3; ++p)
    ms *= 10;
  if (!digits || i != value.size() || ms > kMostSettleMs) {
    options->Error = "неверное время --settle «" + std::string(value) +
                     "»: число секунд от 0 до 86400, например 2 или 0.5";
    return false;
  }
  options->Settle = std::chrono::milliseconds(ms);
  return true;
}

}  // namespace

TBatchOptions ParseOptions(const std::vector<std::string>& args) {
  TBatchOptions options;
  bool have_folder = false;
  bool have_settle = false;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Goes first because it may set options_end; from then on none of the option names below
    // match, and the argument is left to UnknownOption or taken as the folder.
    if (ReadCommonOption(arg, &options_end, &options))
      continue;
    if (!options_end && arg == "--mode") {
      if (i + 1 == args.size()) {
        options.Error = "после --mode нужен режим: " + ModeChoice();
        return options;
      }
      // The next argument is consumed as the value whatever it looks like. A repeated --mode
      // overrides the earlier one.
      if (!SetMode(args[++i], &options))
        return options;
    } else if (!options_end && arg.starts_with("--mode=")) {
      if (!SetMode(std::string_view(arg).substr(7), &options))
        return options;
    } else if (!options_end && arg == "--watch") {
      options.Watch = true;
    } else if (!options_end && arg == "--settle") {
      if (i + 1 == args.size()) {
        options.Error = "после --settle нужно время в секундах";
        return options;
      }
      if (!SetSettle(args[++i], &options))
        return options;
      have_settle = true;
    } else if (!options_end && arg.starts_with("--settle=")) {
      if (!SetSettle(std::string_view(arg).substr(9), &options))
        return options;
      have_settle = true;
#ifdef _WIN32
    } else if (!options_end && arg == "--service") {
      options.Service = true;
      // Lets --settle pass the check after the loop without --watch being given.
      options.Watch = true;
#endif
    } else if (UnknownOption(arg, options_end, &options)) {
      return options;
    } else if (have_folder) {
      options.Error = "папка задана дважды: «" + options.Folder + "» и «" + arg + "»";
      return options;
    } else {
      options.Folder = arg;
      have_folder = true;
    }
  }
  // These checks wait for the whole line, so --settle may come before --watch. An empty Folder
  // means the current directory to BatchMain, so have_folder is what tells an argument of "" from
  // no folder at all, and "" is refused.
  if (have_folder && options.Folder.empty())
    options.Error = "пустое имя папки";
  else if (have_settle && !options.Watch)
    options.Error = "--settle задает время только вместе с --watch";
  else if (options.Service && !have_folder)
    options.Error = "службе нужна рабочая папка: --service ПАПКА";
  return options;
}

namespace {

// The column at which the options' descriptions begin.
constexpr std::size_t kDescriptionColumn = 19;

// "  --mode WORD" and the text of the mode's item, without the spaces around it, one a line.
std::string ModeLines() {
  std::string lines;
  for (const TSortModeRow& row : kSortModes) {
    std::string line = "  --mode " + std::string(row.Word);
    // Pads to the description column: "  --mode exchange" is 17 bytes and gets two spaces. A word
    // too long for the column still gets one. The literals in MakeUsageText are aligned by hand to
    // the same column.
    line.resize(std::max(kDescriptionColumn, line.size() + 1), ' ');
    // Drops one byte at each end, before the conversion to UTF-8; an empty ItemText would make
    // substr throw.
    const std::string_view text = row.ItemText.substr(1, row.ItemText.size() - 2);
    cp1251::AppendShownUtf8(text, &line);
    if (row.Value == kInitialSortMode)
      line += " (по умолчанию)";
    lines += line + "\n";
  }
  return lines;
}

std::string MakeUsageText() {
  return "Использование: ern-batch [--mode " + ModeWords("|", "|") +
         "] [ПАПКА]\n"
         "       ern-batch --watch [--mode РЕЖИМ] [--settle СЕКУНДЫ] [ПАПКА]\n"
#ifdef _WIN32
         "       ern-batch --service [--mode РЕЖИМ] [--settle СЕКУНДЫ] ПАПКА\n"
#endif
         "Сортирует отчеты АТС рабочей папки (по умолчанию текущей), как окно ЭРН за один\n"
         "запуск обработки, и печатает протокол в UTF-8.\n" +
         ModeLines() +
         "  --watch          обрабатывать отчеты по мере поступления в ОТЧЕТЫ, пока программу\n"
#ifdef _WIN32
         "                   не остановят (Ctrl+C, Ctrl+Break, закрытие окна консоли)\n"
#else
         "                   не остановят (Ctrl+C, SIGTERM, SIGHUP)\n"
#endif
         "  --settle СЕКУНДЫ отчет берется, когда его никто не пишет и он не меняется\n"
         "                   столько секунд (по умолчанию 2)\n"
#ifdef _WIN32
         "  --service        --watch как служба Windows (ее запускает диспетчер служб),\n"
         "                   протокол в файле ern-watch.log рабочей папки\n"
#endif
         "  --help           эта справка\n"
         "  --version        версия программы\n"
         "Код завершения: 0 выполнено (--watch: остановлено); 1 ошибка при обработке (текст\n"
         "ошибки в stderr); 2 неверные аргументы или папка недоступна (ничего не сделано).\n"
         "Версия " ERN_VERSION ".\n";
}

}  // namespace

const char* UsageText() {
  // Built on the first call and kept until the program ends, so the returned pointer stays valid.
  static const std::string text = MakeUsageText();
  return text.c_str();
}

const char* VersionText() {
  return "ern-batch " ERN_VERSION "\n";
}

}  // namespace ern::batch
