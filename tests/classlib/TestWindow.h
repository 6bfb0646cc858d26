#pragma once
// A top-level window of a class of its own for a test: registered and created together,
// destroyed and unregistered together.

#include <windows.h>

class TestWindow {
public:
  // procedure null: DefWindowProcA. get() is null when the window could not be made.
  TestWindow(const char* className, DWORD style, RECT bounds, WNDPROC procedure = nullptr);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND get() const { return window_; }

private:
  const char* className_;
  HWND window_ = nullptr;
};
