#include "classlib/GdiObjects.h"

#include <string>

#include "classlib/GdiObjectsTesting.h"
#include "runtime/Exceptions.h"

namespace {

void Unobserved(HGDIOBJ) {}
const GdiObjectsCalls kSystemCalls = {Unobserved};
constinit TestSeam<GdiObjectsCalls> g_seam(kSystemCalls);

template <class Owner>
Owner Checked(typename Owner::Type object) {
  if (!object) Raise<EOutOfResources>("Out of system resources");
  GdiObjectsSeam()->Created(object);
  return Owner(object);
}

}  // namespace

TestSeam<GdiObjectsCalls>& GdiObjectsSeam() { return g_seam; }

BrushHandle NewSolidBrush(COLORREF color) {
  return Checked<BrushHandle>(CreateSolidBrush(color));
}

BrushHandle NewPatternBrush(HBITMAP bitmap) {
  return Checked<BrushHandle>(CreatePatternBrush(bitmap));
}

PenHandle NewSolidPen(COLORREF color) {
  return Checked<PenHandle>(CreatePen(PS_SOLID, 1, color));
}

FontHandle NewFont(const LOGFONTA& font) {
  return Checked<FontHandle>(CreateFontIndirectA(&font));
}

BitmapHandle NewDibSection32(int width, int height, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  auto bitmap =
      Checked<BitmapHandle>(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  if (bits) *bits = pixels;
  return bitmap;
}

BitmapHandle NewMonoBitmap(int width, int height) {
  // CreateBitmap leaves the bits undefined without initial data.
  const int stride = ((width + 15) / 16) * 2;
  std::string zeros(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), '\0');
  return Checked<BitmapHandle>(CreateBitmap(width, height, 1, 1, zeros.data()));
}

MemoryDC NewMemoryDC(HDC compatibleWith) {
  return Checked<MemoryDC>(CreateCompatibleDC(compatibleWith));
}

BitmapHandle LoadSystemBitmap(int id) {
  HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(id));
  if (!bitmap) return BitmapHandle();
  return Checked<BitmapHandle>(bitmap);
}
