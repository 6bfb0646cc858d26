// The class library's menus: items into HMENUs, their text drawing, and the window side
// (HandleMenuMessage). The caption mnemonics of owner-drawn items are tested as Windows
// asks for them: it matches no mnemonic of an owner-drawn item itself but sends
// WM_MENUCHAR ("Owner-Drawn Menus and the WM_MENUCHAR Message" in "Using Menus",
// https://learn.microsoft.com/windows/win32/menurc/using-menus), which Wine sends only for
// keys that no item's string has (menu_keys_test.sh shows what Wine does).
#include "classlib/Menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "classlib/Bitmap.h"
#include "classlib/Canvas.h"
#include "classlib/ImageList.h"
#include "classlib/MenuWindow.h"
#include "classlib/Patterns.h"
#include "tests/classlib/Surface.h"

namespace {

constexpr COLORREF kBackground = RGB(1, 2, 3);
constexpr COLORREF kText = RGB(0, 0, 254);

TEST(ShortCutToText, NamesModifiersInOrderThenTheKey) {
  const struct {
    TShortCut shortCut;
    const char* text;
  } cases[] = {
      {scCtrl | 'S', "Ctrl+S"},
      {scShift | scCtrl | VK_F5, "Shift+Ctrl+F5"},
      {scAlt | VK_DELETE, "Alt+Del"},
      {VK_NEXT, "PgDn"},
      {'7', "7"},
      {VK_F12, "F12"},
      {0, ""},
      {scCtrl, ""},          // modifiers without a key
      {scCtrl | 0xFF, ""},   // a key without a name
  };
  for (const auto& c : cases) EXPECT_EQ(ShortCutToText(c.shortCut), c.text) << c.shortCut;
}

TEST(AllocPatternBitmap, IsOneSharedCheckerboardOfTheTwoColours) {
  const TBitmap& pattern = AllocPatternBitmap(clBtnFace, clBtnHighlight);
  EXPECT_EQ(&pattern, &AllocPatternBitmap(clBtnFace, clBtnHighlight));
  EXPECT_NE(&pattern, &AllocPatternBitmap(clBlack, clWhite));

  DibSurface surface(20, 20, kBackground);
  {
    TCanvas canvas(surface.dc());
    canvas.Brush().SetBitmap(&AllocPatternBitmap(RGB(10, 20, 30), RGB(200, 100, 50)));
    canvas.FillRect({0, 0, 20, 10});
    canvas.Brush().SetColor(RGB(7, 7, 7));  // a colour drops the pattern
    canvas.FillRect({0, 10, 20, 20});
  }
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(surface.Pixel(x, y), (x + y) % 2 ? RGB(200, 100, 50) : RGB(10, 20, 30));
  EXPECT_EQ(surface.Pixel(5, 15), RGB(7, 7, 7));
}

struct Tree {
  TPopupMenu menu;
  TImageList menuImages, subImages;
  TMenuItem* top = nullptr;
  TMenuItem* child = nullptr;
  TMenuItem* grandChild = nullptr;

