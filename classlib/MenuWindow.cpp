#include "classlib/MenuWindow.h"

#include <optional>
#include <vector>

#include "classlib/Canvas.h"
#include "classlib/GdiObjects.h"
#include "classlib/Menus.h"
#include "classlib/WindowDCs.h"

namespace {

// Made on first use; WM_SETTINGCHANGE drops it so that the next use reads the settings
// again. No canvas holds it across messages.
std::optional<TSharedFont>& MenuFont() {
  static std::optional<TSharedFont> font;
  return font;
}

void UseMenuFont(TCanvas& canvas) {
  std::optional<TSharedFont>& font = MenuFont();
  if (!font) {
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
    font.emplace(metrics.lfMenuFont);
  }
  canvas.Font().Share(*font);
}

bool Measure(MEASUREITEMSTRUCT& measure) {
  if (measure.CtlType != ODT_MENU) return false;
  auto* item = reinterpret_cast<TMenuItem*>(measure.itemData);
  if (!IsLiveMenuItem(item)) return false;
  int width = 0;
  int height = 0;
  {
    const ClientDC screen(nullptr);
    TCanvas canvas(screen.get());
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
  // moves. So paint past the item would stay on the next one: the theme's 24-pixel gutter
  // in a 22-pixel item or a separator. Clipped rather than measured taller: separators
  // stay thin, and the clip holds for a descendant's or a draw event's painting too. A clip
  // that could not be taken back would stay on the DC that every item of the menu shares.
  if (savedState.Saved()) IntersectClipRect(draw.hDC, r.left, r.top, r.right, r.bottom);
  {
    TCanvas canvas(draw.hDC);
    UseMenuFont(canvas);
    canvas.Brush().SetColor(clMenu);
    canvas.Font().SetColor((state & odSelected) ? clHighlightText : clMenuText);
    item->AdvancedDrawItem(canvas, r, state, item->IsTopLevel());
  }
  return true;
}

wchar_t UpperCase(wchar_t c) {
  auto code = static_cast<UINT_PTR>(c);
  code = reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(code)));
  return static_cast<wchar_t>(code);
}

wchar_t AnsiToWide(char c) {
  wchar_t wide = 0;
  return MultiByteToWideChar(CP_ACP, 0, &c, 1, &wide, 1) == 1 ? wide : 0;
}

// WM_MENUCHAR's character is a UTF-16 unit for a Unicode window, an ANSI one otherwise.
wchar_t MenuCharKey(HWND window, WPARAM wParam) {
  const WORD code = LOWORD(wParam);
  if (window && IsWindowUnicode(window)) return static_cast<wchar_t>(code);
  return code <= 0xFF ? AnsiToWide(static_cast<char>(code)) : 0;
}

// The item of ours at position of menu, or null; state receives the position's state
// whoever's item it is (0 when there is none).
TMenuItem* ItemAt(HMENU menu, int position, UINT& state) {
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA | MIIM_STATE;
  state = 0;
  if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) return nullptr;
  state = info.fState;
  auto* item = reinterpret_cast<TMenuItem*>(info.dwItemData);
  return IsLiveMenuItem(item) ? item : nullptr;
}

// The positions of the menu's enabled items of ours whose mnemonic is key, and the
// position of the selected item (or -1).
struct KeyMatches {
  std::vector<int> positions;
  int selected = -1;
};

KeyMatches FindKey(HMENU menu, wchar_t key) {
  KeyMatches found;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    UINT state = 0;
    const TMenuItem* item = ItemAt(menu, i, state);
    if (state & MFS_HILITE) found.selected = i;
    if (!item || item->IsLine() || (state & MFS_DISABLED)) continue;
    const char mnemonic = CaptionMnemonic(item->Caption);
    if (mnemonic && key && UpperCase(AnsiToWide(mnemonic)) == UpperCase(key))
      found.positions.push_back(i);
  }
  return found;
}

bool MenuChar(HWND window, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const KeyMatches found = FindKey(reinterpret_cast<HMENU>(lParam), MenuCharKey(window, wParam));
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
  // Windows selects it. Wine would ignore MNC_SELECT, but it never asks for these keys:
  // it matches the "&" in the items' strings itself.
  result = MAKELRESULT(next, MNC_SELECT);
  return true;
}

void ShowItemStates(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    UINT shown = 0;
    const TMenuItem* item = ItemAt(menu, i, shown);
    if (!item) continue;
    const UINT state = (shown & ~UINT(MFS_CHECKED | MFS_GRAYED | MFS_DEFAULT)) |
                       (item->Checked ? MFS_CHECKED : 0) | (item->Enabled ? 0 : MFS_GRAYED) |
                       (item->Default ? MFS_DEFAULT : 0);
    if (state == shown) continue;
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    info.fState = state;
    SetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
  }
}

}  // namespace

bool HandleMenuMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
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
    case WM_INITMENUPOPUP:
      ShowItemStates(reinterpret_cast<HMENU>(wParam));
      return false;
    case WM_SETTINGCHANGE:
      MenuFont().reset();
      return false;
  }
  if (handled) result = TRUE;
  return handled;
}
