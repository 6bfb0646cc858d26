#include "classlib/MenuWindow.h"

#include <vector>

#include "classlib/Canvas.h"
#include "classlib/GdiObjects.h"
#include "classlib/Menus.h"
#include "classlib/WindowDCs.h"

namespace {

void UseMenuFont(TCanvas& canvas) {
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    canvas.Font().Assign(metrics.lfMenuFont);
}

bool Measure(MEASUREITEMSTRUCT& measure) {
  if (measure.CtlType != ODT_MENU) return false;
  auto* item = reinterpret_cast<TMenuItem*>(measure.itemData);
  if (!IsLiveMenuItem(item)) return false;
  int width = 0, height = 0;
  {
    const ClientDC screen(nullptr);
    TCanvas canvas(screen.Get());
    UseMenuFont(canvas);
    item->MeasureItem(canvas, width, height);
  }
  measure.itemWidth = static_cast<UINT>(width);
  measure.itemHeight = static_cast<UINT>(height);
  return true;
}

bool Draw(const DRAWITEMSTRUCT& draw) {
  if (draw.CtlType != ODT_MENU) return false;
  auto* item = reinterpret_cast<TMenuItem*>(draw.itemData);
  if (!IsLiveMenuItem(item)) return false;
  // The ODS_ bits are the owner-draw state's own.
  const TOwnerDrawState state = draw.itemState;
  const RECT& r = draw.rcItem;
  const SavedDCState savedState(draw.hDC);
  // Windows neither clips an owner-drawn item nor redraws its neighbours when the selection
  // moves, so paint past the item (the theme's 24-pixel gutter in a 22-pixel item or a
  // separator) would stay on the next one. Clipped rather than measured taller: separators
  // stay thin, and the clip holds for a descendant's or a draw event's painting too.
  IntersectClipRect(draw.hDC, r.left, r.top, r.right, r.bottom);
  {
    TCanvas canvas(draw.hDC);
    UseMenuFont(canvas);
    canvas.Brush().SetColor(clMenu);
    canvas.Font().SetColor((state & odSelected) ? clHighlightText : clMenuText);
    item->AdvancedDrawItem(canvas, r, state, item->IsTopLevel());
  }
  return true;
}

char UpperCase(char c) {
  auto code = static_cast<UINT_PTR>(static_cast<unsigned char>(c));
  code = reinterpret_cast<UINT_PTR>(CharUpperA(reinterpret_cast<LPSTR>(code)));
  return static_cast<char>(code);
}

// The positions of the menu's enabled items of ours whose mnemonic is key, and the
// position of the selected item (or -1).
struct KeyMatches {
  std::vector<int> positions;
  int selected = -1;
};

KeyMatches FindKey(HMENU menu, char key) {
  KeyMatches found;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_STATE;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    if (info.fState & MFS_HILITE) found.selected = i;
    const auto* item = reinterpret_cast<const TMenuItem*>(info.dwItemData);
    if (!IsLiveMenuItem(item) || item->IsLine() || (info.fState & MFS_DISABLED)) continue;
    const char mnemonic = CaptionMnemonic(item->Caption);
    if (mnemonic && UpperCase(mnemonic) == UpperCase(key)) found.positions.push_back(i);
  }
  return found;
}

bool MenuChar(HWND window, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const auto menu = reinterpret_cast<HMENU>(lParam);
  const KeyMatches found = FindKey(menu, static_cast<char>(LOWORD(wParam)));
  if (found.positions.empty()) return false;
  if (found.positions.size() == 1) {
    result = MAKELRESULT(found.positions.front(), MNC_EXECUTE);
    return true;
  }
  int next = found.positions.front();  // wraps round to the first
  for (int position : found.positions)
    if (position > found.selected) {
      next = position;
      break;
    }
  // Wine ignores MNC_SELECT; selecting the item here as well makes the answer hold there.
  HiliteMenuItem(window, menu, static_cast<UINT>(next), MF_BYPOSITION | MF_HILITE);
  result = MAKELRESULT(next, MNC_SELECT);
  return true;
}

}  // namespace

bool HandleMenuOwnerDraw(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         LRESULT& result) {
  bool handled = false;
  switch (message) {
    case WM_MEASUREITEM:
      handled = Measure(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      break;
    case WM_DRAWITEM:
      handled = Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      break;
    case WM_MENUCHAR:
      return MenuChar(window, wParam, lParam, result);
  }
  if (handled) result = TRUE;
  return handled;
}
