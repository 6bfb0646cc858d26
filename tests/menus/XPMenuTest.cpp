/*
 * Drives TXPMenuTheme directly, without menu items, and compares the pixels it leaves on a surface
 * with lists of expected colours. XPMenuThemeTest gives each test a new theme and surface, and
 * XPMenuGlyphTest adds registered glyphs for the picture and check-mark cases. GdiCreations
 * watches which GDI objects are made and freed, which shows when the gutter bitmap is reused and
 * that nothing is left over. The last tests use a real window for screen coordinates and run the
 * module's start and stop.
 */
#include "menus/XPMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Bitmap.h"
#include "classlib/Canvas.h"
#include "classlib/WindowDCs.h"
#include "menus/GlobalImages.h"
#include "menus/GlyphRegistry.h"
#include "tests/classlib/Surface.h"
#include "tests/classlib/TestWindow.h"

namespace {

constexpr COLORREF kBackground = RGB(1, 2, 3);
constexpr COLORREF kMenu = RGB(240, 240, 240);
constexpr COLORREF kSelection = RGB(224, 237, 243);
constexpr COLORREF kFrame = RGB(168, 216, 235);
// The fixture puts these two into the theme. The theme's defaults for them are equal, so a wrong
// choice between them would not show.
constexpr COLORREF kCheck = RGB(200, 230, 200);
constexpr COLORREF kCheckSelected = RGB(210, 220, 250);
constexpr COLORREF kDividerDark = RGB(227, 227, 227);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Frame colour of an item picked out by its tag; the kLit colours below are its fills when it is
// also selected.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kLitSelection = RGB(255, 198, 170);
constexpr COLORREF kLitCheck = RGB(255, 162, 117);
constexpr COLORREF kGlyph = RGB(20, 120, 220);

// The item rectangle of the pixel tests, away from the surface's origin.
constexpr int L = 10, T = 4, R = 190, B = 34;
// 180 by 30 pixels, deliberately taller than the 24-row gutter. R and B are exclusive, so the last
// pixel is (189, 33).
constexpr RECT kItem = {L, T, R, B};

// One expected pixel, in surface coordinates and not relative to the item.
struct Probe {
  int x, y;
  COLORREF color;
};

// where names the drawing in each failure's message.
void ExpectPixels(const DibSurface& surface, const std::vector<Probe>& probes,
                  const std::string& where = "") {
  // EXPECT and not ASSERT, so one run reports all the wrong pixels of a drawing.
  for (const Probe& probe : probes)
    EXPECT_EQ(surface.Pixel(probe.x, probe.y), probe.color)
        << where << " at (" << probe.x << ", " << probe.y << ")";
}

class XPMenuThemeTest : public ::testing::Test {
protected:
  XPMenuThemeTest() {
    theme.CheckColor = kCheck;
    theme.CheckSelectedColor = kCheckSelected;
  }

  // Each call makes its own canvas, so colours left on one canvas don't reach the next drawing.
  // The defaults mean no image and a tag that can't be picked out.
  void DrawItem(TOwnerDrawState state, std::int32_t imageIndex = -1, std::int32_t tag = 0) {
    TCanvas canvas(surface.dc());
    theme.DrawItem(canvas, kItem, state, imageIndex, tag);
  }

