#pragma once
// Test support for drawing: a 32-bit DIB surface whose pixels read back exactly, glyph
// images told apart by colour, and the collector of GDI objects for leak checks.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "classlib/Bitmap.h"
#include "classlib/GdiObjects.h"
#include "classlib/GdiObjectsTesting.h"

// A top-down 32-bit DIB section selected into a memory DC, filled with one colour.
class DibSurface {
public:
  // Made before a GdiCreations collector, or it counts the surface's objects too.
  DibSurface(int width, int height, COLORREF background);
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  HDC dc() const { return dc_.get(); }
  COLORREF Pixel(int x, int y) const;
  void Fill(COLORREF color);

private:
  int width_;
  int height_;
  BitmapHandle bitmap_;
  MemoryDC dc_;
  std::optional<SelectGuard> select_;
  std::uint32_t* bits_ = nullptr;
};

// Collects every GDI object the class library makes while it lives.
class GdiCreations {
public:
  GdiCreations();
  const std::vector<HGDIOBJ>& Objects() const;
  // Those that GetObjectType still knows.
  std::vector<HGDIOBJ> Alive() const;
  int CountOfType(DWORD objectType) const;  // as made: OBJ_BITMAP, OBJ_MEMDC ...

private:
  ScopedSeamOverride<GdiObjectsCalls> collecting_;
};

// Glyph images whose identity k shows as one opaque row, row k, in BandColor(k); the other
// rows are the transparent colour kBandKey (so the bottom row must stay free: k < size - 1).
inline constexpr COLORREF kBandKey = RGB(255, 0, 255);
COLORREF BandColor(int k);
void MakeBandImage(TBitmap& image, int size, int k);
void MakeSolidImage(TBitmap& image, int size, COLORREF color);

// What a glyph drawing of the band images left at (x, y): the identity found and whether
// it was drawn enabled (in its colour) or grayed (in the button shadow colour).
struct DrawnBand {
  int identity = -1;  // -1: nothing drawn
  bool enabled = false;
  bool operator==(const DrawnBand&) const = default;
};
DrawnBand ReadBand(const DibSurface& surface, int x, int y, int size);
