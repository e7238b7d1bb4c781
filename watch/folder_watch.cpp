/*
 * Gathers what successive notifications told into one record, and keeps a watch problem's text
 * until it is taken.
 */
#include "watch/folder_watch.h"

#include "files/texts.h"

namespace ern::watch {

void TFolderChanges::Merge(const TFolderChanges& other) {
  Reports = Reports || other.Reports;
  Archive = Archive || other.Archive;
  Exchanges = Exchanges || other.Exchanges;
  Lost = Lost || other.Lost;
  Names.insert(other.Names.begin(), other.Names.end());
}

void TWatchProblem::Tell(const std::string& why) {
  // Only the last cause is compared: A, A tells once, but A, B, A tells three times.
  if (why == last_why_)
    return;
  last_why_ = why;
  text_ = std::string("Система не сообщает об изменениях в папке ("_w) + why +
          std::string("), она просматривается раз в минуту"_w);
}

}  // namespace ern::watch
