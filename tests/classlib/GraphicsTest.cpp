// The class library's drawing pieces where the theme tests do not reach them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "classlib/Bitmap.h"
#include "classlib/Canvas.h"
#include "classlib/GdiObjects.h"
#include "classlib/ImageList.h"
#include "classlib/Lists.h"
#include "classlib/WindowDCs.h"
#include "runtime/Exceptions.h"
#include "tests/classlib/Surface.h"
#include "tests/classlib/TestWindow.h"

namespace {

constexpr COLORREF kBackground = RGB(1, 2, 3);

TEST(Bitmap, TransparentColourBitmapLeavesItsBottomLeftColourOut) {
  TBitmap image;
  image.SetSize(4, 3);
  {
    TBitmapCanvas canvas(image);
    canvas.Brush().SetColor(RGB(0, 200, 0));
    canvas.FillRect({0, 0, 4, 3});
    canvas.Brush().SetColor(RGB(200, 0, 0));
    canvas.FillRect({1, 0, 3, 2});
  }
  EXPECT_EQ(image.TransparentColor(), RGB(0, 200, 0));
  for (bool transparent : {false, true}) {
    const std::string where = transparent ? "transparent" : "opaque";
    image.SetTransparent(transparent);
    DibSurface surface(10, 10, kBackground);
    {
      TCanvas canvas(surface.dc());
      canvas.Draw(2, 2, image);
    }
    const COLORREF rest = transparent ? kBackground : RGB(0, 200, 0);
    EXPECT_EQ(surface.Pixel(3, 2), RGB(200, 0, 0)) << where;
    EXPECT_EQ(surface.Pixel(4, 3), RGB(200, 0, 0)) << where;
    EXPECT_EQ(surface.Pixel(2, 2), rest) << where;
    EXPECT_EQ(surface.Pixel(5, 4), rest) << where;
    EXPECT_EQ(surface.Pixel(6, 2), kBackground) << where;
    EXPECT_EQ(surface.Pixel(2, 5), kBackground) << where;
  }
}

TEST(Bitmap, MonochromeBitmapTakesTheCanvasColours) {
  // Rows of 1 bits with one 0 bit each: bottom-left is 1, so the 1 bits are transparent.
  const unsigned char bits[] = {0xBF, 0, 0xDF, 0, 0xFF, 0};  // 8 x 3, word-aligned rows
  TBitmap mono;
  mono.SetHandle(BitmapHandle(CreateBitmap(8, 3, 1, 1, bits)));
  ASSERT_TRUE(mono.Monochrome());
  for (bool transparent : {false, true}) {
    const std::string where = transparent ? "transparent" : "opaque";
    mono.SetTransparent(transparent);
    DibSurface surface(12, 6, kBackground);
    {
      TCanvas canvas(surface.dc());
      canvas.Font().SetColor(RGB(10, 20, 200));
      canvas.Brush().SetColor(RGB(250, 250, 0));
      canvas.Draw(1, 1, mono);
    }
    const COLORREF ones = transparent ? kBackground : RGB(250, 250, 0);
    EXPECT_EQ(surface.Pixel(2, 1), RGB(10, 20, 200)) << where;
    EXPECT_EQ(surface.Pixel(3, 2), RGB(10, 20, 200)) << where;
    EXPECT_EQ(surface.Pixel(1, 1), ones) << where;
    EXPECT_EQ(surface.Pixel(8, 3), ones) << where;
    EXPECT_EQ(surface.Pixel(9, 1), kBackground) << where;
  }
}

TEST(Canvas, LinesLeaveOutTheirEndPointAndFramesLieInside) {
  DibSurface surface(20, 20, kBackground);
  {
    TCanvas canvas(surface.dc());
    canvas.Pen().SetColor(RGB(9, 8, 7));
    canvas.MoveTo(2, 1);
    canvas.LineTo(2, 6);
    canvas.Brush().SetColor(RGB(50, 60, 70));
    canvas.FrameRect({5, 5, 10, 9});
  }
  EXPECT_EQ(surface.Pixel(2, 1), RGB(9, 8, 7));
  EXPECT_EQ(surface.Pixel(2, 5), RGB(9, 8, 7));
  EXPECT_EQ(surface.Pixel(2, 6), kBackground);
  EXPECT_EQ(surface.Pixel(5, 5), RGB(50, 60, 70));
  EXPECT_EQ(surface.Pixel(9, 8), RGB(50, 60, 70));
  EXPECT_EQ(surface.Pixel(6, 6), kBackground);
  EXPECT_EQ(surface.Pixel(10, 8), kBackground);
}

TEST(Canvas, ReplacedToolsAndTemporariesAreReleased) {
  DibSurface surface(40, 40, kBackground);
  const HGDIOBJ ownBrush = GetCurrentObject(surface.dc(), OBJ_BRUSH);
  const HGDIOBJ ownPen = GetCurrentObject(surface.dc(), OBJ_PEN);
  GdiCreations created;
  {
    TBitmap image;
    image.SetSize(8, 8);
    image.SetTransparent(true);
    TCanvas canvas(surface.dc());
    for (COLORREF color : {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0)}) {
      canvas.Brush().SetColor(color);
      canvas.FillRect({0, 0, 4, 4});
      canvas.Pen().SetColor(color);
      canvas.LineTo(5, 5);
      canvas.Font().SetColor(color);
      canvas.Draw(10, 10, image);
    }
    EXPECT_GT(canvas.TextWidth("Save"), 0);
  }
  EXPECT_GE(created.Objects().size(), 8u);
  EXPECT_TRUE(created.Alive().empty()) << created.Alive().size() << " objects left";
  EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_BRUSH), ownBrush);
  EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_PEN), ownPen);
}

