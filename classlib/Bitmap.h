#pragma once
// TBitmap: an owned GDI bitmap with its size and a transparency flag.
// A transparent bitmap is drawn without the pixels of its transparent colour, the colour
// of its bottom-left pixel. A monochrome bitmap takes its colours from the canvas it is
// drawn on (0 bits in the font colour, 1 bits in the brush colour); transparent, its bits
// equal to the bottom-left bit are left out.

#include "classlib/Canvas.h"
#include "classlib/Colors.h"
#include "classlib/GdiObjects.h"
#include "classlib/Handles.h"

class TBitmap {
public:
  TBitmap() = default;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return !bitmap_; }
  bool Monochrome() const { return monochrome_; }
  HBITMAP Handle() const { return bitmap_.get(); }

  // Replaces the image with a new 32-bit one of the size, all black; 0 x 0 leaves none.
  void SetSize(int width, int height);
  // Adopts bitmap (an empty owner leaves none) and takes its size from it.
  void SetHandle(BitmapHandle bitmap);

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }
  // The bottom-left pixel; clBlack or clWhite for a monochrome bitmap, clBlack when empty.
  TColor TransparentColor() const;

private:
  friend class TCanvas;
  // Needs the canvas's colours already on dc. Must not run while a TBitmapCanvas of this
  // bitmap exists: a bitmap is selected into one DC at a time.
  void Draw(HDC dc, int x, int y) const;
  void DrawTransparent(HDC dc, HDC source, int x, int y) const;

  BitmapHandle bitmap_;
  int width_ = 0;
  int height_ = 0;
  bool monochrome_ = false;
  bool transparent_ = false;
};

namespace classlib_detail {
// Holds the memory DC that a TBitmapCanvas draws on; a base so that it exists before the
// TCanvas part and goes after it.
class BitmapContext {
protected:
  explicit BitmapContext(TBitmap& bitmap);
  MemoryDC memoryDC_;
  SelectGuard select_;
};
}  // namespace classlib_detail

// A canvas that draws into a bitmap for as long as it lives. Draw the bitmap elsewhere only
// after this is gone.
class TBitmapCanvas : private classlib_detail::BitmapContext, public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap& bitmap);
};
