#include "classlib/MenuWindow.h"

#include "classlib/Canvas.h"
#include "classlib/Menus.h"

namespace {

void UseMenuFont(TCanvas& canvas) {
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    canvas.Font().Assign(metrics.lfMenuFont);
}

}  // namespace

bool HandleMenuOwnerDraw(UINT message, LPARAM lParam, LRESULT& result) {
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (measure->CtlType != ODT_MENU) return false;
    auto* item = reinterpret_cast<TMenuItem*>(measure->itemData);
    if (!IsLiveMenuItem(item)) return false;
    HDC screen = GetDC(nullptr);
    int width = 0, height = 0;
    {
      TCanvas canvas(screen);
      UseMenuFont(canvas);
      item->MeasureItem(canvas, width, height);
    }
    ReleaseDC(nullptr, screen);
    measure->itemWidth = static_cast<UINT>(width);
    measure->itemHeight = static_cast<UINT>(height);
    result = TRUE;
    return true;
  }
  if (message == WM_DRAWITEM) {
    auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (draw->CtlType != ODT_MENU) return false;
    auto* item = reinterpret_cast<TMenuItem*>(draw->itemData);
    if (!IsLiveMenuItem(item)) return false;
    // The ODS_ bits are the owner-draw state's own.
    const TOwnerDrawState state = draw->itemState;
    const int saved = SaveDC(draw->hDC);
    {
      TCanvas canvas(draw->hDC);
      UseMenuFont(canvas);
      canvas.Brush().SetColor(clMenu);
      canvas.Font().SetColor((state & odSelected) ? clHighlightText : clMenuText);
      item->AdvancedDrawItem(canvas, draw->rcItem, state, item->IsTopLevel());
    }
    RestoreDC(draw->hDC, saved);
    result = TRUE;
    return true;
  }
  return false;
}