TEST(ImageList, GrayedImageIsItsShapeInShadowOverHighlight) {
  TImageList list;
  list.SetHandle(ImageListHandle(ImageList_Create(8, 8, ILC_MASK | ILC_COLOR32, 0, 4)));
  ASSERT_TRUE(list.HandleAllocated());
  EXPECT_EQ(list.Width(), 8);
  TBitmap image;
  image.SetSize(8, 8);
  {
    TBitmapCanvas canvas(image);
    canvas.Brush().SetColor(kBandKey);
    canvas.FillRect({0, 0, 8, 8});
    canvas.Brush().SetColor(RGB(0, 0, 250));
    canvas.FillRect({2, 2, 5, 5});  // an opaque 3 x 3 square
  }
  ASSERT_EQ(list.AddMasked(image, kBandKey), 0);
  ASSERT_EQ(list.Count(), 1);

  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  struct Probe {
    int x, y;
    COLORREF enabled, grayed;
  };
  const Probe probes[] = {
      {12, 12, RGB(0, 0, 250), shadow},     {14, 14, RGB(0, 0, 250), shadow},
      {15, 15, kBackground, highlight},     {15, 13, kBackground, highlight},
      {13, 15, kBackground, highlight},     {12, 15, kBackground, kBackground},
      {11, 11, kBackground, kBackground},   {16, 16, kBackground, kBackground},
  };
  for (bool enabled : {true, false}) {
    const std::string where = enabled ? "enabled" : "grayed";
    DibSurface surface(30, 30, kBackground);
    {
      TCanvas canvas(surface.dc());
      list.Draw(canvas, 10, 10, 0, enabled);
      list.Draw(canvas, 0, 0, 1, enabled);  // past the end: nothing
      list.Draw(canvas, 0, 0, -1, enabled);
    }
    for (const Probe& probe : probes)
      EXPECT_EQ(surface.Pixel(probe.x, probe.y), enabled ? probe.enabled : probe.grayed) << where << ": "
          << "at (" << probe.x << ", " << probe.y << ")";
    EXPECT_EQ(surface.Pixel(2, 2), kBackground) << where;
  }
}

TEST(ImageList, WithoutAHandleItHasNoImages) {
  TImageList list;
  EXPECT_FALSE(list.HandleAllocated());
  list.SetHandle(ImageListHandle());
  EXPECT_FALSE(list.HandleAllocated());
  EXPECT_EQ(list.Count(), 0);
}

TEST(List, IndicesOutsideTheListRaise) {
  TList list;
  int item = 0;
  EXPECT_EQ(list.Add(&item), 0);
  EXPECT_EQ(list.Items(0), &item);
  EXPECT_THROW(list.Items(1), EListError);
  EXPECT_THROW(list.Delete(-1), EListError);
}

// The system hands out a cached DC again once it is released, and not while it is held:
// that shows when an owner released its DC.
TEST(WindowDCs, MovesHandTheDCOnAndAMoveAssignmentReleasesTheOldOne) {
  const TestWindow test("WindowDCsTest", WS_POPUP, {0, 0, 50, 50});
  const HWND window = test.get();
  ASSERT_NE(window, nullptr);
  {
    ClientDC first(window);
    const HDC dc = first.get();
    ASSERT_NE(dc, nullptr);
    ClientDC moved(std::move(first));
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(moved.get(), dc);
    ClientDC other(window);
    EXPECT_NE(other.get(), dc) << "held DCs are not handed out twice";
    const HDC otherDC = other.get();
    moved = std::move(other);  // releases dc
    EXPECT_EQ(moved.get(), otherDC);
    const ClientDC again(window);
    EXPECT_EQ(again.get(), dc) << "not released on move-assignment";
  }
  {
    InvalidateRect(window, nullptr, FALSE);
    PaintDC paint(window);
    ASSERT_NE(paint.get(), nullptr);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "BeginPaint validates";
    PaintDC moved(std::move(paint));
    EXPECT_EQ(paint.get(), nullptr);
    EXPECT_NE(moved.get(), nullptr);
  }
}

}  // namespace