  TXPMenuTheme theme;
  // Larger than kItem on all sides, so painting outside the item shows up against the background.
  DibSurface surface{220, 60, kBackground};
};

TEST(XPMenuThemeDefaults, AreTheFlatLightColoursWithNothingPickedOut) {
  TXPMenuTheme theme;
  EXPECT_EQ(theme.MenuColor(), kMenu);
  EXPECT_EQ(theme.CheckColor, RGB(230, 239, 244));
  EXPECT_EQ(theme.CheckSelectedColor, RGB(230, 239, 244));
  EXPECT_EQ(theme.FrameColor, kFrame);
  EXPECT_EQ(theme.SelectionColor, kSelection);
  EXPECT_EQ(theme.HighlightTag, 0);
  EXPECT_FALSE(theme.HighlightActive);
  EXPECT_EQ(theme.HighlightWnd, nullptr);
}

TEST_F(XPMenuThemeTest, GutterCoversTheTopTwentyFourRowsOfATallerItem) {
  DrawItem(0);
  // The gutter is 24 by 24: 22 columns of menu colour, then a dark and a white one. The item has
  // 30 rows, so the divider must stop after row T + 23 and leave six plain rows.
  ExpectPixels(surface, {
                            {L, T, kMenu},
                            {L + 21, T + 23, kMenu},
                            {L + 22, T, kDividerDark},
                            {L + 22, T + 23, kDividerDark},
                            {L + 23, T, kWhite},
                            {L + 23, T + 23, kWhite},
                            {L + 22, T + 24, kMenu},  // below the gutter: plain menu colour
                            {L + 23, T + 29, kMenu},
                            {L + 24, T + 5, kMenu},
                            {R - 1, B - 1, kMenu},
                            {R, T, kBackground},
                            {L - 1, T, kBackground},
                            {L, B, kBackground},
                        });
}

TEST_F(XPMenuThemeTest, DrawSeparatorPaintsGutterAndTwoLinesAcrossItsMiddle) {
  DibSurface separator(210, 30, kBackground);
  {
    TCanvas canvas(separator.dc());
    // With a height of 9 the dark line falls in row 9 / 2 = 4 and the white one in row 5. Both
    // start 31 pixels in and run to the last column, 199.
    theme.DrawSeparator(canvas, {0, 0, 200, 9});
    // Unlike DrawItem, which leaves pen and brush black, DrawSeparator leaves its last colours on
    // the canvas.
    EXPECT_EQ(canvas.Brush().Color(), kMenu) << "separators leave the canvas colours";
    EXPECT_EQ(canvas.Pen().Color(), kWhite);
  }
  ExpectPixels(separator, {
                              {31, 4, kDividerDark},
                              {199, 4, kDividerDark},
                              {31, 5, kWhite},
                              {199, 5, kWhite},
                              {30, 4, kMenu},
                              {30, 5, kMenu},
                              {200, 4, kBackground},
                              {31, 3, kMenu},
                              {31, 6, kMenu},
                              {22, 0, kDividerDark},
                              {23, 8, kWhite},
                              {21, 4, kMenu},
                              {100, 0, kMenu},
                              {100, 8, kMenu},
                          });
}

// A descendant that draws its text may leave the brush clear; the theme's fills must still
// cover what the item showed before.
TEST_F(XPMenuThemeTest, FillsEvenWhenTheCanvasBrushWasLeftClear) {
  const struct {
    const char* name;
    bool separator;
    TOwnerDrawState state;
    COLORREF inside;  // at (R - 5, T + 2)
  } cases[] = {
      {"item", false, 0, kMenu},
      {"selected item", false, odSelected, kSelection},
      {"separator", true, 0, kMenu},
  };
  for (const auto& c : cases) {
    surface.Fill(kBackground);
    TCanvas canvas(surface.dc());
    // A clear brush makes GDI fills paint nothing, so the theme must set the style as well as the
    // colour.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    if (c.separator)
      theme.DrawSeparator(canvas, kItem);
    else
      theme.DrawItem(canvas, kItem, c.state, -1, 0);
    EXPECT_EQ(surface.Pixel(R - 5, T + 2), c.inside) << c.name;
    // The item's last row lies below the gutter and outside the selection box, so it has the menu
    // colour in all three cases.
    EXPECT_EQ(surface.Pixel(L + 10, B - 1), kMenu) << c.name;
  }
}

// Selection and check boxes in every combination, in ordinary colours and picked out.
TEST_F(XPMenuThemeTest, SelectionAndCheckBoxesInOrdinaryAndHighlightColours) {
  // One state with its probes. The item's tag is 5 in each row, so highlightTag and active alone
  // decide whether it is picked out.
  struct Case {
    const char* name;
    TOwnerDrawState state;
    std::int32_t highlightTag;
    bool active;
    std::vector<Probe> probes;
  };
  // The selection box leaves out the item's last row. The check box covers offsets 1 to 20 when
  // the item is not selected and 0 to 21 when it is, so its fill grows from 2 to 19 to 1 to 20.
  // Picking out turns frames red and makes the item's frame two pixels thick, which moves the
  // selection's fill in to T + 2. The lit fills appear only together with selection.
  const std::vector<Case> cases = {
      {"selected", odSelected, 0, false,
       {{L, T, kFrame}, {R - 1, T, kFrame}, {L, B - 2, kFrame}, {R - 1, B - 2, kFrame},
        {L, B - 1, kMenu}, {L + 1, T + 1, kSelection}, {L + 22, T + 10, kSelection},
        {100, 20, kSelection}}},
      {"checked", odChecked, 0, false,
       {{L, T, kMenu}, {L + 1, T + 1, kFrame}, {L + 20, T + 20, kFrame}, {L + 20, T + 1, kFrame},
        {L + 21, T + 21, kMenu}, {L + 2, T + 2, kCheck}, {L + 19, T + 2, kCheck},
        {L + 2, T + 19, kCheck}, {100, 15, kMenu}}},
      {"checked and selected", odChecked | odSelected, 0, false,
       {{L, T, kFrame}, {L + 21, T + 5, kFrame}, {L + 5, T + 21, kFrame},
        {L + 1, T + 1, kCheckSelected}, {L + 20, T + 20, kCheckSelected},
        {L + 22, T + 5, kSelection}, {L, T + 25, kFrame}, {L + 1, T + 25, kSelection}}},
      {"tagged, not active: ordinary colours", odChecked | odSelected, 5, false,
       {{L, T, kFrame}, {L + 1, T + 1, kCheckSelected}, {100, T + 2, kSelection},
        {100, T + 1, kSelection}}},
      {"picked out, selected and checked", odChecked | odSelected, 5, true,
       {{L, T, kRed}, {L + 1, T + 1, kRed}, {L + 2, T + 2, kLitCheck},
        {L + 19, T + 19, kLitCheck}, {L + 21, T + 10, kRed}, {L + 10, T + 21, kRed},
        {L + 22, T + 10, kLitSelection}, {100, T, kRed}, {100, T + 1, kRed},
        {100, T + 2, kLitSelection}, {100, B - 2, kRed}, {100, B - 3, kRed},
        {100, B - 4, kLitSelection}, {100, B - 1, kMenu}, {R - 1, 15, kRed}, {R - 2, 15, kRed},
        {R - 3, 15, kLitSelection}}},
      {"picked out, checked, not selected", odChecked, 5, true,
       {{100, 15, kMenu}, {100, T, kRed}, {100, T + 1, kRed}, {100, T + 2, kMenu},
        {L + 2, T + 2, kCheck}, {L + 20, T + 5, kRed}, {L + 5, T + 20, kRed},
        {L + 21, T + 5, kMenu}, {L + 5, T + 21, kMenu}, {R - 2, 15, kRed}, {R - 3, 15, kMenu},
        {100, B - 3, kRed}, {100, B - 4, kMenu}}},
      {"picked out, neither", 0, 5, true,
       {{100, T, kRed}, {100, T + 2, kMenu}, {L + 2, T + 2, kMenu}, {L + 22, T + 10, kDividerDark}}},
  };
  for (const Case& test : cases) {
    surface.Fill(kBackground);
    // The theme and surface are shared by all rows, so both settings and the background are
    // renewed each time.
    theme.HighlightTag = test.highlightTag;
    theme.HighlightActive = test.active;
    DrawItem(test.state, -1, 5);
    ExpectPixels(surface, test.probes, test.name);
  }
}

TEST_F(XPMenuThemeTest, OnlyAPositiveMatchingTagIsPickedOutAndRecorded) {
  struct Case {
    std::int32_t highlightTag, itemTag;
    bool pickedOut;
  };
  // The first two rows have equal tags that are not positive and the third has different ones;
  // only the last may be picked out.
  const Case cases[] = {{0, 0, false}, {-3, -3, false}, {5, 6, false}, {5, 5, true}};
  for (const Case& test : cases) {
    const std::string where =
        "HighlightTag " + std::to_string(test.highlightTag) + ", tag " + std::to_string(test.itemTag);
    // Recognisable values put in before drawing, so that an item that isn't picked out can be
    // shown to leave both fields alone. The test only compares the false handle.
    const RECT sentinel = {1, 2, 3, 4};
    const HWND sentinelWnd = reinterpret_cast<HWND>(0x1234);
    theme.HighlightRect = sentinel;
    theme.HighlightWnd = sentinelWnd;
    theme.HighlightTag = test.highlightTag;
    theme.HighlightActive = true;
    surface.Fill(kBackground);
    DrawItem(odSelected, -1, test.itemTag);
    // Row T is the top of the selection frame in both cases, so its colour alone tells which kind
    // of frame was drawn.
    EXPECT_EQ(surface.Pixel(100, T), test.pickedOut ? kRed : kFrame) << where;
    if (test.pickedOut) {
      // A memory DC belongs to no window: the rectangle stays as drawn.
      EXPECT_TRUE(EqualRect(&theme.HighlightRect, &kItem)) << where;
      EXPECT_EQ(theme.HighlightWnd, nullptr) << where;
    } else {
      EXPECT_TRUE(EqualRect(&theme.HighlightRect, &sentinel)) << where;
      EXPECT_EQ(theme.HighlightWnd, sentinelWnd) << where;
    }
  }
}

TEST_F(XPMenuThemeTest, LeavesTheCanvasColoursBlack) {
  TCanvas canvas(surface.dc());
  // Starts from red, so black afterwards proves that the theme set the font colour. The canvas is
  // made here because its state is examined after the drawing.
  canvas.Font().SetColor(kRed);
  theme.DrawItem(canvas, kItem, odChecked | odSelected, -1, 0);
  EXPECT_EQ(canvas.Font().Color(), clBlack);
  EXPECT_EQ(canvas.Pen().Color(), clBlack);
  EXPECT_EQ(canvas.Brush().Color(), clBlack);
}

TEST_F(XPMenuThemeTest, GutterIsBuiltOnceAndRebuiltOnlyForANewMenuColour) {
  // Must exist before the first drawing, which is what builds the gutter. Two items and a
  // separator then share one bitmap.
  GdiCreations created;
  DrawItem(0);
  DrawItem(odSelected);
  {
    TCanvas canvas(surface.dc());
    theme.DrawSeparator(canvas, {0, 40, 200, 49});
  }
  EXPECT_EQ(created.CountOfType(OBJ_BITMAP), 1);
  const HBITMAP gutter = theme.Gutter().Handle();

  // A plain field that is read at each drawing. The gutter holds no frame colour, so its bitmap
  // can stay.
  theme.FrameColor = RGB(10, 20, 30);
  DrawItem(odSelected);
  EXPECT_EQ(surface.Pixel(L, T), RGB(10, 20, 30)) << "frames change at once";
  EXPECT_EQ(created.CountOfType(OBJ_BITMAP), 1);
  EXPECT_EQ(theme.Gutter().Handle(), gutter);

  // The menu colour is part of the gutter's pixels, so it goes through a setter that drops the
  // cached bitmap.
  theme.SetMenuColor(RGB(250, 245, 200));
  // GetObjectType returns 0 for a handle that no longer exists. The check comes before the next
  // drawing, because a new bitmap could be given the same handle value.
  EXPECT_EQ(GetObjectType(gutter), 0u) << "the old gutter is freed with the colour change";
  DrawItem(0);
  EXPECT_EQ(created.CountOfType(OBJ_BITMAP), 2);
  ExpectPixels(surface, {{L + 5, T + 5, RGB(250, 245, 200)},
                         {L + 22, T + 5, kDividerDark},
                         {L + 23, T + 5, kWhite},
                         {100, 20, RGB(250, 245, 200)}});
}

TEST_F(XPMenuThemeTest, BuildGutterReplacesAndFreeGutterDropsTheCachedBitmap) {
  const HBITMAP first = theme.Gutter().Handle();
  theme.BuildGutter();
  EXPECT_EQ(GetObjectType(first), 0u);
  const HBITMAP second = theme.Gutter().Handle();
  // Shows that the handle is live first, so the 0 after FreeGutter means that this call freed it.
  EXPECT_NE(GetObjectType(second), 0u);
  theme.FreeGutter();
  EXPECT_EQ(GetObjectType(second), 0u);
}

// The system check mark as the test reads it: which of its pixels are drawn (those unlike
// its bottom-left, transparent pixel).
struct CheckMark {
  int width = 0, height = 0;
  // Row by row from the top, so pixel (x, y) is at y * width + x.
  std::vector<bool> drawn;
};

CheckMark LoadCheckMark() {
  CheckMark mark;
  HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32760));
  BITMAP info = {};
  GetObjectA(bitmap, sizeof info, &info);
  mark.width = info.bmWidth;
  mark.height = info.bmHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The bottom-left pixel gives the colour that counts as transparent.
  const COLORREF transparent = GetPixel(dc, 0, mark.height - 1);
  // Rows must be the outer loop to match the index ExpectCheckBox computes.
  for (int y = 0; y < mark.height; ++y)
    for (int x = 0; x < mark.width; ++x) mark.drawn.push_back(GetPixel(dc, x, y) != transparent);
  // The bitmap has to leave the DC before it is deleted, as GDI doesn't delete a bitmap that is
  // still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return mark;
}

