/*
 * Carries the start of the program from raw arguments to a window ready to open. Help and version
 * requests are answered while no display is needed; then the application object sets style, font
 * and icon; then the arguments are parsed again and the working folder is settled. Errors thrown
 * while events are handled end in the notify override.
 */
#include "app/application.h"

#include <QStyle>
#include <QStyleFactory>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/error_box.h"
#include "app/images.h"
#include "app/window_font.h"
#include "ui/window_options.h"
#include "ui/window_start.h"

namespace ern {

namespace {

class TStandardStreams : public ui::TConsole {
 public:
  void Print(std::string_view utf8_text, bool error) override {
    std::FILE* stream = error ? stderr : stdout;
    std::fwrite(utf8_text.data(), 1, utf8_text.size(), stream);
    std::fflush(stream);
  }
};

// Skips argv[0]; argc must be at least 1, or the range would run backwards.
std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The title itself is the caption of the main window and of the error box. It is not set as
  // the display name, which the window system would append to every caption.
  setApplicationName(QStringLiteral("ern"));
  setDesktopFileName(QStringLiteral("ern"));
  // An unknown style name gives null, and the platform's own style and palette then stay.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    setStyle(classic);
    setPalette(classic->standardPalette());
  }
  setFont(WindowFont(QString::fromUtf8(kMsSansSerifFile), devicePixelRatio()));
  setWindowIcon(ProgramIcon());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowErrorBox(std::current_exception());
    return false;
  }
}

}  // namespace ern

namespace ern {

std::optional<int> AnswerBeforeDisplay(int argc, char** argv) {
  const ui::TWindowOptions options = ui::ParseWindowOptions(Arguments(argc, argv));
  // A parse error also returns nothing here, even beside a help request, and is left to
  // PrepareWindow.
  if (!options.Error.empty() || !(options.Help || options.Version))
    return std::nullopt;
  TStandardStreams console;
  console.Print(options.Help ? ui::WindowUsageText() : ui::WindowVersionText(), false);
  return ui::kStartAnswered;
}

std::optional<int> PrepareWindow(int argc, char** argv, ui::TFolderDialog& dialog,
                                 ui::TFolderStore& store) {
  TStandardStreams console;
  return ui::StartWindow(Arguments(argc, argv), console, dialog, store);
}

}  // namespace ern
