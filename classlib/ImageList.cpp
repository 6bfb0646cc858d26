#include "classlib/ImageList.h"

#include <utility>

#include "classlib/Bitmap.h"
#include "classlib/Canvas.h"
#include "classlib/GdiObjects.h"
#include "runtime/Exceptions.h"

namespace {

// Raster operation "pattern where the source is 0, destination where it is 1".
constexpr DWORD kPatternWhereSrcZero = 0x00B8074A;

int Checked(int index) {
  if (index < 0) Raise<EInvalidOperation>("Failed to add image to the image list");
  return index;
}

}  // namespace

void TCustomImageList::SetHandle(ImageListHandle list) {
  handle_ = std::move(list);
  int width = 0;
  int height = 0;
  if (handle_ && ImageList_GetIconSize(handle_.get(), &width, &height)) {
    width_ = width;
    height_ = height;
  }
}

int TCustomImageList::Count() const {
  return handle_ ? ImageList_GetImageCount(handle_.get()) : 0;
}

int TCustomImageList::Add(const TBitmap& image) {
  // An explicit mask of zero bits: without one, what the mask holds is not promised.
  BitmapHandle mask = NewMonoBitmap(image.Width(), image.Height());
  return Checked(ImageList_Add(handle_.get(), image.Handle(), mask.get()));
}

int TCustomImageList::AddMasked(const TBitmap& image, TColor maskColor) {
  return Checked(ImageList_AddMasked(handle_.get(), image.Handle(), ColorToRGB(maskColor)));
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  if (enabled)
    ImageList_Draw(handle_.get(), index, canvas.Handle(), x, y, ILD_NORMAL);
  else
    DrawGrayed(canvas.Handle(), x, y, index);
}

void TCustomImageList::DrawGrayed(HDC dc, int x, int y, int index) const {
  // The image's mask, 0 where it is opaque.
  BitmapHandle shape = NewMonoBitmap(width_, height_);
  MemoryDC shapeDC = NewMemoryDC(dc);
  SelectGuard selectShape(shapeDC.get(), shape.get());
  PatBlt(shapeDC.get(), 0, 0, width_, height_, WHITENESS);
  ImageList_Draw(handle_.get(), index, shapeDC.get(), 0, 0, ILD_MASK);

  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  const struct {
    int offset;
    TColor color;
  } layers[] = {{1, clBtnHighlight}, {0, clBtnShadow}};
  for (const auto& layer : layers) {
    BrushHandle brush = NewSolidBrush(ColorToRGB(layer.color));
    SelectGuard selectBrush(dc, brush.get());
    BitBlt(dc, x + layer.offset, y + layer.offset, width_, height_, shapeDC.get(), 0, 0,
           kPatternWhereSrcZero);
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}