// Adds a running glyph registry with three identical entries to the theme fixture.
class XPMenuGlyphTest : public XPMenuThemeTest {
protected:
  void SetUp() override {
    // The registry must be running before RegisterGlyph is called.
    kGlobalImagesModule.initialize();
    TBitmap images[4];
    GlyphStateImages sizes[4];
    const int sizeOf[] = {16, 24, 32, 48};
    for (int i = 0; i < 4; ++i) {
      MakeSolidImage(images[i], sizeOf[i], kGlyph);
      sizes[i].Normal = &images[i];
    }
    // Three entries, so that entries 1 and 2, which the tests ask for, both exist.
    for (int entry = 0; entry < 3; ++entry) RegisterGlyph(sizes[0], sizes[1], sizes[2], sizes[3]);
  }
  void TearDown() override { kGlobalImagesModule.finalize(); }

  // Pixels of the check box inside its frame: the glyph, the check mark, or the fill. A
  // grayed glyph has its highlight fringe one pixel below and right of it.
  void ExpectCheckBox(const std::string& where, COLORREF fill, COLORREF glyph, bool mark,
                      bool grayed = false) {
    const CheckMark check = LoadCheckMark();
    ASSERT_GT(check.width, 0) << where << ": no system check mark";
    // Centred in the 20-pixel box that starts one pixel in, then moved one further. A mark 12
    // pixels wide would start at column 11 + 4 + 1 = 16 and, if as high, at row 5 + 4 + 1 = 10.
    const int markX = L + 1 + (20 - check.width) / 2 + 1;
    const int markY = T + 1 + (20 - check.height) / 2 + 1;
    int markPixels = 0;
    // The 18 by 18 pixels inside the frame of an unselected check box, offsets 2 to 19.
    for (int y = T + 2; y < T + 20; ++y) {
      for (int x = L + 2; x < L + 20; ++x) {
        // The layers are applied in the order they cover each other: fill, glyph, grayed fringe,
        // check mark.
        COLORREF expected = fill;
        if (glyph != CLR_INVALID && x >= L + 3 && x < L + 19 && y >= T + 3 && y < T + 19)
          expected = glyph;
        // The glyph takes offsets 3 to 18, so its copy moved by one pixel shows only in column 19
        // and row 19, each from offset 4 on.
        if (grayed && ((x == L + 19 && y >= T + 4) || (y == T + 19 && x >= L + 4)))
          expected = GetSysColor(COLOR_BTNHIGHLIGHT);
        const int mx = x - markX, my = y - markY;
        // The bounds are tested before drawn is indexed, since most of the box may lie outside the
        // mark.
        if (mark && mx >= 0 && my >= 0 && mx < check.width && my < check.height &&
            check.drawn[static_cast<std::size_t>(my * check.width + mx)]) {
          expected = GetSysColor(COLOR_BTNTEXT);
          ++markPixels;
        }
        // Stops at the first wrong pixel to avoid hundreds of messages. It leaves only this
        // helper, so the calling test goes on with its next case.
        ASSERT_EQ(surface.Pixel(x, y), expected) << where << " at (" << x << ", " << y << ")";
      }
    }
    // Guards against a mark without any drawn pixel, for which the loop would pass without testing
    // anything.
    if (mark) {
      EXPECT_GT(markPixels, 0) << where;
    }
  }
};

