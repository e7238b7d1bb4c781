/*
 * Ties an object to its window through a pointer in the window's extra bytes. The class reserves
 * the room, WindowObject stores the pointer at WM_NCCREATE and reads it for later messages, and it
 * is cleared before the object goes. Nothing here deletes the object.
 */
#include "win32/window_class.h"

namespace ern::win32 {

namespace {

// Where a window of the program's classes keeps its object: its extra bytes, not the user data,
// which is its user's.
constexpr int kObjectIndex = 0;

void Keep(HWND window, void* object) {
  SetWindowLongPtrW(window, kObjectIndex, reinterpret_cast<LONG_PTR>(object));
}

}  // namespace

void RegisterWindowClass(HINSTANCE module, const TWindowClass& window_class, WNDPROC procedure) {
  WNDCLASSEXW registered{};
  // A name already registered keeps its first procedure and style.
  if (GetClassInfoExW(module, window_class.Name, &registered))
    return;
  registered.cbSize = sizeof(registered);
  registered.style = window_class.Style;
  registered.lpfnWndProc = procedure;
  registered.cbWndExtra = sizeof(void*);
  registered.hInstance = module;
  registered.hCursor = LoadCursorW(nullptr, window_class.Cursor);
  registered.hbrBackground = window_class.Background;
  registered.lpszClassName = window_class.Name;
  RegisterClassExW(&registered);
}

void* WindowObject(HWND window, UINT message, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    void* object = reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams;
    Keep(window, object);
    return object;
  }
  // Null before WM_NCCREATE and after ForgetWindowObject, so a window procedure must expect it.
  return reinterpret_cast<void*>(GetWindowLongPtrW(window, kObjectIndex));
}

void ForgetWindowObject(HWND window) {
  Keep(window, nullptr);
}

void DestroyObjectWindow(HWND window, const void* object) {
  // The window may be gone already or no longer hold this object; then it is left alone.
  if (window == nullptr || !IsWindow(window) ||
      reinterpret_cast<const void*>(GetWindowLongPtrW(window, kObjectIndex)) != object)
    return;
  // Cleared first, because DestroyWindow sends messages before it returns, and these must not
  // reach the object.
  ForgetWindowObject(window);
  DestroyWindow(window);
}

}  // namespace ern::win32
