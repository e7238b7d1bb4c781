#include "watch/folder_watch.h"

namespace ern::watch {

void TFolderChanges::Merge(const TFolderChanges& other) {
  Reports = Reports || other.Reports;
  Archive = Archive || other.Archive;
  Exchanges = Exchanges || other.Exchanges;
  Lost = Lost || other.Lost;
  Names.insert(other.Names.begin(), other.Names.end());
}

}  // namespace ern::watch
