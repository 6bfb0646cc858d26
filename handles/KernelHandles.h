#pragma once
// Owners of the handles of kernel objects: files, find searches, processes and threads,
// registry keys, window stations and desktops. Every part that holds one uses them:
// - the file save, and the INI store's reading of its file;
// - the registry-as-INI class (registry keys);
// - the class library, for the GDI and menu owners built on UniqueHandle;
// - the tests and their helpers, the only holders of processes, stations and desktops.
// Each closes in its destructor, is movable and never copyable: a copy would close the
// handle twice. Each kind is one traits struct and one alias line; the GDI and menu
// owners are the class library's (classlib/Handles.h).
//
// One spelling for a handle's accessor. An owner gives its handle with get(), beside
// release() and reset(), as std::unique_ptr does. The window DC owners
// (classlib/WindowDCs.h) and the tests' owners do the same. A class in the VCL's shape
// (TCanvas, TBitmap, TCustomImageList, TMenu, TForm) keeps the VCL's property name,
// Handle(), so that a reader who knows the VCL finds it.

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
