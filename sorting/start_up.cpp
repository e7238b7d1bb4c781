#include "sorting/start_up.h"

#include "exchanges/discovery.h"
#include "files/folders.h"
#include "files/texts.h"

namespace ern {

void PrepareReportFolders() {
  for (std::string_view folder : {"ОТЧЕТЫ\\Новые\\"_w, "ОТЧЕТЫ\\Старые\\"_w}) {
    if (!FolderExists(folder))
      CreateFolder(folder);
  }
}

void StartUp(TMainState& state, TRunLog& log) {
  FindExchanges(state, log);
  PrepareReportFolders();
}

}  // namespace ern
