#include "files/platform.h"

#include <ostream>

namespace ern {

namespace {

// Null while the native platform serves: the normal run pays one test and one virtual call.
TPlatform* replaced = nullptr;

}  // namespace

std::ostream& operator<<(std::ostream& out, WinError e) {
  return out << e.Code();
}

// A platform that does not hide or lock (a test's own recording platform) hides by name only
// and has no lock to give.
WinError TPlatform::Hide(const std::string& /*path*/) {
  return winerr::kSuccess;
}

WinError TPlatform::TakeLock(const std::string& /*path*/, Handle* /*out*/) {
  return winerr::kNotSupported;
}

WinError TPlatform::ReleaseLock(const std::string& /*path*/, Handle /*h*/) {
  return winerr::kInvalidHandle;
}

std::size_t TPlatform::MostOpenFiles() {
  return 256;
}

TPlatform& ActivePlatform() {
  return replaced != nullptr ? *replaced : NativePlatform();
}

TScopedPlatform::TScopedPlatform(TPlatform& replacement) : previous_(replaced) {
  replaced = &replacement;
}

TScopedPlatform::~TScopedPlatform() {
  replaced = previous_;
}

}  // namespace ern
