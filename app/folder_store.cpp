/*
 * Keeps one folder path as text under a single settings key, opening a new QSettings for each load
 * and each save.
 */
#include "app/folder_store.h"

#include <QSettings>
#include <memory>

#include "app/folder_dialog.h"

namespace ern {

namespace {

constexpr auto kKey = "WorkFolder";

// An empty file name selects the user's settings, another name an INI file at that path.
std::unique_ptr<QSettings> Settings(const QString& file) {
  if (file.isEmpty())
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("ern"), QStringLiteral("ern"));
  return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

}  // namespace

std::optional<std::filesystem::path> TSettingsFolderStore::Load() {
  const QString folder = Settings(file_)->value(QLatin1String(kKey)).toString();
  // A missing key and an empty value both count as no stored folder.
  if (folder.isEmpty())
    return std::nullopt;
  return TextPath(folder);
}

void TSettingsFolderStore::Save(const std::filesystem::path& folder) {
  const std::unique_ptr<QSettings> settings = Settings(file_);
  settings->setValue(QLatin1String(kKey), PathText(folder));
  settings->sync();  // a failure: the next start asks again
}

}  // namespace ern
