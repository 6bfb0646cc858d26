#include "tests/classlib/TestWindow.h"

TestWindow::TestWindow(const char* className, DWORD style, RECT bounds, WNDPROC procedure)
    : className_(className) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = procedure ? procedure : DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  window_ = CreateWindowExA(0, className, className, style, bounds.left, bounds.top,
                            bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr,
                            nullptr, windowClass.hInstance, nullptr);
}

TestWindow::~TestWindow() {
  if (window_) DestroyWindow(window_);
  UnregisterClassA(className_, GetModuleHandleA(nullptr));
}
