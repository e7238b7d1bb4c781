/*
 * Takes the program from its arguments to an entered working folder, or to an exit status. An
 * argument error is answered before help or version, and both before any folder is touched; an
 * empty result tells the caller to open the window.
 */
#include "ui/window_start.h"

#include "ui/window_options.h"

namespace ern::ui {

std::filesystem::path FolderArgument(const std::string& folder) {
#ifdef _WIN32
  // The char8_t string makes the path constructor read the bytes as UTF-8; from plain char it
  // would use the system's narrow encoding on Windows.
  return std::filesystem::path(std::u8string(folder.begin(), folder.end()));
#else
  return std::filesystem::path(folder);
#endif
}

std::optional<int> StartWindow(const std::vector<std::string>& args, TConsole& console,
                               TFolderDialog& dialog, TFolderStore& store) {
  const TWindowOptions options = ParseWindowOptions(args);
  if (!options.Error.empty()) {
    console.Print("ern: " + options.Error + "\n" + WindowUsageText(), true);
    return kStartRefused;
  }
  if (options.Help || options.Version) {
    console.Print(options.Help ? WindowUsageText() : WindowVersionText(), false);
    return kStartAnswered;
  }
  std::optional<std::filesystem::path> argument;
  if (options.Folder.has_value())
    argument = FolderArgument(*options.Folder);
  if (TWorkFolderChoice(dialog, store).Enter(argument) == TFolderSource::Refused)
    return kStartRefused;
  return std::nullopt;
}

}  // namespace ern::ui
