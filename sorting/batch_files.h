// The output files that the reports of a batch changed. Before the batch's reports are archived,
// every one of them is made durable at once, in one platform call (TPlatform::FlushFiles): those
// the pool holds open by their handles, once their buffered bytes are handed over, and those it
// has closed since by their paths.
#pragma once

#include <span>
#include <vector>

#include "files/line_file.h"
#include "sorting/key_file.h"

namespace ern {

class TBatchFiles {
 public:
  // The LineFile of a slot and the record of its file (null for a slot without one).
  struct TSlotFile {
    LineFile* File;
    TKeyFile* Record;
  };

  // A report of the batch is read to its end: the files it has entries for belong to the batch
  // (each once, whatever the number of its reports that changed it).
  void Add(const std::vector<TKeyFile*>& files);
  bool Empty() const { return files_.empty(); }
  // Makes every file of the batch durable: first those the slots hold open for writing, in slot
  // order, then those set aside, then those closed since, in the order the batch met them, and
  // with them the files open by the handles `along` (the journal); the batch is empty
  // afterwards. Nothing where the batch is empty and nothing goes along. Raises IoError (where the
  // platform call fails, with "ОТЧЕТЫ\Новые").
  void MakeDurable(std::span<const TSlotFile> slots, std::span<const TPlatform::Handle> along = {});

 private:
  std::vector<TKeyFile*> files_;  // in the order the batch met them
};

}  // namespace ern
