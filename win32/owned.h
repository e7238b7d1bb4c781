// Handles of Windows owned for a scope or an object's life, each given back by its own release
// function at the end, so that no early return or exception leaks one: GDI objects, DCs, icons,
// menus, registry keys, kernel handles, memory of the system's allocators, COM pointers.
#pragma once

#include <windows.h>

#include <utility>

namespace ern::win32 {

// A handle of one kind and the function that releases it, as std::unique_ptr holds a pointer:
// moved, never copied; null owns nothing.
template <typename Handle, auto Release>
class TOwned {
 public:
  TOwned() = default;
  explicit TOwned(Handle handle) : handle_(handle) {}
  ~TOwned() { reset(); }
  TOwned(TOwned&& other) noexcept : handle_(other.release()) {}
  TOwned& operator=(TOwned&& other) noexcept {
    if (this != &other)
      reset(other.release());
    return *this;
  }
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;

  Handle get() const { return handle_; }
  Handle operator->() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Gives the handle up without releasing it: someone else owns it now.
  Handle release() { return std::exchange(handle_, nullptr); }
  void reset(Handle handle = nullptr) {
    if (handle_ != nullptr)
      Release(handle_);
    handle_ = handle;
  }
  // For a call that gives out a new handle through a pointer; what was owned is released first.
  Handle* out() {
    reset();
    return &handle_;
  }

 private:
  Handle handle_ = nullptr;
};

template <typename T>
void ReleaseComObject(T* object) {
  object->Release();
}

using TOwnedFont = TOwned<HFONT, DeleteObject>;
using TOwnedBitmap = TOwned<HBITMAP, DeleteObject>;
// A DC of CreateCompatibleDC; a window's DC from GetDC is a TWindowDc.
using TOwnedDc = TOwned<HDC, DeleteDC>;
using TOwnedIcon = TOwned<HICON, DestroyIcon>;
using TOwnedMenu = TOwned<HMENU, DestroyMenu>;
using TOwnedKey = TOwned<HKEY, RegCloseKey>;
// A kernel handle; INVALID_HANDLE_VALUE, which CreateFileW gives for none, is not to be owned.
using TOwnedHandle = TOwned<HANDLE, CloseHandle>;
// Memory of LocalAlloc, which CommandLineToArgvW gives out.
template <typename T>
using TLocalMemory = TOwned<T*, LocalFree>;
using TGlobalMemory = TOwned<HGLOBAL, GlobalFree>;
// Memory of CoTaskMemAlloc, which the shell's COM objects give out.
template <typename T>
using TComMemory = TOwned<T*, CoTaskMemFree>;
template <typename T>
using TComPtr = TOwned<T*, ReleaseComObject<T>>;

// The DC of a window's client area (of the screen for no window), from GetDC to ReleaseDC.
class TWindowDc {
 public:
  explicit TWindowDc(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
  ~TWindowDc() {
    if (dc_ != nullptr)
      ReleaseDC(window_, dc_);
  }
  TWindowDc(const TWindowDc&) = delete;
  TWindowDc& operator=(const TWindowDc&) = delete;

  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a DC for a scope (nothing for no object); the one it replaced goes back
// at the end, since a DC holds on to what is selected into it. Declared after the DC and the
// object, it ends before them.
class TSelection {
 public:
  TSelection(HDC dc, HGDIOBJ object)
      : dc_(dc), replaced_(object != nullptr ? SelectObject(dc, object) : nullptr) {}
  ~TSelection() {
    if (replaced_ != nullptr)
      SelectObject(dc_, replaced_);
  }
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ replaced_;
};

}  // namespace ern::win32
