#include "menus/XPMenuItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/Bitmap.h"
#include "classlib/Canvas.h"
#include "classlib/ImageList.h"
#include "classlib/Patterns.h"
#include "menus/GlobalImages.h"
#include "menus/GlyphRegistry.h"
#include "menus/XPMenu.h"
#include "menus/XPMenuItemTesting.h"
#include "tests/classlib/Surface.h"

namespace {

constexpr COLORREF kBackground = RGB(1, 2, 3);
constexpr COLORREF kBrush = RGB(9, 99, 199);  // the canvas's brush when an item is drawn
constexpr COLORREF kText = RGB(0, 0, 254);    // the canvas's font colour
constexpr COLORREF kPicture = RGB(20, 120, 220);
constexpr COLORREF kMenu = RGB(240, 240, 240);
constexpr COLORREF kDividerDark = RGB(227, 227, 227);
constexpr COLORREF kWhite = RGB(255, 255, 255);

COLORREF Sys(int index) { return GetSysColor(index); }

// A Windows newer than 4.0 or not; none of these paintings asks to hide the prefixes.
template <bool Modern>
TXPMenuSystem SystemOfItsAge() {
  return {Modern, true};
}
constexpr XPMenuItemCalls kModernSystem = {SystemOfItsAge<true>};
constexpr XPMenuItemCalls kOldSystem = {SystemOfItsAge<false>};

// Starts the glyph lists and the theme as the tool does, and stops them afterwards.
class MenuModules : public ::testing::Test {
protected:
  void SetUp() override {
    kGlobalImagesModule.initialize();
    kXPMenuModule.initialize();
  }
  void TearDown() override {
    if (XPMenuTheme) kXPMenuModule.finalize();
    kGlobalImagesModule.finalize();
  }
};

std::unique_ptr<TImageList> PictureList(int size, std::int32_t tag) {
  auto list = std::make_unique<TImageList>();
  list->SetHandle(ImageListHandle(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 4)));
  TBitmap picture;
  MakeSolidImage(picture, size, kPicture);
  list->Add(picture);
  list->SetTag(tag);
  return list;
}

// Draws item into rect of surface as the menu window does, with our own brush and font
// colours so that what the item fills and writes can be told apart.
void Paint(TMenuItem& item, DibSurface& surface, RECT rect, TOwnerDrawState state,
           bool topLevel = false) {
  TCanvas canvas(surface.dc());
  canvas.Brush().SetColor(kBrush);
  canvas.Font().SetColor(kText);
  item.AdvancedDrawItem(canvas, rect, state, topLevel);
}

// The columns in which pixels of colour lie within rows [top, bottom), or {-1, -1}.
std::pair<int, int> ColumnsOf(const DibSurface& surface, COLORREF colour, int left, int right,
                              int top, int bottom) {
  std::pair<int, int> span = {-1, -1};
  for (int x = left; x < right; ++x)
    for (int y = top; y < bottom; ++y)
      if (surface.Pixel(x, y) == colour) {
        if (span.first < 0) span.first = x;
        span.second = x;
      }
  return span;
}

enum class Painted { Standard, Themed, ThemedSeparator, Classic };

const char* Name(Painted painted) {
  switch (painted) {
    case Painted::Standard: return "standard";
    case Painted::Themed: return "themed";
    case Painted::ThemedSeparator: return "themed separator";
    case Painted::Classic: return "classic";
  }
  return "?";
}

enum class Owner { None, PopupLTR, PopupRTL, MainLTR, MainRTL };

struct BranchCase {
  const char* name;
  Owner owner;
  bool theme;
  bool separator;
  int imageListTag;  // -1: no image list
  bool topLevel;
  Painted expected;
  bool standardBrushIsBtnFace = false;
};