  Tree() {
    top = &menu.Items().Add(std::make_unique<TMenuItem>());
    child = &top->Add(std::make_unique<TMenuItem>());
    grandChild = &child->Add(std::make_unique<TMenuItem>());
  }
};

TEST(TMenuItem, FindsItsMenuAndTheNearestImageList) {
  Tree t;
  EXPECT_EQ(t.grandChild->GetParentMenu(), &t.menu);
  EXPECT_EQ(t.grandChild->GetImageList(), nullptr);
  t.menu.Images = &t.menuImages;
  EXPECT_EQ(t.grandChild->GetImageList(), &t.menuImages);
  EXPECT_EQ(t.top->GetImageList(), &t.menuImages);
  t.top->SubMenuImages = &t.subImages;
  EXPECT_EQ(t.grandChild->GetImageList(), &t.subImages) << "a parent item's list first";
  EXPECT_EQ(t.child->GetImageList(), &t.subImages);
  EXPECT_EQ(t.top->GetImageList(), &t.menuImages) << "its own SubMenuImages are its children's";

  TMenuItem loose;
  EXPECT_EQ(loose.GetParentMenu(), nullptr);
  EXPECT_EQ(loose.GetImageList(), nullptr);
}

MENUITEMINFOA InfoOf(HMENU menu, UINT position) {
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_ID;
  GetMenuItemInfoA(menu, position, TRUE, &info);
  return info;
}

UINT TypeOf(HMENU menu, UINT position) { return InfoOf(menu, position).fType; }

TEST(TMenu, ItemsAreOwnerDrawnWhenTheMenuSaysSoOrAnImageListReachesThem) {
  const struct {
    const char* name;
    bool ownerDraw, menuImages, subImages;
    bool topOwnerDrawn, childOwnerDrawn;
  } cases[] = {
      {"plain", false, false, false, false, false},
      {"OwnerDraw", true, false, false, true, true},
      {"menu's image list", false, true, false, true, true},
      {"sub-menu image list", false, false, true, false, true},
  };
  for (const auto& c : cases) {
    Tree t;
    t.top->Caption = "Top";
    t.child->Caption = "-";
    t.menu.OwnerDraw = c.ownerDraw;
    if (c.menuImages) t.menu.Images = &t.menuImages;
    if (c.subImages) t.top->SubMenuImages = &t.subImages;
    HMENU menu = t.menu.Handle();
    HMENU sub = GetSubMenu(menu, 0);
    ASSERT_NE(sub, nullptr) << c.name;
    EXPECT_EQ((TypeOf(menu, 0) & MFT_OWNERDRAW) != 0, c.topOwnerDrawn) << c.name;
    EXPECT_EQ((TypeOf(sub, 0) & MFT_OWNERDRAW) != 0, c.childOwnerDrawn) << c.name;
    // A "-" is a separator for the system, owner-drawn or not: never selected, no command.
    EXPECT_NE(TypeOf(sub, 0) & MFT_SEPARATOR, 0u) << c.name;
    EXPECT_EQ(InfoOf(sub, 0).wID, 0u) << c.name;
    EXPECT_EQ(t.child->Command(), 0u) << c.name;
  }
}

// Owner-drawn ones too, with the mnemonic's "&": screen readers take the access key from it.
TEST(TMenu, ItemsKeepTheirCaptionAsTheirString) {
  const struct {
    const char* caption;
    TShortCut shortCut;
    bool ownerDraw;
    const char* expected;
  } cases[] = {
      {"&Open...", scCtrl | 'O', true, "&Open...\tCtrl+O"},
      {"R&&D &notes", 0, true, "R&&D &notes"},
      {"Plain", 0, true, "Plain"},
      {"&Open...", scCtrl | 'O', false, "&Open...\tCtrl+O"},
      {"-", 0, true, ""},
  };
  for (const auto& c : cases) {
    TPopupMenu menu;
    menu.OwnerDraw = c.ownerDraw;
    TMenuItem& item = menu.Items().Add(std::make_unique<TMenuItem>());
    item.Caption = c.caption;
    item.ShortCut = c.shortCut;
    char text[64] = "unread";
    const int length = GetMenuStringA(menu.Handle(), 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected))) << c.caption;
    EXPECT_STREQ(length > 0 ? text : "", c.expected) << c.caption;
    EXPECT_EQ((TypeOf(menu.Handle(), 0) & MFT_OWNERDRAW) != 0, c.ownerDraw) << c.caption;
  }
}

TEST(TMenu, CarriesStateAndDispatchesCommandsToItems) {
  Tree t;
  t.top->Checked = true;
  t.child->Enabled = false;
  int clicks = 0;
  t.grandChild->OnClick = [&](TMenuItem& sender) { clicks += &sender == t.grandChild; };
  HMENU menu = t.menu.Handle();
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED));
  EXPECT_NE(GetMenuState(GetSubMenu(menu, 0), 0, MF_BYPOSITION) & MF_GRAYED, 0u);
  EXPECT_TRUE(t.menu.DispatchCommand(t.grandChild->Command()));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(t.menu.DispatchCommand(0));
  TMenuItem other;
  EXPECT_FALSE(t.menu.DispatchCommand(other.Command()));
}

