#include "classlib/Patterns.h"

#include <map>
#include <memory>
#include <utility>

#include "classlib/Bitmap.h"

const TBitmap& AllocPatternBitmap(TColor background, TColor foreground) {
  static std::map<std::pair<COLORREF, COLORREF>, std::unique_ptr<TBitmap>> patterns;
  const COLORREF back = ColorToRGB(background);
  const COLORREF fore = ColorToRGB(foreground);
  std::unique_ptr<TBitmap>& slot = patterns[{back, fore}];
  if (!slot) {
    auto pattern = std::make_unique<TBitmap>();
    pattern->SetSize(8, 8);
    {
      TBitmapCanvas canvas(*pattern);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(canvas.Handle(), x, y, (x + y) % 2 ? fore : back);
    }
    slot = std::move(pattern);
  }
  return *slot;
}
