// MenuDemo: a window with a menu bar and popup menus of themed items, and a right-to-left
// popup in the classic style.   Right click: the themed popup at the pointer; Shift+F10 or
// the Menu key: the same at the window's corner; F3: the same at a fixed place; F2: the
// right-to-left popup at a fixed place. The items' short-cuts work; a chosen item says so
// in the window's text line, and check items toggle.

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "classlib/Bitmap.h"
#include "classlib/Canvas.h"
#include "classlib/GdiObjects.h"
#include "classlib/ImageList.h"
#include "classlib/Menus.h"
#include "classlib/WindowDCs.h"
#include "forms/Forms.h"
#include "menus/GlobalImages.h"
#include "menus/GlyphRegistry.h"
#include "menus/XPMenu.h"
#include "menus/XPMenuItem.h"
#include "runtime/ModuleRunner.h"

namespace {

constexpr int kTextLeft = 31;  // just past the gutter and the check box
constexpr std::int32_t kPickedOutTag = 7;
constexpr const char* kHelpLine =
    "Right click, Shift+F10 or F3: themed popup.   F2: right-to-left popup.";

// The themed painting leaves caption and short-cut to the item class, as the product's
// Unicode item does; this one draws them in 8-bit text.
class TDemoMenuItem : public TXPMenuItem {
public:
  void AdvancedDrawItem(TCanvas& canvas, RECT rect, TOwnerDrawState state,
                        bool topLevel) override {
    TXPMenuItem::AdvancedDrawItem(canvas, rect, state, topLevel);
    if (!Themed(topLevel) || IsLine()) return;
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Font().SetColor(Enabled ? clMenuText : clGrayText);
    canvas.Font().SetBold(Default);
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS |
                       ((state & odNoAccel) ? DT_HIDEPREFIX : 0);
    RECT text = {rect.left + kTextLeft, rect.top, rect.right - 10, rect.bottom};
    canvas.DrawText(Caption, text, flags);
    if (DisplayShortCut) canvas.DrawText(ShortCutToText(DisplayShortCut), text, flags | DT_RIGHT);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Font().SetBold(false);
  }

  void MeasureItem(TCanvas& canvas, int& width, int& height) override {
    TXPMenuItem::MeasureItem(canvas, width, height);
    if (Themed(false) && !IsLine()) width += kTextLeft;
  }

private:
  bool Themed(bool topLevel) const {
    const TMenu* menu = GetParentMenu();
    const TCustomImageList* images = GetImageList();
    return menu && !menu->IsRightToLeft() && !topLevel && XPMenuTheme &&
           !(images && images->Tag() == 0);
  }
};

struct ItemLook {
  const char* caption;
  std::int32_t image = -1;
  TShortCut shortCut = 0;
  bool checked = false;
  bool enabled = true;
  std::int32_t tag = 0;
  bool autoCheck = false;  // toggles when chosen, as every item shown checked does
};

TMenuItem& AddItem(TMenuItem& parent, const ItemLook& look) {
  auto& item = static_cast<TDemoMenuItem&>(parent.Add(std::make_unique<TDemoMenuItem>()));
  item.Caption = look.caption;
  item.ImageIndex = look.image;
  item.ShortCut = look.shortCut;
  item.DisplayShortCut = look.shortCut;
  item.Checked = look.checked;
  item.Enabled = look.enabled;
  item.Tag = look.tag;
  return item;
}

// A glyph picture: a filled, outlined shape on the transparent colour.
constexpr COLORREF kKey = RGB(255, 0, 255);

void PaintShape(TBitmap& image, int size, COLORREF fill, COLORREF line, int shape) {
  image.SetSize(size, size);
  image.SetTransparent(true);
  TBitmapCanvas canvas(image);
  canvas.Brush().SetColor(kKey);
  canvas.FillRect({0, 0, size, size});
  const int m = size / 8;
  HDC dc = canvas.Handle();
  const BrushHandle brush = NewSolidBrush(fill);
  const PenHandle pen = NewSolidPen(line);
  const SelectGuard brushIn(dc, brush.get());
  const SelectGuard penIn(dc, pen.get());
  switch (shape) {
    case 0: Rectangle(dc, 2 * m, m, size - 2 * m, size - m); break;   // page
    case 1: Ellipse(dc, m, m, size - m, size - m); break;              // disc
    case 2: {                                                          // folder
      const POINT folder[] = {{m, 2 * m}, {3 * m, 2 * m}, {4 * m, 3 * m}, {size - m, 3 * m},
                              {size - m, size - 2 * m}, {m, size - 2 * m}};
      Polygon(dc, folder, 6);
      break;
    }
    default: {                                                         // diamond
      const POINT diamond[] = {{size / 2, m}, {size - m, size / 2}, {size / 2, size - m},
                               {m, size / 2}};
      Polygon(dc, diamond, 4);
    }
  }
}

std::int32_t RegisterShape(COLORREF fill, COLORREF selectedFill, int shape) {
  TBitmap normal[4];
  TBitmap selected[4];
  GlyphStateImages sizes[4];
  const int pixels[4] = {16, 24, 32, 48};
  for (int i = 0; i < 4; ++i) {
    PaintShape(normal[i], pixels[i], fill, RGB(40, 40, 40), shape);
    PaintShape(selected[i], pixels[i], selectedFill, RGB(0, 0, 0), shape);
    sizes[i].Normal = &normal[i];
    sizes[i].Selected = &selected[i];
  }
  return RegisterGlyph(sizes[0], sizes[1], sizes[2], sizes[3]);
}

class TDemoForm : public TForm {
public:
  TDemoForm() {
    BuildMenus();
    SetMenu(&bar_);
    PopupMenu = &themedPopup_;
  }
  ~TDemoForm() override { Destroy(); }

protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void BuildMenus();
  // What a chosen item does: check items toggle (AutoCheck); every item says in the
  // window's text line that it arrived.
  TMenuItem& Item(TMenuItem& parent, const ItemLook& look);
  void Paint();