// A usable glyph takes the place of the check mark. An index is usable only if it is not negative
// and carries the flag; with any other, a checked item falls back to the mark and an unchecked one
// shows just the fill.
TEST_F(XPMenuGlyphTest, GlyphAtThreeThreeOrTheCentredCheckMark) {
  const std::int32_t entry2 = GlyphIndexFlag + 2;
  struct Case {
    const char* name;
    TOwnerDrawState state;
    std::int32_t imageIndex;
    COLORREF fill;
    COLORREF glyph;  // CLR_INVALID: no glyph
    bool mark;
    bool grayed = false;
  };
  const COLORREF none = CLR_INVALID;
  // The image list draws a grayed glyph in the shadow colour with a highlight copy behind it, so
  // the glyph's own colour is not expected.
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const Case cases[] = {
      {"checked with a glyph: no mark", odChecked, entry2, kCheck, kGlyph, false},
      {"checked and selected with a glyph", odChecked | odSelected, entry2, kCheckSelected,
       kGlyph, false},
      {"checked without image", odChecked, -1, kCheck, none, true},
      {"checked, image index without the flag", odChecked, 7, kCheck, none, true},
      {"checked, negative index with the flag", odChecked,
       static_cast<std::int32_t>(0xFFF40002u), kCheck, none, true},
      {"unchecked, image index without the flag", 0, 7, kMenu, none, false},
      {"unchecked with a glyph", 0, entry2, kMenu, kGlyph, false},
      {"grayed with a glyph: the list's grayed rendering", odGrayed, entry2, kMenu, shadow,
       false, true},
  };
  for (const Case& test : cases) {
    surface.Fill(kBackground);
    DrawItem(test.state, test.imageIndex);
    ExpectCheckBox(test.name, test.fill, test.glyph, test.mark, test.grayed);
  }
}

