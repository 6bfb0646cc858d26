#pragma once
// One owner for every kind of Win32 handle: closes in its destructor, movable, never
// copyable (a copy would close the handle twice). Each kind is one traits struct and one
// alias line.

#include <windows.h>

#include <utility>

template <class Traits>
class UniqueHandle {
public:
  using Type = typename Traits::Type;

  UniqueHandle() = default;
  explicit UniqueHandle(Type handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Type get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::Invalid(); }
  Type release() { return std::exchange(handle_, Traits::Invalid()); }
  void reset(Type handle = Traits::Invalid()) {
    const Type old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

private:
  Type handle_ = Traits::Invalid();
};

struct FileHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Type handle) { CloseHandle(handle); }
};
using FileHandle = UniqueHandle<FileHandleTraits>;

// FindFirstFile's search handle, closed with FindClose.
struct FindHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Type handle) { FindClose(handle); }
};
using FindHandle = UniqueHandle<FindHandleTraits>;

// Process, thread and event handles use null, not INVALID_HANDLE_VALUE, for none.
struct KernelHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return nullptr; }
  static void Close(Type handle) { CloseHandle(handle); }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

struct RegKeyTraits {
  using Type = HKEY;
  static Type Invalid() { return nullptr; }
  static void Close(Type key) { RegCloseKey(key); }
};
using RegKey = UniqueHandle<RegKeyTraits>;

// GDI objects (bitmaps, brushes, pens, fonts). DeleteObject fails on an object that is
// still selected into a DC: put the DC's own object back first.
template <class Object>
struct GdiObjectTraits {
  using Type = Object;
  static Type Invalid() { return nullptr; }
  static void Close(Type object) { DeleteObject(object); }
};
using BitmapHandle = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using BrushHandle = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using PenHandle = UniqueHandle<GdiObjectTraits<HPEN>>;
using FontHandle = UniqueHandle<GdiObjectTraits<HFONT>>;

// A DC from CreateCompatibleDC; a DC from GetDC is released with ReleaseDC instead.
struct MemoryDCTraits {
  using Type = HDC;
  static Type Invalid() { return nullptr; }
  static void Close(Type dc) { DeleteDC(dc); }
};
using MemoryDC = UniqueHandle<MemoryDCTraits>;

struct MenuHandleTraits {
  using Type = HMENU;
  static Type Invalid() { return nullptr; }
  static void Close(Type menu) { DestroyMenu(menu); }
};
using MenuHandle = UniqueHandle<MenuHandleTraits>;

struct WindowStationTraits {
  using Type = HWINSTA;
  static Type Invalid() { return nullptr; }
  static void Close(Type station) { CloseWindowStation(station); }
};
using WindowStationHandle = UniqueHandle<WindowStationTraits>;

struct DesktopTraits {
  using Type = HDESK;
  static Type Invalid() { return nullptr; }
  static void Close(Type desktop) { CloseDesktop(desktop); }
};
using DesktopHandle = UniqueHandle<DesktopTraits>;
