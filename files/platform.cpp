#include "files/platform.h"

namespace ern {

namespace {

// Null while the native platform serves: the normal run pays one test and one virtual call.
Platform* replaced = nullptr;

}  // namespace

Platform& ActivePlatform() {
  return replaced != nullptr ? *replaced : NativePlatform();
}

ScopedPlatform::ScopedPlatform(Platform& replacement) : previous_(replaced) {
  replaced = &replacement;
}

ScopedPlatform::~ScopedPlatform() {
  replaced = previous_;
}

}  // namespace ern
