/*
 * Keeps one path as a string value under a key of the current user. Load treats a missing, empty
 * or wrongly typed value alike, as nullopt. Save reports no failure, so a folder that could not be
 * written shows only in a later Load.
 */
#include "win32/folder_store.h"

#include <windows.h>

#include "win32/owned.h"

namespace ern::win32 {

namespace {

constexpr const wchar_t* kValue = L"WorkFolder";

}  // namespace

std::optional<std::filesystem::path> TRegistryFolderStore::Load() {
  DWORD size = 0;
  // Without a buffer the call only reports the size, in bytes with the terminator.
  if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), kValue, RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS ||
      size < sizeof(wchar_t)) {
    return std::nullopt;
  }
  std::wstring folder(size / sizeof(wchar_t), L'\0');
  // A value that grew since the size was read fails here and counts as none.
  if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), kValue, RRF_RT_REG_SZ, nullptr, folder.data(),
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Drops the terminator and whatever follows it, 4 characters to 3 for D:\, so that no null ends
  // up inside the path.
  folder.resize(wcsnlen(folder.c_str(), folder.size()));
  if (folder.empty())
    return std::nullopt;
  return std::filesystem::path(folder);
}

void TRegistryFolderStore::Save(const std::filesystem::path& folder) {
  HKEY created = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &created, nullptr) != ERROR_SUCCESS) {
    return;  // the next start asks again
  }
  const TOwnedKey key(created);
  const std::wstring& text = folder.native();
  // The size is in bytes and must count the terminator: 3 characters make 8 bytes.
  RegSetValueExW(key.get(), kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace ern::win32
