// The program's own window classes (the main window, Memo1) and the object behind each of their
// windows. The creator of a window makes its object and gives it to CreateWindowExW as lpParam;
// the class's window procedure keeps it in the window at WM_NCCREATE, the first message that can
// carry it, so that the object handles every message of the window from there on (WM_NCCREATE
// and WM_CREATE among them) and no procedure is swapped in afterwards. At WM_NCDESTROY, the last
// message, the window lets its object go. A window made without an object is not made.
#pragma once

#include <windows.h>

namespace ern::win32 {

struct TWindowClass {
  const wchar_t* Name = nullptr;
  UINT Style = 0;
  const wchar_t* Cursor = IDC_ARROW;
  HBRUSH Background = nullptr;
};

// Registers the class in the module, once, with room in each window for its object.
void RegisterWindowClass(HINSTANCE module, const TWindowClass& window_class, WNDPROC procedure);

// The object of the window as of this message: at WM_NCCREATE the creator's, which the window
// keeps from then on; null before (a top-level window gets WM_GETMINMAXINFO first) and after.
void* WindowObject(HWND window, UINT message, LPARAM lparam);
void ForgetWindowObject(HWND window);

// The window procedure of a class whose object, of type T, handles its windows' messages. T has
// void Attach(HWND window), called at WM_NCCREATE before that message reaches it, and
// LRESULT Receive(UINT message, WPARAM wparam, LPARAM lparam), which takes every message but
// WM_NCDESTROY and lets no exception out.
template <typename T>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  T* object = static_cast<T*>(WindowObject(window, message, lparam));
  if (object == nullptr)
    return message == WM_NCCREATE ? FALSE : DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCCREATE)
    object->Attach(window);
  if (message == WM_NCDESTROY) {
    ForgetWindowObject(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return object->Receive(message, wparam, lparam);
}

// Destroys the window of an object that goes before it, where the window still holds that object
// (it let it go at its end otherwise); what the window is sent on its way no longer reaches it.
void DestroyObjectWindow(HWND window, const void* object);

}  // namespace ern::win32
