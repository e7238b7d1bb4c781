// Where ern.exe keeps the working folder chosen in its dialog: the user's registry,
// HKEY_CURRENT_USER\Software\ERN, the string value WorkFolder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "ui/work_folder.h"

namespace ern::win32 {

class TRegistryFolderStore : public ui::TFolderStore {
 public:
  // The key below HKEY_CURRENT_USER; a test names one of its own.
  explicit TRegistryFolderStore(std::wstring key = L"Software\\ERN") : key_(std::move(key)) {}

  std::optional<std::filesystem::path> Load() override;
  void Save(const std::filesystem::path& folder) override;

 private:
  std::wstring key_;
};

}  // namespace ern::win32
