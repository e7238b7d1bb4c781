#include "sorting/output_files.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "files/io_error.h"
#include "sorting/key_name.h"

namespace ern {

void TOutputFiles::Start() {
  // Half of what the system lets the process hold open beyond what the rest of a run may need.
  constexpr std::size_t kReserve = 128;
  const std::size_t most = ActivePlatform().MostOpenFiles();
  most_set_aside_ = std::min(kMostSetAside, most > kReserve ? (most - kReserve) / 2 : 0);
}

TKeyFile& TOutputFiles::Make(std::string_view key) {
  Fold(key);
  std::unique_ptr<TKeyFile>& file = files_[folded_];
  if (file == nullptr)
    file = std::make_unique<TKeyFile>();
  return *file;
}

void TOutputFiles::Bring(LineFile& slot_file, std::string_view key, TKeyFile& file) {
  if (file.SetAside()) {
    slot_file = std::move(file.Aside);
    --set_aside_;
    return;
  }
  const std::string path = OutputPath(key);
  std::int32_t status = Open(slot_file, path, file);
  if (status == IoCode(winerr::kTooManyOpenFiles) && set_aside_ > 0) {
    // The system gives no more open files: those set aside make room, and fewer are kept.
    most_set_aside_ = set_aside_ / 2;
    CloseSetAside();
    Open(slot_file, path, file);
  }
}

std::int32_t TOutputFiles::Open(LineFile& line_file, const std::string& path, TKeyFile& file) {
  if (file.Left.has_value()) {
    line_file.OpenAppend(path, TFailure::Status, *file.Left);
    file.Left.reset();
  } else if (entries_.FoundMissing(file)) {
    // Missing when the report began, and not made by this run since (it would have an ending):
    // the open for appending would only find it missing.
    line_file.OpenNew(path, TFailure::Status);
  } else {
    line_file.OpenAppend(path, TFailure::Status);
  }
  std::int32_t status = IoStatus();
  if (status == winerr::kFileNotFound || status == winerr::kPathNotFound) {
    line_file.OpenNew(path, TFailure::Status);
    status = IoStatus();
  }
  return status;
}

void TOutputFiles::PutAway(LineFile& slot_file, TKeyFile& file) {
  if (slot_file.GetState() == LineFile::State::Writing && set_aside_ < most_set_aside_) {
    file.Aside = std::move(slot_file);
    ++set_aside_;
    return;
  }
  CloseHolding(slot_file, file);
  if (slot_file.LastEnding().has_value())
    file.Left = *slot_file.LastEnding();
}

void TOutputFiles::CloseHolding(LineFile& line_file, const TKeyFile& file) {
  // Bytes that no entry of this report covers are those of a report before it.
  const bool earlier = !entries_.Has(file) && !line_file.Buffered().empty();
  try {
    line_file.CloseFile(TFailure::Raise);
  } catch (const IoError&) {
    if (earlier)
      earlier_bytes_lost_ = true;
    throw;
  }
}

void TOutputFiles::CloseSetAside() {
  std::exception_ptr first;
  for (auto& [folded, kept] : files_) {
    TKeyFile& file = *kept;
    if (!file.SetAside())
      continue;
    try {
      CloseHolding(file.Aside, file);
    } catch (...) {
      if (!first)
        first = std::current_exception();
      // A close whose hand-over failed leaves the file open: it goes without its bytes.
      file.Aside.Abandon();
      continue;
    }
    if (file.Aside.LastEnding().has_value())
      file.Left = *file.Aside.LastEnding();
  }
  set_aside_ = 0;
  if (first)
    std::rethrow_exception(first);
}

bool TOutputFiles::LetGo(LineFile& line_file, const TKeyFile* file, bool entries_durable) {
  const bool this_report = file != nullptr && entries_.Has(*file);
  if (!entries_durable && this_report) {
    line_file.Abandon();
    return true;
  }
  const bool earlier = !this_report && !line_file.Buffered().empty();
  bool kept = true;
  // A close whose hand-over fails leaves the file open with an empty buffer: the second one
  // releases it.
  for (int attempt = 0; attempt < 2 && line_file.GetState() != LineFile::State::Closed; ++attempt) {
    IoStatus();
    line_file.CloseFile(TFailure::Status);
    if (IoStatus() != 0 && earlier)
      kept = false;
  }
  return kept;
}

bool TOutputFiles::LetGoSetAside(bool entries_durable) {
  bool kept = true;
  for (auto& [folded, file] : files_) {
    if (file->Aside.GetState() != LineFile::State::Closed)
      kept = LetGo(file->Aside, file.get(), entries_durable) && kept;
  }
  set_aside_ = 0;
  return kept;
}

}  // namespace ern
