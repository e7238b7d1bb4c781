// A disk that the run fills, as a platform that counts the bytes of the working folder against a
// capacity: a write that would make the folder hold more fails with 112, as a full disk refuses
// it, and what a cut or a removal gives back is free again. Between the extremes the full disk
// meets every kind of write: a line handed over, the journal, a restore that puts back bytes an
// end mark had cut or that a report before had left in a buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "files/fault_platform.h"
#include "files/io_error.h"
#include "sorting/main_state.h"
#include "sorting/output_pool.h"
#include "sorting/recovery.h"
#include "sorting/report_run.h"
#include "sorting/start_up.h"
#include "tests/reliability/reliability_support.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

class TSmallDisk : public TFaultPlatform {
 public:
  explicit TSmallDisk(std::uint64_t capacity) : capacity_(capacity), used_(FolderBytes()) {}

  std::uint64_t Used() const { return used_; }
  static std::uint64_t FolderBytes() {
    std::uint64_t bytes = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::current_path())) {
      if (entry.is_regular_file())
        bytes += entry.file_size();
    }
    return bytes;
  }

  WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                Handle* out) override {
    const WinError e = TFaultPlatform::Open(path, access, creation, out);
    if (!e)
      position_[*out] = 0;
    return e;
  }
  WinError Close(Handle h) override {
    position_.erase(h);
    return TFaultPlatform::Close(h);
  }
  WinError Seek(Handle h, std::uint64_t position) override {
    const WinError e = TFaultPlatform::Seek(h, position);
    if (!e)
      position_[h] = position;
    return e;
  }
  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override {
    const WinError e = TFaultPlatform::Read(h, buf, size, got);
    if (!e)
      position_[h] += *got;
    return e;
  }
  WinError Write(Handle h, const char* buf, std::uint32_t size) override {
    std::uint64_t file = 0;
    const auto at = position_.find(h);
    if (at == position_.end() || Inner().Size(h, &file))
      return TFaultPlatform::Write(h, buf, size);  // not a disk file this disk knows
    const std::uint64_t end = at->second + size;
    const std::uint64_t more = end > file ? end - file : 0;
    if (used_ + more > capacity_)
      return winerr::kDiskFull;
    const WinError e = TFaultPlatform::Write(h, buf, size);
    if (!e) {
      used_ += more;
      at->second = end;
    }
    return e;
  }
  WinError Truncate(Handle h) override {
    std::uint64_t file = 0;
    const auto at = position_.find(h);
    const bool known = at != position_.end() && !Inner().Size(h, &file);
    const WinError e = TFaultPlatform::Truncate(h);
    if (!e && known && file > at->second)
      used_ -= file - at->second;
    return e;
  }
  WinError Remove(const std::string& path) override {
    TFileFacts facts;
    const bool known = !Inner().Identify(path, &facts);
    const WinError e = TFaultPlatform::Remove(path);
    if (!e && known)
      used_ -= facts.Size;
    return e;
  }

 private:
  std::uint64_t capacity_;
  std::uint64_t used_;
  std::map<Handle, std::uint64_t> position_;
};

// Many reports of many keys, so that files are set aside with bytes of earlier reports still in
// their buffers, and old outputs that an end mark cuts.
TScenario FillingScenario() {
  TScenario s = LargeScenario(12, 160);
  for (int day = 1; day <= 28; day += 3) {
    const std::string key = (day < 10 ? "0" : "") + std::to_string(day) + ".01.2024";
    s.Before[key] = "old line " + key + "\r\n\x1A" + std::string(40, 'm');
  }
  return s;
}

TEST(SmallDisk, AtEveryLevelAFailedRunLeavesNoLineOfAPendingReport) {
  const TScenario scenario = FillingScenario();
  // How much a complete run needs beyond what the folder holds before it.
  std::uint64_t before = 0;
  std::uint64_t needed = 0;
  {
    TWorkFolder folder;
    Lay(scenario);
    TSmallDisk measure(UINT64_MAX);
    before = measure.Used();
    ASSERT_EQ(StartAndRun(scenario.Mode, nullptr, &measure), std::nullopt);
    needed = measure.Used() - before;
  }
  ASSERT_GT(needed, 10000u);
#ifdef _WIN32
  constexpr std::uint64_t kLevels = 15;  // each run costs far more under Wine
#else
  constexpr std::uint64_t kLevels = 60;
#endif
  int failed_runs = 0;
  for (std::uint64_t level = 0; level < kLevels; ++level) {
    const std::uint64_t room = needed * level / kLevels;
    SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(needed) + " bytes");
    TWorkFolder folder;
    Lay(scenario);
    TSmallDisk disk(before + room);
    const std::optional<int> failed = StartAndRun(scenario.Mode, nullptr, &disk);
    if (failed.has_value()) {
      ++failed_runs;
      EXPECT_EQ(*failed, 112);
    }
    // No journal left: everything taken back is taken back for good, the disk still full.
    ExpectEveryLineOnce(scenario, {.AllArchived = !failed.has_value(), .Clean = true});
    TFaultPlatform roomy;
    EXPECT_EQ(StartAndRun(scenario.Mode, nullptr, &roomy), std::nullopt);
    ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
    if (HasFailure())
      break;
  }
  EXPECT_GT(failed_runs, static_cast<int>(kLevels / 3));
}

}  // namespace
}  // namespace ern::test
