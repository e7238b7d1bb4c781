// The Win32 window's tests. Each test program has a desktop of its own, so that test programs
// side by side do not take the foreground window and the keyboard focus from one another. Every
// message box that a test does not expect fails it and is closed, so that no test waits for a
// user.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/win32/win32_support.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::wstring name = L"ern-tests-" + std::to_wstring(GetCurrentProcessId());
  HDESK desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (desktop == nullptr || !SetThreadDesktop(desktop)) {
    std::fprintf(stderr, "no desktop of its own (error %lu)\n", GetLastError());
    return 1;
  }
  ern::test::TBoxWatch::Install();
  return RUN_ALL_TESTS();
}
