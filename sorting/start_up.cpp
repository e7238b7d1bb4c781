#include "sorting/start_up.h"

#include <exception>

#include "exchanges/discovery.h"
#include "files/folders.h"
#include "files/texts.h"
#include "sorting/recovery.h"

namespace ern {

void PrepareReportFolders() {
  for (std::string_view folder : {"ОТЧЕТЫ\\Новые\\"_w, "ОТЧЕТЫ\\Старые\\"_w}) {
    if (!FolderExists(folder))
      CreateFolder(folder);
  }
}

void StartUp(TMainState& state, TRunLog& log) {
  // The folder is repaired first; where that fails, the window still gets its register and
  // folders, and the error follows them. No run can start on an unrepaired folder: every run
  // recovers before it routes anything.
  std::exception_ptr recovery_error;
  try {
    RecoverAtStartUp(log);
  } catch (...) {
    recovery_error = std::current_exception();
  }
  try {
    FindExchanges(state, log);
    PrepareReportFolders();
  } catch (...) {
    if (recovery_error)
      std::rethrow_exception(recovery_error);
    throw;
  }
  if (recovery_error)
    std::rethrow_exception(recovery_error);
}

}  // namespace ern
