#include "sorting/batch_files.h"

#include <string>

#include "files/io_error.h"
#include "files/platform.h"
#include "files/texts.h"

namespace ern {

void TBatchFiles::Add(const std::vector<TKeyFile*>& files) {
  for (TKeyFile* file : files) {
    if (!file->InBatch) {
      file->InBatch = true;
      files_.push_back(file);
    }
  }
}

void TBatchFiles::MakeDurable(std::span<const TSlotFile> slots,
                              std::span<const TPlatform::Handle> along) {
  if (files_.empty() && along.empty())
    return;
  std::vector<TPlatform::Handle> held(along.begin(), along.end());
  std::vector<std::string> closed;
  // The files the run holds go by their handles; each is then done with.
  for (const TSlotFile& slot : slots) {
    if (slot.File->GetState() != LineFile::State::Writing || slot.Record == nullptr ||
        !slot.Record->InBatch)
      continue;
    slot.File->Flush(TFailure::Raise);
    held.push_back(slot.File->WritingHandle());
    slot.Record->InBatch = false;
  }
  for (TKeyFile* file : files_) {
    if (!file->InBatch)
      continue;
    if (file->SetAside()) {
      file->Aside.Flush(TFailure::Raise);
      held.push_back(file->Aside.WritingHandle());
    } else {
      // Closed since a report of the batch touched it: its slot was replaced.
      closed.push_back(file->Path);
    }
    file->InBatch = false;
  }
  files_.clear();
  if (const WinError e = ActivePlatform().FlushFiles(held, closed))
    throw IoError(e, std::string("ОТЧЕТЫ\\Новые"_w));
}

}  // namespace ern