class DoDrawTextTest : public ::testing::Test {
protected:
  void Draw(TMenuItem& item, const std::string& text, RECT& r, bool selected, UINT flags) {
    TCanvas canvas(surface.dc());
    canvas.Brush().SetColor(RGB(50, 60, 70));
    canvas.Font().SetColor(kText);
    item.DoDrawText(canvas, text, r, selected, flags);
  }
  // Leftmost and rightmost columns holding colour, or {-1, -1}.
  std::pair<int, int> Columns(COLORREF colour) const {
    std::pair<int, int> span = {-1, -1};
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 30; ++y)
        if (surface.Pixel(x, y) == colour) {
          if (span.first < 0) span.first = x;
          span.second = x;
        }
    return span;
  }

  DibSurface surface{200, 30, kBackground};
};

TEST_F(DoDrawTextTest, MeasuresWithoutDrawingAndNeverMeasuresALine) {
  TMenuItem item;
  const struct {
    const char* text;
    bool hasSize;
  } cases[] = {{"Open", true}, {"", true}, {"&", true}};
  for (const auto& c : cases) {
    RECT r = {5, 5, 5, 5};
    Draw(item, c.text, r, false, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_GT(r.right - r.left, 0) << c.text;
    EXPECT_GT(r.bottom - r.top, 0) << c.text;
  }
  RECT line = {5, 5, 6, 6};
  Draw(item, "-", line, false, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(line.right, 6);
  EXPECT_EQ(line.bottom, 6);
  EXPECT_EQ(Columns(kText).first, -1) << "measuring draws nothing";
  EXPECT_EQ(surface.Pixel(10, 5), kBackground);
}

TEST_F(DoDrawTextTest, DrawsALineAsAnEtchedEdgeFourPixelsDown) {
  TMenuItem item;
  RECT r = {10, 2, 150, 11};
  Draw(item, "-", r, false, DT_SINGLELINE);
  EXPECT_EQ(surface.Pixel(50, 6), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(surface.Pixel(50, 7), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(surface.Pixel(50, 5), kBackground);
}

TEST_F(DoDrawTextTest, TextIsClearBackedEngravedWhenDisabledAndRightAlignedRightToLeft) {
  TPopupMenu menu;
  TMenuItem& item = menu.Items().Add(std::make_unique<TMenuItem>());
  RECT r = {10, 0, 190, 30};
  Draw(item, "Open", r, false, DT_SINGLELINE | DT_VCENTER);
  auto text = Columns(kText);
  EXPECT_GE(text.first, 10);
  EXPECT_LT(text.second, 100);
  EXPECT_EQ(surface.Pixel(12, 1), kBackground) << "no brush behind the text";

  surface.Fill(kBackground);
  menu.RightToLeft = true;
  Draw(item, "Open", r, false, DT_SINGLELINE | DT_VCENTER);
  text = Columns(kText);
  EXPECT_GT(text.first, 100);
  EXPECT_LT(text.second, 190);

  surface.Fill(kBackground);
  menu.RightToLeft = false;
  item.Enabled = false;
  Draw(item, "Open", r, false, DT_SINGLELINE | DT_VCENTER);
  EXPECT_EQ(Columns(kText).first, -1);
  const auto shadow = Columns(GetSysColor(COLOR_BTNSHADOW));
  const auto light = Columns(GetSysColor(COLOR_BTNHIGHLIGHT));
  ASSERT_GE(shadow.first, 0);
  EXPECT_EQ(light.second, shadow.second + 1) << "the light copy one pixel to the right";

  surface.Fill(kBackground);
  Draw(item, "Open", r, true, DT_SINGLELINE | DT_VCENTER);
  EXPECT_GE(Columns(GetSysColor(COLOR_BTNSHADOW)).first, 0);
  EXPECT_EQ(Columns(GetSysColor(COLOR_BTNHIGHLIGHT)).first, -1) << "selected: no light copy";
}

// A Unicode window of its own class: WM_MENUCHAR gives it UTF-16 characters.
class UnicodeWindow {
public:
  UnicodeWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, kClass, kClass, WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
  }
  ~UnicodeWindow() {
    DestroyWindow(window_);
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
  }
  HWND get() const { return window_; }

private:
  static constexpr const wchar_t* kClass = L"MenusTestUnicode";
  HWND window_;
};

// Windows' answer, asked of the handler itself (see the opening comment).
TEST(HandleMenuMessage, AnswersCaptionMnemonicsOfEnabledItemsFromTheSelectionOn) {
  const UnicodeWindow unicode;
  ASSERT_TRUE(IsWindowUnicode(unicode.get()));
  TPopupMenu menu;
  menu.OwnerDraw = true;
  for (const char* caption :
       {"&Copy", "&Paste", "&Print", "&Discard", "&Duplicate", "R&&D &notes", "-", "Plain"})
    menu.Items().Add(std::make_unique<TMenuItem>()).Caption = caption;
  menu.Items().Items(3).Enabled = false;
  const HMENU handle = menu.Handle();
  const struct {
    const char* name;
    WORD key;
    int selected;  // the item shown selected, or -1
    bool handled;
    WORD answer, position;
    bool unicodeWindow = false;
  } cases[] = {
      {"one match runs it", 'c', -1, true, MNC_EXECUTE, 0},
      {"in either case", 'C', -1, true, MNC_EXECUTE, 0},
      {"several: the first when none is selected", 'p', -1, true, MNC_SELECT, 1},
      {"several: the next after the selection", 'p', 1, true, MNC_SELECT, 2},
      {"several: round to the first", 'p', 2, true, MNC_SELECT, 1},
      {"the disabled match left out", 'd', -1, true, MNC_EXECUTE, 4},
      {"the mnemonic after a literal &&", 'n', -1, true, MNC_EXECUTE, 5},
      {"\"&&\" is no mnemonic", '&', -1, false, 0, 0},
      {"a letter that is no mnemonic", 'r', -1, false, 0, 0},
      {"a Unicode window's letter", L'c', -1, true, MNC_EXECUTE, 0, true},
      {"a Unicode character whose low byte is a mnemonic", 0x0143, -1, false, 0, 0, true},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < menu.Items().Count(); ++i) {
      MENUITEMINFOA info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_STATE;
      info.fState = (i == c.selected ? MFS_HILITE : 0) | (i == 3 ? MFS_GRAYED : 0);
      SetMenuItemInfoA(handle, static_cast<UINT>(i), TRUE, &info);
    }
    LRESULT result = 0;
    EXPECT_EQ(HandleMenuMessage(c.unicodeWindow ? unicode.get() : nullptr, WM_MENUCHAR,
                                MAKEWPARAM(c.key, MF_POPUP), reinterpret_cast<LPARAM>(handle),
                                result),
              c.handled) << c.name;
    if (c.handled) {
      EXPECT_EQ(HIWORD(result), c.answer) << c.name;
      EXPECT_EQ(LOWORD(result), c.position) << c.name;
    }
  }
}

// Records what the window side hands to AdvancedDrawItem.
class TRecordingItem : public TMenuItem {
public:
  void AdvancedDrawItem(TCanvas&, RECT rect, TOwnerDrawState state, bool topLevel) override {
    ++calls;
    seenRect = rect;
    seenState = state;
    seenTopLevel = topLevel;
  }
  int calls = 0;
  RECT seenRect = {};
  TOwnerDrawState seenState = 0;
  bool seenTopLevel = false;
};

TEST(HandleMenuMessage, AnswersOnlyForItsOwnItemsAndPassesStateAndMenuBarFlag) {
  TMainMenu bar;
  auto& top = static_cast<TRecordingItem&>(bar.Items().Add(std::make_unique<TRecordingItem>()));
  auto& child = static_cast<TRecordingItem&>(top.Add(std::make_unique<TRecordingItem>()));
  top.Caption = "File";
  child.Caption = "Open";

  DibSurface surface(100, 40, kBackground);
  DRAWITEMSTRUCT draw = {};
  draw.CtlType = ODT_MENU;
  draw.itemState = ODS_SELECTED | ODS_CHECKED | ODS_NOACCEL;
  draw.hDC = surface.dc();
  draw.rcItem = {3, 4, 90, 26};
  draw.itemData = reinterpret_cast<ULONG_PTR>(&child);
  LRESULT result = 0;
  ASSERT_TRUE(HandleMenuMessage(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), result));
  EXPECT_EQ(result, TRUE);
  EXPECT_EQ(child.calls, 1);
  EXPECT_EQ(child.seenState, odSelected | odChecked | odNoAccel);
  EXPECT_EQ(child.seenRect.left, 3);
  EXPECT_EQ(child.seenRect.bottom, 26);
  EXPECT_FALSE(child.seenTopLevel);
  draw.itemData = reinterpret_cast<ULONG_PTR>(&top);
  ASSERT_TRUE(HandleMenuMessage(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), result));
  EXPECT_TRUE(top.seenTopLevel);

  int foreign = 0;
  draw.itemData = reinterpret_cast<ULONG_PTR>(&foreign);
  EXPECT_FALSE(HandleMenuMessage(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), result));
  draw.itemData = reinterpret_cast<ULONG_PTR>(&child);
  draw.CtlType = ODT_BUTTON;
  EXPECT_FALSE(HandleMenuMessage(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), result));
  EXPECT_EQ(child.calls, 1);

  // Menu-bar items are measured flat; drop-down items tall enough for a 20-pixel box.
  for (TRecordingItem* item : {&top, &child}) {
    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;
    measure.itemData = reinterpret_cast<ULONG_PTR>(item);
    ASSERT_TRUE(HandleMenuMessage(nullptr, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), result));
    EXPECT_GT(measure.itemWidth, 0u);
    if (item == &child) {
      EXPECT_GE(measure.itemHeight, 22u);
    }
  }
}

