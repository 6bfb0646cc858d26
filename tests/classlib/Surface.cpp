#include "tests/classlib/Surface.h"

#include "classlib/GdiObjects.h"

namespace {

std::vector<HGDIOBJ> g_created;
std::vector<DWORD> g_createdTypes;

void Collect(HGDIOBJ object) {
  g_created.push_back(object);
  g_createdTypes.push_back(GetObjectType(object));
}

constexpr GdiObjectsCalls kCollecting = {Collect};

}  // namespace

DibSurface::DibSurface(int width, int height, COLORREF background)
    : width_(width), height_(height) {
  void* bits = nullptr;
  bitmap_ = NewDibSection32(width, height, &bits);
  bits_ = static_cast<std::uint32_t*>(bits);
  dc_ = NewMemoryDC(nullptr);
  select_.emplace(dc_.get(), bitmap_.get());
  Fill(background);
}

COLORREF DibSurface::Pixel(int x, int y) const {
  GdiFlush();
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  const std::uint32_t pixel = bits_[y * width_ + x];
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

void DibSurface::Fill(COLORREF color) {
  GdiFlush();
  const std::uint32_t pixel = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  for (int i = 0; i < width_ * height_; ++i) bits_[i] = pixel;
}

GdiCreations::GdiCreations() : collecting_(GdiObjectsSeam(), kCollecting) {
  g_created.clear();
  g_createdTypes.clear();
}

const std::vector<HGDIOBJ>& GdiCreations::Objects() const { return g_created; }

std::vector<HGDIOBJ> GdiCreations::Alive() const {
  std::vector<HGDIOBJ> alive;
  for (HGDIOBJ object : g_created)
    if (GetObjectType(object) != 0) alive.push_back(object);
  return alive;
}

int GdiCreations::CountOfType(DWORD objectType) const {
  int count = 0;
  for (DWORD type : g_createdTypes) count += type == objectType;
  return count;
}

COLORREF BandColor(int k) {
  return RGB(20 + 14 * k, 210 - 9 * k, (40 + 53 * k) % 256);
}

void MakeBandImage(TBitmap& image, int size, int k) {
  image.SetSize(size, size);
  image.SetTransparent(true);
  TBitmapCanvas canvas(image);
  canvas.Brush().SetColor(kBandKey);
  canvas.FillRect({0, 0, size, size});
  canvas.Brush().SetColor(BandColor(k));
  canvas.FillRect({0, k, size, k + 1});
}

void MakeSolidImage(TBitmap& image, int size, COLORREF color) {
  image.SetSize(size, size);
  TBitmapCanvas canvas(image);
  canvas.Brush().SetColor(color);
  canvas.FillRect({0, 0, size, size});
}

DrawnBand ReadBand(const DibSurface& surface, int x, int y, int size) {
  for (int k = 0; k < size - 1; ++k) {
    const COLORREF pixel = surface.Pixel(x + 1, y + k);
    if (pixel == BandColor(k)) return {k, true};
    if (pixel == GetSysColor(COLOR_BTNSHADOW)) return {k, false};
  }
  return {};
}