// The item's state reaches the glyph: each state shows its own image.
TEST_F(XPMenuGlyphTest, GlyphShowsTheImageOfTheItemsState) {
  TBitmap bands[4][4];
  GlyphStateImages sizes[4];
  const int sizeOf[] = {16, 24, 32, 48};
  for (int i = 0; i < 4; ++i) {
    // Band k marks the image of one state, in the order Normal, Selected, Checked,
    // CheckedSelected, so the band read back names the image that was used.
    for (int k = 0; k < 4; ++k) MakeBandImage(bands[i][k], sizeOf[i], k);
    sizes[i] = {&bands[i][0], &bands[i][1], &bands[i][2], &bands[i][3]};
  }
  // The returned index is used, because SetUp has already taken the first entries.
  const std::int32_t glyph = RegisterGlyph(sizes[0], sizes[1], sizes[2], sizes[3]);
  const struct {
    const char* name;
    TOwnerDrawState state;
    DrawnBand shown;
  } cases[] = {
      {"plain: Normal", 0, {0, true}},
      {"selected: Selected", odSelected, {1, true}},
      {"checked: Checked", odChecked, {2, true}},
      {"checked and selected: CheckedSelected", odChecked | odSelected, {3, true}},
      {"grayed and selected: Normal, grayed", odGrayed | odSelected, {0, false}},
  };
  for (const auto& c : cases) {
    surface.Fill(kBackground);
    DrawItem(c.state, glyph);
    // Reads the 16-pixel image, which starts at offset (3, 3) in the item.
    EXPECT_EQ(ReadBand(surface, L + 3, T + 3, 16), c.shown) << c.name;
  }
}