TEST_F(MenuModules, EachKindOfItemIsPaintedByItsBranchAndOnlyTheStandardOneFiresEvents) {
  const BranchCase cases[] = {
      {"no parent menu", Owner::None, true, false, -1, false, Painted::Classic},
      {"right-to-left popup", Owner::PopupRTL, true, false, -1, false, Painted::Classic},
      {"right-to-left separator", Owner::PopupRTL, true, true, -1, false, Painted::Classic},
      {"right-to-left menu-bar item", Owner::MainRTL, true, false, -1, true, Painted::Classic},
      {"left-to-right menu-bar item", Owner::MainLTR, true, false, -1, true, Painted::Standard,
       true},
      {"menu-bar item with a marked list", Owner::MainLTR, true, false, 1, true,
       Painted::Standard, true},
      {"no theme", Owner::PopupLTR, false, false, -1, false, Painted::Standard},
      {"no theme, separator", Owner::PopupLTR, false, true, -1, false, Painted::Standard},
      {"separator", Owner::PopupLTR, true, true, -1, false, Painted::ThemedSeparator},
      {"separator, list of tag 0", Owner::PopupLTR, true, true, 0, false,
       Painted::ThemedSeparator},
      {"image list of tag 0", Owner::PopupLTR, true, false, 0, false, Painted::Standard},
      {"image list of tag 1", Owner::PopupLTR, true, false, 1, false, Painted::Themed},
      {"no image list", Owner::PopupLTR, true, false, -1, false, Painted::Themed},
  };
  for (const BranchCase& c : cases) {
    if (!c.theme) kXPMenuModule.finalize();

    TPopupMenu popup;
    TMainMenu mainMenu;
    TMenu* menu = c.owner == Owner::PopupLTR || c.owner == Owner::PopupRTL ? static_cast<TMenu*>(&popup)
                  : c.owner == Owner::None                                ? nullptr
                                                                          : &mainMenu;
    std::unique_ptr<TImageList> images =
        c.imageListTag >= 0 ? PictureList(16, c.imageListTag) : nullptr;
    auto owned = std::make_unique<TXPMenuItem>();
    TXPMenuItem* item = owned.get();
    item->Caption = c.separator ? "-" : "Item";
    if (menu) {
      menu->RightToLeft = c.owner == Owner::PopupRTL || c.owner == Owner::MainRTL;
      menu->Images = images.get();
      menu->Items().Add(std::move(owned));
    }
    int events = 0;
    TColor brushAtEvent = 0;
    item->OnAdvancedDrawItem = [&](TMenuItem&, TCanvas& canvas, RECT, TOwnerDrawState) {
      ++events;
      brushAtEvent = canvas.Brush().Color();
    };
    item->OnDrawItem = [&](TMenuItem&, TCanvas&, RECT, bool) { ++events; };

    DibSurface surface(220, 40, kBackground);
    Paint(*item, surface, {10, 4, 200, 30}, 0, c.topLevel);

    Painted painted = Painted::Standard;
    if (events == 0) {
      if (surface.Pixel(10 + 22, 5) == kDividerDark && surface.Pixel(10 + 23, 5) == kWhite)
        painted = surface.Pixel(10 + 40, 17) == kDividerDark ? Painted::ThemedSeparator
                                                              : Painted::Themed;
      else if (surface.Pixel(10 + 22, 5) == kBrush)
        painted = Painted::Classic;
      else
        ADD_FAILURE() << c.name << ": no branch recognised";
    } else {
      EXPECT_EQ(events, 1) << c.name << ": only the advanced event fires when both are set";
      EXPECT_EQ(surface.Pixel(12, 10), kBackground) << c.name << ": the event replaces the painting";
    }
    EXPECT_STREQ(Name(painted), Name(c.expected)) << c.name;
    if (c.standardBrushIsBtnFace) {
      EXPECT_EQ(brushAtEvent, clBtnFace) << c.name;
    }
    if (!c.theme) kXPMenuModule.initialize();
  }
}

