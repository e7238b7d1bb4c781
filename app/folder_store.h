// Where the Qt window keeps the working folder chosen in its dialog: the user's settings
// (QSettings, ~/.config/ern/ern.conf on Linux), the key WorkFolder.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <utility>

#include "ui/work_folder.h"

namespace ern {

class TSettingsFolderStore : public ui::TFolderStore {
 public:
  // The user's settings; a test names a file of its own instead.
  explicit TSettingsFolderStore(QString file = {}) : file_(std::move(file)) {}

  std::optional<std::filesystem::path> Load() override;
  void Save(const std::filesystem::path& folder) override;

 private:
  QString file_;
};

}  // namespace ern
