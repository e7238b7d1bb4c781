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

}  // namespace

TBatchOptions ParseOptions(const std::vector<std::string>& args) {
  TBatchOptions options;
  bool have_folder = false;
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
  return options;
}

const char* UsageText() {
  return "Использование: ern-batch [--mode exchange|date|both] [ПАПКА]\n"
         "Сортирует отчеты АТС рабочей папки (по умолчанию текущей), как окно ЭРН за один\n"
         "запуск обработки, и печатает протокол в UTF-8.\n"
         "  --mode exchange  по наименованию пункта установки АТС\n"
         "  --mode date      по дате разговора\n"
         "  --mode both      по обоим параметрам (по умолчанию)\n"
         "  --help           эта справка\n"
         "  --version        версия программы\n"
         "Код завершения: 0 выполнено; 1 ошибка при обработке (текст ошибки в stderr);\n"
         "2 неверные аргументы или папка недоступна (ничего не сделано).\n"
         "Версия " ERN_VERSION ".\n";
}

const char* VersionText() {
  return "ern-batch " ERN_VERSION "\n";
}

}  // namespace ern::batch