TEST_F(MenuModules, ThemedItemsTakeTheirPictureFromTheGlyphListsNeverFromTheMenusList) {
  constexpr COLORREF kGlyph = RGB(200, 30, 30);
  TBitmap glyphs[4];
  GlyphStateImages sizes[4];
  for (int i = 0; i < 4; ++i) {
    MakeSolidImage(glyphs[i], 16 + 8 * i + (i == 3 ? 8 : 0), kGlyph);
    sizes[i].Normal = &glyphs[i];
  }
  const std::int32_t glyph = RegisterGlyph(sizes[0], sizes[1], sizes[2], sizes[3]);

  TPopupMenu menu;
  std::unique_ptr<TImageList> images = PictureList(16, 1);
  menu.Images = images.get();
  auto& item = static_cast<TXPMenuItem&>(menu.Items().Add(std::make_unique<TXPMenuItem>()));
  item.Caption = "Open";
  const struct {
    std::int32_t imageIndex;
    COLORREF atGlyph;
  } cases[] = {{0, kMenu}, {glyph & 0xFFFF, kMenu}, {glyph, kGlyph}};
  for (const auto& c : cases) {
    const std::string where = "image index " + std::to_string(c.imageIndex);
    item.ImageIndex = c.imageIndex;
    DibSurface surface(220, 40, kBackground);
    Paint(item, surface, {10, 4, 200, 30}, 0);
    EXPECT_EQ(surface.Pixel(10 + 3 + 8, 4 + 3 + 8), c.atGlyph) << where;
    EXPECT_EQ(ColumnsOf(surface, kText, 0, 220, 0, 40).first, -1) << where << ": no caption painted";
  }
}

TEST_F(MenuModules, TheItemsTagPicksItOutInTheTheme) {
  TPopupMenu menu;
  auto& item = static_cast<TXPMenuItem&>(menu.Items().Add(std::make_unique<TXPMenuItem>()));
  item.Caption = "Tagged";
  item.Tag = 5;
  XPMenuTheme->HighlightTag = 5;
  DibSurface surface(220, 40, kBackground);
  const RECT rect = {10, 4, 200, 30};
  Paint(item, surface, rect, 0);
  // A memory DC belongs to no window: the rectangle stays in the canvas's coordinates.
  EXPECT_TRUE(EqualRect(&XPMenuTheme->HighlightRect, &rect));
}

// The classic layout of a right-to-left item in (20, 5, 180, 27), glyph box at its right.
class ClassicItem : public MenuModules {
protected:
  void SetUp() override {
    MenuModules::SetUp();
    menu.RightToLeft = true;
    menu.Images = images.get();
    item = static_cast<TXPMenuItem*>(&menu.Items().Add(std::make_unique<TXPMenuItem>()));
    item->Caption = "Save";
  }

  static constexpr RECT kRect = {20, 5, 180, 27};
  const ScopedSeamOverride<XPMenuItemCalls> modern_{XPMenuItemSeam(), kModernSystem};
  std::unique_ptr<TImageList> images = PictureList(16, 0);
  TPopupMenu menu;
  TXPMenuItem* item = nullptr;
  DibSurface surface{200, 40, kBackground};
};

TEST_F(ClassicItem, CheckedItemWithoutPictureShowsACheckerboardBoxWithTheMarkCentredAndSunk) {
  item->Checked = true;
  item->ImageIndex = -1;
  Paint(*item, surface, kRect, 0);

  // Box filled (162, 6)-(179, 23), mark centred in (162, 7, 178, 23), edge around
  // (161, 6, 179, 24).
  const COLORREF face = Sys(COLOR_BTNFACE), light = Sys(COLOR_BTNHIGHLIGHT);
  ASSERT_NE(face, light);
  for (const POINT p : {POINT{163, 8}, POINT{164, 8}, POINT{176, 21}, POINT{177, 21}})
    EXPECT_EQ(surface.Pixel(p.x, p.y), (p.x + p.y) % 2 ? light : face)
        << "checkerboard at (" << p.x << ", " << p.y << ")";

  BITMAP mark = {};
  HBITMAP check = LoadBitmapA(nullptr, reinterpret_cast<LPCSTR>(32760));
  GetObjectA(check, sizeof mark, &mark);
  DeleteObject(check);
  const int markX = 162 + (16 - mark.bmWidth) / 2 + 1;
  const int markY = 7 + (16 - mark.bmHeight) / 2 + 1;
  const auto columns = ColumnsOf(surface, Sys(COLOR_BTNTEXT), 162, 178, 7, 23);
  ASSERT_GE(columns.first, 0) << "no check mark";
  EXPECT_GE(columns.first, markX);
  EXPECT_LT(columns.second, markX + mark.bmWidth);
  EXPECT_EQ(ColumnsOf(surface, Sys(COLOR_BTNTEXT), 162, 178, 7, markY).first, -1)
      << "mark starts lower";

  const COLORREF shadow = Sys(COLOR_BTNSHADOW);
  EXPECT_EQ(surface.Pixel(161, 6), shadow);
  EXPECT_EQ(surface.Pixel(170, 6), shadow);
  EXPECT_EQ(surface.Pixel(161, 15), shadow);
  EXPECT_EQ(surface.Pixel(170, 23), light);
  EXPECT_EQ(surface.Pixel(178, 15), light);
  EXPECT_EQ(surface.Pixel(100, 26), kBrush) << "the rest of the item in the canvas's brush";
}

