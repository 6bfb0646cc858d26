#pragma once
// Owners of the GDI and menu handles of the class library, beside the kernel objects'
// owners it shares with the floors below it (handles/KernelHandles.h).

#include <windows.h>

#include "handles/KernelHandles.h"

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
