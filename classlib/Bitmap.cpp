#include "classlib/Bitmap.h"

#include <utility>

namespace {

// Raster operation "destination AND NOT source".
constexpr DWORD kDstAndNotSrc = 0x00220326;


}  // namespace

void TBitmap::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    SetHandle(BitmapHandle());
    return;
  }
  SetHandle(NewDibSection32(width, height));
}

void TBitmap::SetHandle(BitmapHandle bitmap) {
  BITMAP info = {};
  if (bitmap && !GetObjectA(bitmap.get(), sizeof info, &info)) info = BITMAP{};
  bitmap_ = std::move(bitmap);
  width_ = info.bmWidth;
  height_ = info.bmHeight;
  monochrome_ = info.bmBitsPixel == 1 && info.bmPlanes == 1;
}

TColor TBitmap::TransparentColor() const {
  if (!bitmap_) return clBlack;
  MemoryDC dc = NewMemoryDC(nullptr);
  SelectGuard select(dc.get(), bitmap_.get());
  return GetPixel(dc.get(), 0, height_ - 1) & 0xFFFFFF;
}

void TBitmap::Draw(HDC dc, int x, int y) const {
  if (!bitmap_) return;
  MemoryDC source = NewMemoryDC(dc);
  SelectGuard select(source.get(), bitmap_.get());
  if (transparent_)
    DrawTransparent(dc, source.get(), x, y);
  else
    BitBlt(dc, x, y, width_, height_, source.get(), 0, 0, SRCCOPY);
}

// Masked copy: a mask with 1 where the pixel is transparent clears the opaque part of the
// destination, and the image with its transparent pixels turned black is ORed in.
void TBitmap::DrawTransparent(HDC dc, HDC source, int x, int y) const {
  const COLORREF transparent = GetPixel(source, 0, height_ - 1) & 0xFFFFFF;

  BitmapHandle mask = NewMonoBitmap(width_, height_);
  MemoryDC maskDC = NewMemoryDC(dc);
  SelectGuard selectMask(maskDC.get(), mask.get());
  if (monochrome_) {
    // Mono to mono copies bits unchanged: invert when the transparent bit is 0.
    BitBlt(maskDC.get(), 0, 0, width_, height_, source, 0, 0,
           transparent == 0 ? NOTSRCCOPY : SRCCOPY);
  } else {
    // Colour to mono: pixels of the source's background colour become 1.
    const COLORREF oldBack = SetBkColor(source, transparent);
    BitBlt(maskDC.get(), 0, 0, width_, height_, source, 0, 0, SRCCOPY);
    SetBkColor(source, oldBack);
  }

  BitmapHandle image = NewDibSection32(width_, height_);
  MemoryDC imageDC = NewMemoryDC(dc);
  SelectGuard selectImage(imageDC.get(), image.get());
  // A monochrome source is coloured by the target DC of the copy: give it the canvas's.
  SetTextColor(imageDC.get(), GetTextColor(dc));
  SetBkColor(imageDC.get(), GetBkColor(dc));
  BitBlt(imageDC.get(), 0, 0, width_, height_, source, 0, 0, SRCCOPY);
  // The mask, read into colour, must be exactly black (0) and white (1).
  SetTextColor(imageDC.get(), RGB(0, 0, 0));
  SetBkColor(imageDC.get(), RGB(255, 255, 255));
  BitBlt(imageDC.get(), 0, 0, width_, height_, maskDC.get(), 0, 0, kDstAndNotSrc);

  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, x, y, width_, height_, maskDC.get(), 0, 0, SRCAND);
  BitBlt(dc, x, y, width_, height_, imageDC.get(), 0, 0, SRCPAINT);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

classlib_detail::BitmapContext::BitmapContext(TBitmap& bitmap)
    : memoryDC_(NewMemoryDC(nullptr)), select_(memoryDC_.get(), bitmap.Handle()) {}

TBitmapCanvas::TBitmapCanvas(TBitmap& bitmap) : BitmapContext(bitmap), TCanvas(memoryDC_.get()) {}
