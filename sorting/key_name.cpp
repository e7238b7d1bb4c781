#include "sorting/key_name.h"

#include <array>

#include "files/cp1251.h"
#include "files/io_error.h"
#include "files/line_file.h"
#include "files/texts.h"

namespace ern {

namespace {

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

std::string OutputPath(std::string_view key) {
  std::string path("ОТЧЕТЫ\\Новые\\"_w);
  path.append(key);
  path.append(".rpt");
  return path;
}

WinError KeyNameError(std::string_view key) {
  // The bytes no file name may hold: the control bytes and \ / : * ? < > | ".
  static constexpr auto kRefused = [] {
    std::array<bool, 256> refused{};
    for (int c = 0; c < 32; ++c)
      refused[static_cast<std::size_t>(c)] = true;
    for (unsigned char c : std::string_view("\\/:*?<>|\""))
      refused[c] = true;
    return refused;
  }();
  if (key.empty())
    return winerr::kInvalidName;
  for (char c : key) {
    if (kRefused[static_cast<unsigned char>(c)])
      return winerr::kInvalidName;
  }
  if (IsDeviceName(key.substr(0, key.find('.'))))
    return winerr::kInvalidName;
  // A longer path would be cut when it is opened, and name another file.
  static const std::size_t kFrame = OutputPath({}).size();
  if (kFrame + key.size() > LineFile::kMaxPath)
    return winerr::kFilenameTooLong;
  return winerr::kSuccess;
}

void CheckKeyName(std::string_view key) {
  if (const WinError e = KeyNameError(key))
    throw IoError(e, OutputPath(key));
}

}  // namespace ern