TEST(HandleMenuMessage, MeasuresAndPaintsWithOneMenuFontMadeAgainAfterASettingChange) {
  TPopupMenu menu;
  menu.OwnerDraw = true;
  TMenuItem& plain = menu.Items().Add(std::make_unique<TMenuItem>());
  plain.Caption = "Open the file";
  TMenuItem& bold = menu.Items().Add(std::make_unique<TMenuItem>());
  bold.Caption = "Open the file";
  bold.Default = true;
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));

  LRESULT result = 0;
  const auto measuredWidth = [&](TMenuItem& item) {
    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;
    measure.itemData = reinterpret_cast<ULONG_PTR>(&item);
    EXPECT_TRUE(HandleMenuMessage(nullptr, WM_MEASUREITEM, 0,
                                  reinterpret_cast<LPARAM>(&measure), result));
    return static_cast<int>(measure.itemWidth);
  };
  // What a font made afresh from the settings measures: the look must not change.
  const auto freshWidth = [&](TMenuItem& item) {
    int width = 0, height = 0;
    DibSurface surface(4, 4, kBackground);
    TCanvas canvas(surface.dc());
    canvas.Font().Assign(metrics.lfMenuFont);
    item.MeasureItem(canvas, width, height);
    return width;
  };
  DibSurface surface(200, 30, kBackground);
  DRAWITEMSTRUCT draw = {};
  draw.CtlType = ODT_MENU;
  draw.hDC = surface.dc();
  draw.rcItem = {0, 0, 200, 30};
  const int plainWidth = freshWidth(plain), boldWidth = freshWidth(bold);
  ASSERT_GT(boldWidth, plainWidth);
  HandleMenuMessage(nullptr, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0, result);

  GdiCreations created;
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(measuredWidth(plain), plainWidth);
    EXPECT_EQ(measuredWidth(bold), boldWidth);
    for (TMenuItem* item : {&plain, &bold}) {
      draw.itemData = reinterpret_cast<ULONG_PTR>(item);
      EXPECT_TRUE(HandleMenuMessage(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw),
                                    result));
    }
  }
  EXPECT_EQ(created.CountOfType(OBJ_FONT), 2) << "the font and its bold form, once each";
  EXPECT_FALSE(HandleMenuMessage(nullptr, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0, result))
      << "the window sees the change too";
  EXPECT_EQ(measuredWidth(plain), plainWidth);
  EXPECT_EQ(created.CountOfType(OBJ_FONT), 3) << "read again after the settings changed";
}

}  // namespace