TEST_F(ClassicItem, SelectedCheckedItemFillsItsBoxInButtonFace) {
  item->Checked = true;
  Paint(*item, surface, kRect, odSelected);
  EXPECT_EQ(surface.Pixel(163, 8), Sys(COLOR_BTNFACE));
  EXPECT_EQ(surface.Pixel(164, 8), Sys(COLOR_BTNFACE));
  EXPECT_EQ(surface.Pixel(100, 15), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(surface.Pixel(161, 15), Sys(COLOR_BTNSHADOW)) << "sunken edge";
}

TEST_F(ClassicItem, SelectedItemWithAPictureIsRaisedAndHighlightedUpToItsBox) {
  item->ImageIndex = 0;
  Paint(*item, surface, kRect, odSelected);

  EXPECT_EQ(surface.Pixel(163, 6), kPicture);
  EXPECT_EQ(surface.Pixel(178, 21), kPicture);
  // Raised edge around (162, 5, 181, 24).
  EXPECT_EQ(surface.Pixel(170, 5), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(surface.Pixel(162, 15), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(surface.Pixel(170, 23), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(surface.Pixel(180, 15), Sys(COLOR_BTNSHADOW));
  // Highlight from the item's left edge to just before the box.
  EXPECT_EQ(surface.Pixel(20, 26), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(surface.Pixel(160, 5), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(surface.Pixel(161, 5), kBackground);
  // The caption right-aligned before the box.
  const auto text = ColumnsOf(surface, kText, 0, 200, 0, 40);
  ASSERT_GE(text.first, 0);
  EXPECT_GE(text.first, 22);
  EXPECT_LE(text.second, 159);
  EXPECT_GE(text.second, 150);
}

TEST_F(ClassicItem, CaptionWithoutAPictureStandsBeforeTheGlyphColumnCentredInTheItem) {
  item->ImageIndex = -1;
  Paint(*item, surface, kRect, 0);
  int height = 0;
  {
    TCanvas canvas(surface.dc());
    RECT box = {};
    height = canvas.DrawText(item->Caption, box, DT_SINGLELINE | DT_CALCRECT);
  }
  // Right-aligned up to the glyph column (x = 162 to 180, with its edge) left free.
  const auto columns = ColumnsOf(surface, kText, 0, 200, 0, 40);
  ASSERT_GE(columns.first, 0) << "no caption";
  EXPECT_LE(columns.second, 159);
  EXPECT_GE(columns.second, 150);
  // Every row of the caption within its line box centred in the item's 22 rows.
  const int top = kRect.top + ((kRect.bottom - kRect.top) - height) / 2;
  for (int y = 0; y < 40; ++y) {
    const bool ink = ColumnsOf(surface, kText, 0, 200, y, y + 1).first >= 0;
    if (ink) {
      EXPECT_GE(y, top);
      EXPECT_LT(y, top + height);
    }
  }
}

struct MenuBarCase {
  const char* name;
  bool modern;
  TOwnerDrawState state;
  COLORREF top, bottom, middle;  // rows 5, 26 and 15 at x = 100
};

TEST_F(ClassicItem, MenuBarItemsAreFlatWithEdgesOnModernSystems) {
  const COLORREF shadow = Sys(COLOR_BTNSHADOW), light = Sys(COLOR_BTNHIGHLIGHT),
                 highlight = Sys(COLOR_HIGHLIGHT);
  const MenuBarCase cases[] = {
      {"modern, selected: sunken on the brush", true, odSelected, shadow, light, kBrush},
      {"modern, hot: raised", true, odHotLight, light, shadow, kBrush},
      {"modern, plain: no edge", true, 0, kBrush, kBrush, kBrush},
      {"old, selected: highlight, no edge", false, odSelected, highlight, highlight, highlight},
      {"old, hot: no edge", false, odHotLight, kBrush, kBrush, kBrush},
  };
  TMainMenu bar;
  bar.RightToLeft = true;
  TXPMenuItem& barItem =
      static_cast<TXPMenuItem&>(bar.Items().Add(std::make_unique<TXPMenuItem>()));
  barItem.Caption = "File";
  barItem.ShortCut = scCtrl | 'F';  // never shown on a menu bar
  for (const MenuBarCase& c : cases) {
    const ScopedSeamOverride<XPMenuItemCalls> system(XPMenuItemSeam(),
                                                     c.modern ? kModernSystem : kOldSystem);
    surface.Fill(kBackground);
    Paint(barItem, surface, kRect, c.state, true);
    EXPECT_EQ(surface.Pixel(100, 5), c.top) << c.name;
    EXPECT_EQ(surface.Pixel(100, 26), c.bottom) << c.name;
    EXPECT_EQ(surface.Pixel(100, 15), c.middle) << c.name;
    EXPECT_EQ(ColumnsOf(surface, kText, 0, 20, 0, 40).first, -1) << c.name << ": no short-cut text";
  }
}

TEST_F(ClassicItem, ShortCutTextStandsAtCanvasXTenWhateverTheItemsLeftEdge) {
  item->ShortCut = scCtrl | 'S';
  const RECT rect = {60, 5, 190, 27};
  int width = 0;
  {
    TCanvas canvas(surface.dc());
    width = canvas.TextWidth("Ctrl+S");
  }
  Paint(*item, surface, rect, 0);
  const auto keys = ColumnsOf(surface, kText, 0, 60, 0, 40);
  ASSERT_GE(keys.first, 0) << "no short-cut text";
  EXPECT_GE(keys.first, 10);
  EXPECT_LE(keys.first, 12);
  EXPECT_LT(keys.second, 10 + width);
}

TEST_F(ClassicItem, ItemInNoMenuIsLeftAlignedWithoutAGlyphBox) {
  TXPMenuItem loose;
  loose.Caption = "Loose";
  loose.Checked = true;
  Paint(loose, surface, kRect, 0);
  EXPECT_EQ(surface.Pixel(25, 6), kBrush);
  EXPECT_EQ(surface.Pixel(170, 6), kBrush) << "no checkerboard box without an image list";
  // A sunken edge around the empty box (178, 5, 181, 8).
  EXPECT_EQ(surface.Pixel(178, 5), Sys(COLOR_BTNSHADOW));
  const auto text = ColumnsOf(surface, kText, 0, 200, 0, 40);
  ASSERT_GE(text.first, 0);
  EXPECT_GE(text.first, 22);
  EXPECT_LE(text.first, 26);
}

}  // namespace

namespace {

TEST_F(ClassicItem, DrawingReleasesEveryGdiObjectItMakes) {
  AllocPatternBitmap(clBtnFace, clBtnHighlight);  // shared for the process, made beforehand
  item->Checked = true;
  item->ShortCut = scCtrl | 'S';
  GdiCreations creations;
  for (TOwnerDrawState state : {TOwnerDrawState(0), odSelected | odDefault}) {
    Paint(*item, surface, kRect, state);
    item->ImageIndex = 0;
  }
  EXPECT_GT(creations.CountOfType(OBJ_BITMAP), 0) << "the check mark was not drawn";
  EXPECT_TRUE(creations.Alive().empty());
}

}  // namespace