TEST_F(XPMenuGlyphTest, DrawingReleasesEveryGdiObjectItMakes) {
  GdiCreations created;
  // The objects selected in the DC before any drawing; the canvas must put them back when it ends.
  const HGDIOBJ ownBrush = GetCurrentObject(surface.dc(), OBJ_BRUSH);
  const HGDIOBJ ownPen = GetCurrentObject(surface.dc(), OBJ_PEN);
  const HGDIOBJ ownFont = GetCurrentObject(surface.dc(), OBJ_FONT);
  {
    // A theme of its own and not the fixture's, so that its cached gutter is freed at the end of
    // this block, before the count of live objects.
    TXPMenuTheme local;
    local.HighlightTag = 5;
    local.HighlightActive = true;
    TCanvas canvas(surface.dc());
    // Six states, two images and two tags make 24 drawings, covering the check mark, the glyph,
    // the grayed glyph and the frames of a picked-out item.
    for (TOwnerDrawState state : {0u, odSelected, odChecked, odChecked | odSelected, odGrayed,
                                  odGrayed | odChecked}) {
      for (std::int32_t image : {-1, GlyphIndexFlag + 1}) {
        for (std::int32_t tag : {0, 5}) local.DrawItem(canvas, kItem, state, image, tag);
      }
    }
    local.DrawSeparator(canvas, {0, 40, 200, 49});
    // Drops the gutter, so the drawing after it builds a second one and both have to be freed.
    local.SetMenuColor(RGB(1, 1, 1));
    local.DrawItem(canvas, kItem, 0, -1, 0);
    // Measuring text needs the canvas's font in the DC, which gives the font check below something
    // to test.
    canvas.TextWidth("Open");
  }
  // Makes sure that enough objects were made for an empty list of live ones to mean something.
  EXPECT_GT(created.Objects().size(), 10u);
  EXPECT_TRUE(created.Alive().empty()) << created.Alive().size() << " objects left";
  EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_BRUSH), ownBrush);
  EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_PEN), ownPen);
  EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_FONT), ownFont);
}