  TMainMenu bar_;
  TPopupMenu themedPopup_;
  TPopupMenu classicPopup_;
  TImageList classicImages_;
  std::string chosen_;
};

TMenuItem& TDemoForm::Item(TMenuItem& parent, const ItemLook& look) {
  TMenuItem& item = AddItem(parent, look);
  if (look.caption[0] == '-') return item;
  item.AutoCheck = look.checked || look.autoCheck;
  item.OnClick = [this](TMenuItem& sender) {
    chosen_.assign(1, '"').append(StripHotkey(sender.Caption)).append("\" chosen");
    if (sender.AutoCheck) chosen_.append(sender.Checked ? ": on" : ": off");
    InvalidateRect(Handle(), nullptr, TRUE);
  };
  return item;
}

void TDemoForm::BuildMenus() {
  const std::int32_t page = RegisterShape(RGB(250, 250, 250), RGB(255, 255, 220), 0);
  const std::int32_t disc = RegisterShape(RGB(60, 110, 200), RGB(90, 150, 240), 1);
  const std::int32_t folder = RegisterShape(RGB(240, 200, 80), RGB(250, 220, 120), 2);
  const std::int32_t mark = RegisterShape(RGB(60, 170, 90), RGB(90, 200, 120), 3);

  bar_.OwnerDraw = true;
  TMenuItem& file = Item(bar_.Items(), {"&File"});
  Item(file, {"&New", page, scCtrl | 'N'});
  Item(file, {"&Open...", folder, scCtrl | 'O'});
  Item(file, {"&Save", disc, scCtrl | 'S'});
  Item(file, {"Save &as...", -1, scCtrl | scShift | 'S'});
  Item(file, {"-"});
  Item(file, {"Print pre&view", page, 0, false, false});
  Item(file, {"-"});
  Item(file, {"E&xit", -1, scAlt | VK_F4}).OnClick = [this](TMenuItem&) {
    DestroyWindow(Handle());
  };

  TMenuItem& view = Item(bar_.Items(), {"&View"});
  Item(view, {"&Toolbar", -1, 0, true});
  Item(view, {"&Marked", mark, 0, true});
  Item(view, {"&Grid", -1, scCtrl | 'G', false, true, 0, true});
  Item(view, {"-"});
  Item(view, {"Picked-out item", disc, VK_F9, false, true, kPickedOutTag});
  Item(view, {"Disabled item", -1, 0, false, false});

  TMenuItem& help = Item(bar_.Items(), {"&Help"});
  Item(help, {"&About", page});

  themedPopup_.OwnerDraw = true;
  Item(themedPopup_.Items(), {"Cu&t", mark, scCtrl | 'X'});
  Item(themedPopup_.Items(), {"&Copy", page, scCtrl | 'C'});
  Item(themedPopup_.Items(), {"&Paste", folder, scCtrl | 'V', false, false});
  Item(themedPopup_.Items(), {"-"});
  Item(themedPopup_.Items(), {"&Word wrap", -1, 0, true});

  // The classic style draws from an ordinary image list.
  classicImages_.SetHandle(
      ImageListHandle(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4)));
  for (int shape = 0; shape < 4; ++shape) {
    TBitmap picture;
    PaintShape(picture, 16, shape == 1 ? RGB(60, 110, 200) : RGB(240, 200, 80), RGB(40, 40, 40),
               shape);
    classicImages_.AddMasked(picture, kKey);
  }
  TPopupMenu& rtl = classicPopup_;
  rtl.RightToLeft = true;
  rtl.Images = &classicImages_;
  Item(rtl.Items(), {"Open", 2, scCtrl | 'O'});
  Item(rtl.Items(), {"Save", 1, scCtrl | 'S'});
  Item(rtl.Items(), {"Checked, no picture", -1, 0, true});
  Item(rtl.Items(), {"Checked with picture", 3, 0, true});
  Item(rtl.Items(), {"-"});
  Item(rtl.Items(), {"Disabled", 0, 0, false, false});

  // The theme picks out the tagged item in warm colours and records where it is.
  XPMenuTheme->HighlightTag = kPickedOutTag;
  XPMenuTheme->HighlightActive = true;
}

void TDemoForm::Paint() {
  const PaintDC paint(Handle());
  RECT line;
  GetClientRect(Handle(), &line);
  line.top = line.bottom - 40;
  SetBkMode(paint.get(), TRANSPARENT);
  DrawTextA(paint.get(), kHelpLine, -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  OffsetRect(&line, 0, -30);
  DrawTextA(paint.get(), chosen_.c_str(), -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT TDemoForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_F2 || wParam == VK_F3) {
        POINT at = {wParam == VK_F2 ? 420 : 120, 60};
        ClientToScreen(Handle(), &at);
        (wParam == VK_F2 ? classicPopup_ : themedPopup_).Popup(Handle(), at.x, at.y);
        return 0;
      }
      break;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
  }
  return TForm::WndProc(message, wParam, lParam);
}

// The demo's main procedure, between the modules' start-up and shutdown.
void RunDemo() {
  TDemoForm form;
  form.Create("Menu demo", {40, 40, 680, 460});
  ShowWindow(form.Handle(), SW_SHOWDEFAULT);
  UpdateWindow(form.Handle());
  RunMessageLoop();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The glyph lists and the theme, in the tool's order.
  static const ModuleEntry modules[] = {kGlobalImagesModule, kXPMenuModule};
  return RunModules(modules, RunDemo);
}
