// MenuDemo: a window with a menu bar and popup menus of themed items, and a right-to-left
// popup in the classic style.   Right click: the themed popup at the pointer; F3: the same
// at a fixed place; F2: the right-to-left popup at a fixed place.

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "classlib/Bitmap.h"
#include "classlib/Canvas.h"
#include "classlib/GdiObjects.h"
#include "classlib/ImageList.h"
#include "classlib/MenuWindow.h"
#include "classlib/Menus.h"
#include "classlib/WindowDCs.h"
#include "menus/FreeRecordList.h"
#include "menus/GlobalImages.h"
#include "menus/GlyphRegistry.h"
#include "menus/XPMenu.h"
#include "menus/XPMenuItem.h"
#include "runtime/ModuleRunner.h"

namespace {

constexpr int kTextLeft = 31;  // just past the gutter and the check box
constexpr std::int32_t kPickedOutTag = 7;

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
  TBitmap normal[4], selected[4];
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

struct Demo {
  TMainMenu bar;
  TPopupMenu themedPopup;
  TPopupMenu classicPopup;
  TImageList classicImages;
};

void BuildMenus(Demo& demo, HWND window) {
  const std::int32_t page = RegisterShape(RGB(250, 250, 250), RGB(255, 255, 220), 0);
  const std::int32_t disc = RegisterShape(RGB(60, 110, 200), RGB(90, 150, 240), 1);
  const std::int32_t folder = RegisterShape(RGB(240, 200, 80), RGB(250, 220, 120), 2);
  const std::int32_t mark = RegisterShape(RGB(60, 170, 90), RGB(90, 200, 120), 3);

  demo.bar.OwnerDraw = true;
  TMenuItem& file = AddItem(demo.bar.Items(), {"&File"});
  AddItem(file, {"&New", page, scCtrl | 'N'});
  AddItem(file, {"&Open...", folder, scCtrl | 'O'});
  AddItem(file, {"&Save", disc, scCtrl | 'S'});
  AddItem(file, {"Save &as...", -1, scCtrl | scShift | 'S'});
  AddItem(file, {"-"});
  AddItem(file, {"Print pre&view", page, 0, false, false});
  AddItem(file, {"-"});
  AddItem(file, {"E&xit", -1, scAlt | VK_F4}).OnClick = [window](TMenuItem&) {
    DestroyWindow(window);
  };

  TMenuItem& view = AddItem(demo.bar.Items(), {"&View"});
  AddItem(view, {"&Toolbar", -1, 0, true});
  AddItem(view, {"&Marked", mark, 0, true});
  AddItem(view, {"&Grid", -1, scCtrl | 'G'});
  AddItem(view, {"-"});
  AddItem(view, {"Picked-out item", disc, VK_F9, false, true, kPickedOutTag});
  AddItem(view, {"Disabled item", -1, 0, false, false});

  TMenuItem& help = AddItem(demo.bar.Items(), {"&Help"});
  AddItem(help, {"&About", page});

  demo.themedPopup.OwnerDraw = true;
  AddItem(demo.themedPopup.Items(), {"Cu&t", mark, scCtrl | 'X'});
  AddItem(demo.themedPopup.Items(), {"&Copy", page, scCtrl | 'C'});
  AddItem(demo.themedPopup.Items(), {"&Paste", folder, scCtrl | 'V', false, false});
  AddItem(demo.themedPopup.Items(), {"-"});
  AddItem(demo.themedPopup.Items(), {"&Word wrap", -1, 0, true});

  // The classic style draws from an ordinary image list.
  demo.classicImages.SetHandle(
      ImageListHandle(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4)));
  for (int shape = 0; shape < 4; ++shape) {
    TBitmap picture;
    PaintShape(picture, 16, shape == 1 ? RGB(60, 110, 200) : RGB(240, 200, 80), RGB(40, 40, 40),
               shape);
    demo.classicImages.AddMasked(picture, kKey);
  }
  TPopupMenu& rtl = demo.classicPopup;
  rtl.RightToLeft = true;
  rtl.Images = &demo.classicImages;
  AddItem(rtl.Items(), {"Open", 2, scCtrl | 'O'});
  AddItem(rtl.Items(), {"Save", 1, scCtrl | 'S'});
  AddItem(rtl.Items(), {"Checked, no picture", -1, 0, true});
  AddItem(rtl.Items(), {"Checked with picture", 3, 0, true});
  AddItem(rtl.Items(), {"-"});
  AddItem(rtl.Items(), {"Disabled", 0, 0, false, false});

  // The theme picks out the tagged item in warm colours and records where it is.
  XPMenuTheme->HighlightTag = kPickedOutTag;
  XPMenuTheme->HighlightActive = true;
}

Demo* g_demo = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleMenuMessage(window, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_COMMAND:
      if (g_demo && HIWORD(wParam) == 0) {
        const UINT command = LOWORD(wParam);
        if (g_demo->bar.DispatchCommand(command)) return 0;
      }
      break;
    case WM_CONTEXTMENU:
      if (g_demo) g_demo->themedPopup.Popup(window, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_KEYDOWN:
      if (g_demo && (wParam == VK_F2 || wParam == VK_F3)) {
        POINT at = {wParam == VK_F2 ? 420 : 120, 60};
        ClientToScreen(window, &at);
        (wParam == VK_F2 ? g_demo->classicPopup : g_demo->themedPopup).Popup(window, at.x, at.y);
        return 0;
      }
      break;
    case WM_PAINT: {
      const PaintDC paint(window);
      RECT client;
      GetClientRect(window, &client);
      client.top = client.bottom - 40;
      SetBkMode(paint.Get(), TRANSPARENT);
      DrawTextA(paint.Get(), "Right click or F3: themed popup.   F2: right-to-left popup.", -1,
                &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return 0;
    }
    case WM_DESTROY:
      // The window would destroy the menu bar's HMENU, which the TMainMenu owns.
      SetMenu(window, nullptr);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The demo's main procedure, between the modules' start-up and shutdown.
void RunDemo() {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = "BramblesetMenuDemo";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "BramblesetMenuDemo", "Menu demo", WS_OVERLAPPEDWINDOW, 40,
                                40, 640, 420, nullptr, nullptr, instance, nullptr);
  Demo demo;
  BuildMenus(demo, window);
  g_demo = &demo;
  SetMenu(window, demo.bar.Handle());
  ShowWindow(window, SW_SHOWDEFAULT);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  g_demo = nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The glyph lists and the theme, in the tool's order.
  static const ModuleEntry modules[] = {kFreeRecordListModule, kGlobalImagesModule,
                                        kXPMenuModule};
  return RunModules(modules, RunDemo);
}
