/*
 * Turns the command line into a TWindowOptions in one left-to-right pass and holds the usage and
 * version texts. Parsing ends at the first argument that is refused, so whatever follows it is not
 * looked at.
 */
#include "ui/window_options.h"

#include "ern_version.h"

namespace ern::ui {

TWindowOptions ParseWindowOptions(const std::vector<std::string>& args) {
  TWindowOptions options;
  bool options_end = false;
  for (const std::string& arg : args) {
    // options_end is kept across the arguments, so what one argument sets in it affects how the
    // later ones are read.
    if (ReadCommonOption(arg, &options_end, &options))
      continue;
    if (UnknownOption(arg, options_end, &options))
      return options;
    // Tested before emptiness: for the arguments "a" and "" the message is about a second folder,
    // not an empty name. An empty string never gets into Folder.
    if (options.Folder.has_value()) {
      options.Error = "папка задана дважды: «" + *options.Folder + "» и «" + arg + "»";
      return options;
    } else if (arg.empty()) {
      options.Error = "пустое имя папки";
      return options;
    } else {
      options.Folder = arg;
    }
  }
  return options;
}

const char* WindowUsageText() {
  return "Использование: ern [ПАПКА]\n"
         "Открывает окно ЭРН в рабочей папке ПАПКА. Без нее окно работает в текущей папке, если\n"
         "в ней есть ОТЧЕТЫ или папка АТС с pasport.dat; иначе в папке, выбранной в прошлый раз,\n"
         "а если такой нет, спрашивает рабочую папку и запоминает ее.\n"
         "  --help     эта справка\n"
         "  --version  версия программы\n"
         "Код завершения: 0; 2 неверные аргументы или папка недоступна (ничего не сделано).\n"
         "Версия " ERN_VERSION ".\n";
}

const char* WindowVersionText() {
  return "ern " ERN_VERSION "\n";
}

}  // namespace ern::ui
