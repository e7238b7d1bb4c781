#include "sorting/output_pool.h"

#include "files/cp1251.h"
#include "files/texts.h"
#include "sorting/sort_keys.h"

namespace ern {

namespace {

std::uint32_t random_state = 0;

// The Windows error for a name too long for its path.
constexpr std::int32_t kNameTooLong = 206;

bool IsDeviceName(std::string_view base) {
  static constexpr std::string_view kDevices[] = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  // Windows ignores trailing spaces of a device name: "NUL .rpt" is the device too.
  while (!base.empty() && base.back() == ' ')
    base.remove_suffix(1);
  for (std::string_view device : kDevices) {
    if (cp1251::EqualNoCase(base, device))
      return true;
  }
  return false;
}

}  // namespace

std::uint32_t DrawRandom(std::uint32_t bound) {
  random_state = random_state * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(random_state) * bound) >> 32);
}

std::uint32_t RandomState() {
  return random_state;
}

void SetRandomState(std::uint32_t state) {
  random_state = state;
}

std::string OutputPath(std::string_view key) {
  std::string path("ОТЧЕТЫ\\Новые\\"_w);
  path.append(key);
  path.append(".rpt");
  return path;
}

std::int32_t KeyNameError(std::string_view key) {
  if (key.empty())
    return winerr::kInvalidName;
  for (char c : key) {
    if (static_cast<unsigned char>(c) < 32)
      return winerr::kInvalidName;
    if (std::string_view("\\/:*?<>|\"").find(c) != std::string_view::npos)
      return winerr::kInvalidName;
  }
  if (IsDeviceName(key.substr(0, key.find('.'))))
    return winerr::kInvalidName;
  // A longer path would be cut when it is opened, and name another file.
  if (OutputPath(key).size() > LineFile::kMaxPath)
    return kNameTooLong;
  return 0;
}

TOutputPool::TOutputPool(const TMainState& state, TRunLog& log, TReportJournal* journal)
    : state_(state), log_(log), journal_(journal) {}

void TOutputPool::Start() {
  for (FilesRec& slot : OutFiles)
    slot.Name.clear();
  OutCount = 0;
  touched_.fill(false);
}

void TOutputPool::BeginReport() {
  touched_.fill(false);
}

void TOutputPool::Touch(int index, std::string_view path) {
  const auto i = static_cast<std::size_t>(index);
  if (touched_[i])
    return;
  if (journal_ != nullptr)
    journal_->Record(path);
  touched_[i] = true;
}

void TOutputPool::RouteRecord(std::string_view line) {
  const std::string key = SortKey(state_, line);
  // Names that differ only in case are one file: comparing byte for byte would open it twice.
  for (int i = 0; i < OutCount; ++i) {
    FilesRec& slot = OutFiles[static_cast<std::size_t>(i)];
    if (cp1251::EqualNoCase(slot.Name, key)) {
      Touch(i, OutputPath(slot.Name));
      slot.File.WriteLine(line, Failure::Raise);
      return;
    }
  }
  if (const std::int32_t error = KeyNameError(key); error != 0)
    throw IoError(error, OutputPath(key));

  if (OutCount < kSlots) {
    OpenSlot(OutCount, key, line);
    std::string entry("Создан "_w);
    entry += std::to_string(OutCount) + ": " + key;
    log_.Append(entry);
    ++OutCount;
    return;
  }
  const auto r = static_cast<int>(DrawRandom(kReplaceable));
  OutFiles[static_cast<std::size_t>(r)].File.CloseFile(Failure::Raise);
  OpenSlot(r, key, line);
  std::string entry("Заменен "_w);
  entry += std::to_string(r) + ": " + key;
  log_.Append(entry);
}

void TOutputPool::OpenSlot(int index, const std::string& key, std::string_view line) {
  FilesRec& slot = OutFiles[static_cast<std::size_t>(index)];
  slot.Name = key;
  const std::string path = OutputPath(key);
  touched_[static_cast<std::size_t>(index)] = false;
  Touch(index, path);
  slot.File.OpenAppend(path, Failure::Status);
  const std::int32_t status = IoStatus();
  if (status == winerr::kFileNotFound || status == winerr::kPathNotFound)
    slot.File.OpenNew(path, Failure::Status);
  // A file that did not open makes this write fail with "file not open".
  slot.File.WriteLine(line, Failure::Raise);
}

void TOutputPool::FlushSlots() {
  for (int i = 0; i < OutCount; ++i)
    OutFiles[static_cast<std::size_t>(i)].File.Flush();
}

void TOutputPool::End() {
  for (FilesRec& slot : OutFiles) {
    if (!slot.Name.empty())
      slot.File.CloseFile(Failure::Raise);
  }
}

void TOutputPool::CloseQuietly() {
  for (FilesRec& slot : OutFiles) {
    // A close whose hand-over fails leaves the file open with an empty buffer: the second one
    // releases it.
    for (int attempt = 0; attempt < 2 && slot.File.GetState() != LineFile::State::Closed;
         ++attempt) {
      slot.File.CloseFile(Failure::Status);
    }
  }
  IoStatus();
}

}  // namespace ern