// The recorded rectangle of a tagged item is on screen: offset by the client origin of the
// window whose DC was drawn on.
TEST(XPMenuThemeWindow, HighlightRectIsOnScreenAndHighlightWndIsTheWindow) {
  TXPMenuTheme theme;
  theme.HighlightTag = 7;
  HWND window = nullptr;
  POINT origin = {0, 0};
  {
    // The window lives only in this block. Its handle and origin are kept outside, where they are
    // merely compared.
    const TestWindow test("XPMenuThemeTestWindow", WS_OVERLAPPEDWINDOW, {130, 90, 450, 290});
    window = test.get();
    ASSERT_NE(window, nullptr);
    ClientToScreen(window, &origin);
    // With an origin of 0, client and screen coordinates would agree and the offset could not be
    // seen.
    ASSERT_GT(origin.x, 0);
    // Declared after the window and before the canvas, so the canvas goes first, then the DC, then
    // the window.
    const ClientDC dc(window);
    TCanvas canvas(dc.get());
    theme.DrawItem(canvas, {0, 10, 150, 32}, odSelected, -1, 7);
  }

  EXPECT_EQ(theme.HighlightWnd, window);
  // For a client origin of (133, 115), the rectangle {0, 10, 150, 32} must be recorded as {133,
  // 125, 283, 147}.
  EXPECT_EQ(theme.HighlightRect.left, origin.x);
  EXPECT_EQ(theme.HighlightRect.top, origin.y + 10);
  EXPECT_EQ(theme.HighlightRect.right, origin.x + 150);
  EXPECT_EQ(theme.HighlightRect.bottom, origin.y + 32);
}

TEST(XPMenuModule, ThemeLivesFromStartUpToShutdown) {
  // Holds only if earlier tests in the same process have finalized the module again.
  ASSERT_EQ(XPMenuTheme, nullptr);
  kXPMenuModule.initialize();
  ASSERT_NE(XPMenuTheme, nullptr);
  EXPECT_EQ(XPMenuTheme->MenuColor(), kMenu);
  kXPMenuModule.finalize();
  EXPECT_EQ(XPMenuTheme, nullptr);
}

}  // namespace
