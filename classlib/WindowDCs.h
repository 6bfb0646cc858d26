#pragma once
// Owners of the two borrowed kinds of window DC: ClientDC (GetDC, released with ReleaseDC)
// and PaintDC (BeginPaint, ended with EndPaint). Movable, never copyable: a copy would
// release the DC twice. A DC made with CreateCompatibleDC is a MemoryDC (Handles.h).

#include <windows.h>

// GetDC(window): the client area's DC; a null window gives the screen's. get() is null when
// GetDC failed.
class ClientDC {
public:
  explicit ClientDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~ClientDC() { Release(); }
  ClientDC(ClientDC&& other) noexcept;
  ClientDC& operator=(ClientDC&& other) noexcept;
  ClientDC(const ClientDC&) = delete;
  ClientDC& operator=(const ClientDC&) = delete;

  HDC get() const { return dc_; }

private:
  void Release();

  HWND window_;
  HDC dc_;
};

// BeginPaint(window) for the handling of one WM_PAINT; EndPaint on destruction.
class PaintDC {
public:
  explicit PaintDC(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~PaintDC() { End(); }
  PaintDC(PaintDC&& other) noexcept;
  PaintDC& operator=(PaintDC&& other) noexcept;
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;

  HDC get() const { return dc_; }
  const PAINTSTRUCT& Paint() const { return paint_; }

private:
  void End();

  HWND window_;
  HDC dc_ = nullptr;
  PAINTSTRUCT paint_ = {};
};
