#include "batch/options.h"

#include <array>
#include <string_view>
#include <utility>

#include "ern_version.h"

namespace ern::batch {

namespace {

constexpr std::array<std::pair<std::string_view, TSortMode>, 3> kModes{{
    {"exchange", TSortMode::ByExchange},
    {"date", TSortMode::ByDate},
    {"both", TSortMode::ByBoth},
}};

bool SetMode(std::string_view value, TBatchOptions* options) {
  for (const auto& [name, mode] : kModes) {
    if (value == name) {
      options->SortMode = mode;
      return true;
    }
  }
  options->Error = "неверный режим «" + std::string(value) + "»: exchange, date или both";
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
    if (c < '0' || c > '9' || places == 3)
      break;
    digits = true;
    if (places >= 0)
      ++places;
    ms = ms * 10 + (c - '0');
    if (ms > kMostSettleMs * 1000)
      break;
  }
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
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && (arg == "--help" || arg == "-h")) {
      options.Help = true;
    } else if (!options_end && arg == "--version") {
      options.Version = true;
    } else if (!options_end && arg == "--mode") {
      if (i + 1 == args.size()) {
        options.Error = "после --mode нужен режим: exchange, date или both";
        return options;
      }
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
      options.Watch = true;
#endif
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      options.Error = "неизвестный параметр «" + arg + "»";
      return options;
    } else if (have_folder) {
      options.Error = "папка задана дважды: «" + options.Folder + "» и «" + arg + "»";
      return options;
    } else {
      options.Folder = arg;
      have_folder = true;
    }
  }
  if (have_folder && options.Folder.empty())
    options.Error = "пустое имя папки";
  else if (have_settle && !options.Watch)
    options.Error = "--settle задает время только вместе с --watch";
  else if (options.Service && !have_folder)
    options.Error = "службе нужна рабочая папка: --service ПАПКА";
  return options;
}

const char* UsageText() {
  return "Использование: ern-batch [--mode exchange|date|both] [ПАПКА]\n"
         "       ern-batch --watch [--mode РЕЖИМ] [--settle СЕКУНДЫ] [ПАПКА]\n"
#ifdef _WIN32
         "       ern-batch --service [--mode РЕЖИМ] [--settle СЕКУНДЫ] ПАПКА\n"
#endif
         "Сортирует отчеты АТС рабочей папки (по умолчанию текущей), как окно ЭРН за один\n"
         "запуск обработки, и печатает протокол в UTF-8.\n"
         "  --mode exchange  по наименованию пункта установки АТС\n"
         "  --mode date      по дате разговора\n"
         "  --mode both      по обоим параметрам (по умолчанию)\n"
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

const char* VersionText() {
  return "ern-batch " ERN_VERSION "\n";
}

}  // namespace ern::batch
