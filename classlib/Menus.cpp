#include "classlib/Menus.h"

#include <algorithm>
#include <unordered_set>

#include "classlib/Bitmap.h"
#include "classlib/Canvas.h"
#include "classlib/GdiObjects.h"
#include "classlib/ImageList.h"

namespace {

constexpr int kObmCheck = 32760;  // OBM_CHECK
constexpr int kSeparatorHeight = 9;
constexpr int kShortCutGap = 24;  // between caption and short-cut text

std::unordered_set<const void*>& LiveItems() {
  static std::unordered_set<const void*> items;
  return items;
}

// WM_COMMAND carries 16 bits; 0 means none.
UINT NextCommand() {
  static UINT next = 0;
  next = next % 0x7FFF + 1;
  return next;
}

TMenuItem* FindIn(TMenuItem& parent, UINT command) {
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem& item = parent.Items(i);
    if (item.Command() == command) return &item;
    if (TMenuItem* found = FindIn(item, command)) return found;
  }
  return nullptr;
}

TMenuItem* FindShortCut(TMenuItem& parent, TShortCut shortCut) {
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem& item = parent.Items(i);
    if (!item.Enabled || !item.Visible || item.IsLine()) continue;
    if (item.ShortCut == shortCut) return &item;
    if (TMenuItem* found = FindShortCut(item, shortCut)) return found;
  }
  return nullptr;
}

}  // namespace

std::string StripHotkey(const std::string& caption) {
  std::string text;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text;
}

char CaptionMnemonic(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i)
    if (caption[i] == '&') {
      if (caption[i + 1] != '&') return caption[i + 1];
      ++i;
    }
  return 0;
}

bool IsLiveMenuItem(const void* item) { return item && LiveItems().contains(item); }

TMenuItem::TMenuItem() : command_(NextCommand()) { LiveItems().insert(this); }

TMenuItem::~TMenuItem() { LiveItems().erase(this); }

TMenuItem& TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
  item->parent_ = this;
  items_.push_back(std::move(item));
  return *items_.back();
}

void TMenuItem::Click() {
  if (AutoCheck) Checked = !Checked;
  if (OnClick) OnClick(*this);
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* item = this;
  while (item->parent_) item = item->parent_;
  return item->menu_;
}

TCustomImageList* TMenuItem::GetImageList() const {
  for (const TMenuItem* item = parent_; item; item = item->parent_)
    if (item->SubMenuImages) return item->SubMenuImages;
  TMenu* menu = GetParentMenu();
  return menu ? menu->Images : nullptr;
}

bool TMenuItem::IsTopLevel() const {
  TMenu* menu = GetParentMenu();
  return menu && menu->IsMenuBar() && parent_ == &menu->Items();
}

void TMenuItem::MeasureItem(TCanvas& canvas, int& width, int& height) {
  const bool topLevel = IsTopLevel();
  if (IsLine() && !topLevel) {
    width = 10;
    height = kSeparatorHeight;
    return;
  }
  RECT text = {0, 0, 0, 0};
  DoDrawText(canvas, Caption, text, false, DT_SINGLELINE | DT_CALCRECT);
  if (topLevel) {
    width = text.right - text.left;
    height = text.bottom - text.top + 4;
    return;
  }
  const TCustomImageList* images = GetImageList();
  const int glyphWidth = images ? images->Width() : 16;
  const int glyphHeight = images ? images->Height() : 16;
  width = glyphWidth + 12 + (text.right - text.left);
  if (ShortCut) width += kShortCutGap + canvas.TextWidth(ShortCutToText(ShortCut));
  height = std::max({22, int(text.bottom - text.top) + 8, glyphHeight + 6});
}

void TMenuItem::AdvancedDrawItem(TCanvas& canvas, RECT rect, TOwnerDrawState state,
                                 bool topLevel) {
  const bool selected = state & odSelected;
  if (OnAdvancedDrawItem) {
    OnAdvancedDrawItem(*this, canvas, rect, state);
    return;
  }
  if (OnDrawItem) {
    OnDrawItem(*this, canvas, rect, selected);
    return;
  }
  if (selected) {
    canvas.Brush().SetColor(clHighlight);
    canvas.Font().SetColor(clHighlightText);
  }
  canvas.FillRect(rect);
  const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS |
                     ((state & odNoAccel) ? DT_HIDEPREFIX : 0);
  if (topLevel) {
    DoDrawText(canvas, Caption, rect, selected, flags | DT_CENTER);
    return;
  }
  if (IsLine()) {
    DoDrawText(canvas, Caption, rect, selected, flags);
    return;
  }
  const TCustomImageList* images = GetImageList();
  const int glyphWidth = images ? images->Width() : 16;
  const int glyphHeight = images ? images->Height() : 16;
  RECT glyph = {rect.left + 2, rect.top + (rect.bottom - rect.top - glyphHeight) / 2,
                rect.left + 2 + glyphWidth, 0};
  glyph.bottom = glyph.top + glyphHeight;
  if (images && ImageIndex >= 0 && ImageIndex < images->Count()) {
    images->Draw(canvas, glyph.left, glyph.top, ImageIndex, Enabled);
    if (Checked) canvas.DrawEdge({glyph.left - 1, glyph.top - 1, glyph.right + 1, glyph.bottom + 1},
                                 BDR_SUNKENOUTER, BF_RECT);
  } else if (Checked) {
    DrawMenuCheckMark(canvas, glyph);
  }
  RECT text = {glyph.right + 8, rect.top, rect.right - 8, rect.bottom};
  DoDrawText(canvas, Caption, text, selected, flags | DT_LEFT);
  if (ShortCut) {
    RECT keys = {glyph.right + 8, rect.top, rect.right - 10, rect.bottom};
    DoDrawText(canvas, ShortCutToText(ShortCut), keys, selected, flags | DT_RIGHT);
  }
}

