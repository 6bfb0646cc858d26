#pragma once
// TCustomImageList / TImageList: an owner of a common-control image list, in the VCL's
// manner. Without a handle the list has no images and draws nothing.

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "classlib/Colors.h"
#include "classlib/Handles.h"

struct ImageListTraits {
  using Type = HIMAGELIST;
  static Type Invalid() { return nullptr; }
  static void Close(Type list) { ImageList_Destroy(list); }
};
using ImageListHandle = UniqueHandle<ImageListTraits>;

class TBitmap;
class TCanvas;

class TCustomImageList {
public:
  TCustomImageList() = default;
  virtual ~TCustomImageList() = default;
  TCustomImageList(const TCustomImageList&) = delete;
  TCustomImageList& operator=(const TCustomImageList&) = delete;

  HIMAGELIST Handle() const { return handle_.get(); }
  // Adopts list, destroying the current one, and takes the image size from it. An empty
  // owner leaves the object without a handle.
  void SetHandle(ImageListHandle list);
  bool HandleAllocated() const { return static_cast<bool>(handle_); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const;
  std::int32_t Tag() const { return tag_; }
  void SetTag(std::int32_t tag) { tag_ = tag; }

  // Appends image (Width() x Height() pixels) fully opaque; returns its index. Raises
  // EInvalidOperation when the list refuses it.
  int Add(const TBitmap& image);
  // Appends image with its pixels of maskColor transparent; returns its index.
  int AddMasked(const TBitmap& image, TColor maskColor);

  // Draws image index with its top-left corner at (x, y). Enabled, the image is drawn as
  // stored; otherwise grayed: its shape (its opaque pixels) in the button shadow colour over
  // the same shape in the button highlight colour one pixel down and to the right.
  // An index outside the list draws nothing.
  void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;

private:
  void DrawGrayed(HDC dc, int x, int y, int index) const;

  ImageListHandle handle_;
  int width_ = 16;
  int height_ = 16;
  std::int32_t tag_ = 0;
};

class TImageList : public TCustomImageList {};
