#include "classlib/WindowDCs.h"

#include <utility>

ClientDC::ClientDC(ClientDC&& other) noexcept
    : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}

ClientDC& ClientDC::operator=(ClientDC&& other) noexcept {
  if (this != &other) {
    Release();
    window_ = other.window_;
    dc_ = std::exchange(other.dc_, nullptr);
  }
  return *this;
}

void ClientDC::Release() {
  if (dc_) ReleaseDC(window_, std::exchange(dc_, nullptr));
}

PaintDC::PaintDC(PaintDC&& other) noexcept
    : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)), paint_(other.paint_) {}

PaintDC& PaintDC::operator=(PaintDC&& other) noexcept {
  if (this != &other) {
    End();
    window_ = other.window_;
    dc_ = std::exchange(other.dc_, nullptr);
    paint_ = other.paint_;
  }
  return *this;
}

void PaintDC::End() {
  if (dc_) EndPaint(window_, &paint_);
  dc_ = nullptr;
}