void TMenuItem::DoDrawText(TCanvas& canvas, const std::string& text, RECT& rect, bool selected,
                           UINT flags) {
  const bool measure = flags & DT_CALCRECT;
  if (text == "-") {
    if (!measure) canvas.DrawEdge({rect.left, rect.top + 4, rect.right, rect.bottom}, EDGE_ETCHED,
                                  BF_TOP);
    return;
  }
  TMenu* menu = GetParentMenu();
  if (menu && menu->IsRightToLeft()) flags |= DT_RTLREADING | DT_RIGHT;
  // DrawText measures "" and "&" as no line at all; a menu line is never that low.
  std::string shown = text;
  if (measure && (text.empty() || text == "&")) shown += ' ';

  const TBrushStyle brushStyle = canvas.Brush().Style();
  const TColor fontColor = canvas.Font().Color();
  const bool bold = canvas.Font().Bold();
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  if (Default) canvas.Font().SetBold(true);
  if (!Enabled && !measure) {
    if (!selected) {
      RECT engraved = rect;
      OffsetRect(&engraved, 1, 1);
      canvas.Font().SetColor(clBtnHighlight);
      canvas.DrawText(shown, engraved, flags);
    }
    canvas.Font().SetColor(clBtnShadow);
  }
  canvas.DrawText(shown, rect, flags);
  canvas.Font().SetColor(fontColor);
  canvas.Font().SetBold(bold);
  canvas.Brush().SetStyle(brushStyle);
}

void DrawMenuCheckMark(TCanvas& canvas, const RECT& box) {
  TBitmap mark;
  mark.SetTransparent(true);
  mark.SetHandle(LoadSystemBitmap(kObmCheck));
  const int x = box.left + (box.right - box.left - mark.Width()) / 2 + 1;
  const int y = box.top + (box.bottom - box.top - mark.Height()) / 2 + 1;
  const TColor fontColor = canvas.Font().Color();
  canvas.Font().SetColor(clBtnText);
  canvas.Draw(x, y, mark);
  canvas.Font().SetColor(fontColor);
}

TMenu::TMenu(bool menuBar) : menuBar_(menuBar) { root_.menu_ = this; }

TMenu::~TMenu() = default;

HMENU TMenu::Handle() {
  if (!handle_) {
    MenuHandle menu(menuBar_ ? CreateMenu() : CreatePopupMenu());
    Build(root_, menu.get());
    handle_ = std::move(menu);
  }
  return handle_.get();
}

void TMenu::Rebuild() {
  handle_.reset();
  Handle();
}

void TMenu::Build(TMenuItem& parent, HMENU menu) {
  UINT position = 0;
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem& item = parent.Items(i);
    if (!item.Visible) continue;
    const bool ownerDraw = OwnerDraw || item.GetImageList();
    // Owner-drawn items keep their caption, "&" and all, as their string, as standard items
    // do: screen readers take the access key from it.
    std::string text = item.Caption;
    if (item.ShortCut) {
      text += '\t';
      text += ShortCutToText(item.ShortCut);
    }

    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_DATA;
    info.wID = item.Command();
    info.dwItemData = reinterpret_cast<ULONG_PTR>(&item);
    if (item.IsLine()) {
      // A separator for the system, so that neither the keyboard nor a click selects or
      // chooses it; owner-drawn, it still gets WM_MEASUREITEM and WM_DRAWITEM.
      info.fType = MFT_SEPARATOR | (ownerDraw ? MFT_OWNERDRAW : 0);
    } else {
      info.fType = static_cast<UINT>(ownerDraw ? MFT_OWNERDRAW : MFT_STRING | (RightToLeft ? MFT_RIGHTORDER : 0));
      info.fMask |= MIIM_STRING;
      info.dwTypeData = text.data();
    }
    info.fState = (item.Checked ? MFS_CHECKED : 0) | (item.Enabled ? 0 : MFS_GRAYED) |
                  (item.Default ? MFS_DEFAULT : 0);
    MenuHandle subMenu;
    if (item.Count() > 0) {
      subMenu.reset(CreatePopupMenu());
      Build(item, subMenu.get());
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = subMenu.get();
    }
    // The menu owns the sub-menu once it is in.
    if (InsertMenuItemA(menu, position, TRUE, &info)) {
      subMenu.release();
      ++position;
    }
  }
}

TMenuItem* TMenu::FindItem(UINT command) { return command ? FindIn(root_, command) : nullptr; }

bool TMenu::DispatchCommand(UINT command) {
  TMenuItem* item = FindItem(command);
  if (!item) return false;
  item->Click();
  return true;
}

bool TMenu::IsShortCut(TShortCut shortCut) {
  if ((shortCut & 0xFF) == 0) return false;
  TMenuItem* item = FindShortCut(root_, shortCut);
  if (!item) return false;
  item->Click();
  return true;
}

UINT TPopupMenu::Popup(HWND owner, int x, int y) {
  const UINT align = IsRightToLeft() ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(Handle(), align | TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr));
  DispatchCommand(command);
  return command;
}
