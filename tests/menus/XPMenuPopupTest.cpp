// End to end: real popup menus of TXPMenuItems, opened by TrackPopupMenu on a window under
// the X display, with the pointer moved from item to item; captures of the popup's pixels
// are then checked against the theme and against the popup as first shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/MenuWindow.h"
#include "classlib/Menus.h"
#include "menus/GlobalImages.h"
#include "menus/XPMenu.h"
#include "menus/XPMenuItem.h"
#include "tests/classlib/Surface.h"
#include "tests/classlib/TestWindow.h"

namespace {

constexpr COLORREF kMenu = RGB(240, 240, 240);
constexpr COLORREF kDividerDark = RGB(227, 227, 227);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSelection = RGB(224, 237, 243);
constexpr COLORREF kLitSelection = RGB(255, 198, 170);
constexpr COLORREF kFrame = RGB(168, 216, 235);
constexpr int kPopupX = 200, kPopupY = 150;
// Ticks of the timer that drives the open menu: enough for a slow machine; the menu closes
// as soon as the last selection shows.
constexpr int kMaxTicks = 900;

// What the timer saw while the menu was open.
struct Session {
  TPopupMenu* menu = nullptr;
  std::vector<int> route;  // the items to select with the pointer, in turn
  HWND popup = nullptr;
  int ticks = 0;
  std::size_t reached = 0;  // steps of the route whose selection showed
  std::vector<RECT> items;  // in the captures' coordinates
  std::unique_ptr<DibSurface> first;    // as first shown, nothing selected
  std::unique_ptr<DibSurface> capture;  // the latest
  std::vector<std::string> changed;     // items not selected whose pixels changed
};
Session* g_session = nullptr;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleMenuMessage(window, message, wParam, lParam, result)) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}

RECT ItemRect(Session& s, int index) {
  RECT screen = {};
  GetMenuItemRect(nullptr, s.menu->Handle(), static_cast<UINT>(index), &screen);
  RECT window = {};
  GetWindowRect(s.popup, &window);
  OffsetRect(&screen, -window.left, -window.top);
  return screen;
}

std::unique_ptr<DibSurface> Capture(Session& s) {
  RECT window = {};
  GetWindowRect(s.popup, &window);
  const int width = window.right - window.left, height = window.bottom - window.top;
  auto capture = std::make_unique<DibSurface>(width, height, RGB(1, 2, 3));
  HDC dc = GetWindowDC(s.popup);
  BitBlt(capture->dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
  ReleaseDC(s.popup, dc);
  s.items.clear();
  for (int i = 0; i < GetMenuItemCount(s.menu->Handle()); ++i) s.items.push_back(ItemRect(s, i));
  return capture;
}

bool ShowsSelected(const DibSurface& shot, const RECT& item) {
  const COLORREF inside = shot.Pixel(item.left + 60, item.top + 3);
  return inside == kSelection || inside == kLitSelection;
}

// Every item but the selected one must look as when the popup was first shown.
void CompareWithFirst(Session& s, int selected) {
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
    if (i == selected) continue;
    const RECT r = s.items[static_cast<std::size_t>(i)];
    int count = 0;
    POINT at = {};
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (s.capture->Pixel(x, y) != s.first->Pixel(x, y) && count++ == 0) at = {x - r.left, y - r.top};
    if (count > 0) {
      std::ostringstream text;
      text << "item " << i << " with item " << selected << " selected: " << count
           << " pixels changed, the first at (" << at.x << ", " << at.y << ") of the item";
      s.changed.push_back(text.str());
    }
  }
}

void MovePointerTo(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = screen.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = screen.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof input);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  Session& s = *g_session;
  if (++s.ticks > kMaxTicks) {
    EndMenu();
    return;
  }
  if (!s.popup) {
    HWND popup = FindWindowA("#32768", nullptr);
    if (popup && IsWindowVisible(popup)) s.popup = popup;
    return;
  }
  if (!s.first) {
    // Painted once every item's gutter shows, with no item selected.
    auto shot = Capture(s);
    for (const RECT& item : s.items)
      if (shot->Pixel(item.left + 22, item.top + 4) != kDividerDark) return;
    s.first = std::move(shot);
    return;
  }
  const int target = s.route[s.reached];
  RECT item = {};
  GetMenuItemRect(nullptr, s.menu->Handle(), static_cast<UINT>(target), &item);
  // Moving by a pixel on alternate ticks makes sure the menu sees motion.
  MovePointerTo({item.left + 60 + (s.ticks % 2), (item.top + item.bottom) / 2});
  s.capture = Capture(s);
  if (!ShowsSelected(*s.capture, s.items[static_cast<std::size_t>(target)])) return;
  CompareWithFirst(s, target);
  if (++s.reached == s.route.size()) EndMenu();
}

class XPMenuPopup : public ::testing::Test {
protected:
  void SetUp() override {
    kGlobalImagesModule.initialize();
    kXPMenuModule.initialize();
    menu.OwnerDraw = true;
  }
  void TearDown() override {
    kXPMenuModule.finalize();
    kGlobalImagesModule.finalize();
  }

  TMenuItem& Add(const char* caption) {
    TMenuItem& item = menu.Items().Add(std::make_unique<TXPMenuItem>());
    item.Caption = caption;
    return item;
  }

  // Opens the menu and walks the pointer along route; the menu closes after the last step.
  void Walk(std::vector<int> route) {
    session.menu = &menu;
    session.route = std::move(route);
    g_session = &session;
    SetForegroundWindow(owner);
    // Start away from the menu, with no move of an earlier test still queued: the menu
    // selects the item under the pointer's last move, and the selection must follow ours.
    MovePointerTo({5, 5});
    for (int i = 0; i < 30; ++i) {
      MSG message;
      while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      }
      Sleep(10);
    }
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, Tick);
    menu.Popup(owner, kPopupX, kPopupY);
    KillTimer(nullptr, timer);
    g_session = nullptr;
  }

  const TestWindow window{"XPMenuPopupOwner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 160, 100},
                         OwnerProc};
  const HWND owner = window.get();
  TPopupMenu menu;
  Session session;
};

TEST_F(XPMenuPopup, ShowsTheThemeWithTheItemUnderThePointerSelected) {
  ASSERT_NE(owner, nullptr) << "no window: is there an X display?";
  for (const char* caption : {"First", "Second", "-", "Fourth"}) Add(caption);
  menu.Items().Items(3).Checked = true;
  Walk({1});

  ASSERT_NE(session.popup, nullptr) << "the popup never showed";
  ASSERT_EQ(session.reached, 1u) << "the item under the pointer was never selected";
  const DibSurface& shot = *session.capture;
  ASSERT_EQ(session.items.size(), 4u);

  // The gutter's divider on the unselected items: grey then white, two columns, over the
  // item's top 24 rows at most; the rest in the theme's menu colour.
  for (int index : {0, 3}) {
    const std::string where = "item " + std::to_string(index);
    const RECT r = session.items[static_cast<size_t>(index)];
    ASSERT_GT(r.bottom - r.top, 2) << where;
    for (int y = r.top; y < std::min(r.bottom, r.top + 24); ++y) {
      EXPECT_EQ(shot.Pixel(r.left + 22, y), kDividerDark) << where << ": row " << y;
      EXPECT_EQ(shot.Pixel(r.left + 23, y), kWhite) << where << ": row " << y;
    }
    EXPECT_EQ(shot.Pixel(r.left + 10, r.bottom - 1), kMenu) << where;
    EXPECT_EQ(shot.Pixel(r.right - 5, r.top + 2), kMenu) << where;
  }
  // The separator: gutter, then its line from 31 pixels in.
  const RECT line = session.items[2];
  const int y = (line.top + line.bottom) / 2;
  EXPECT_EQ(shot.Pixel(line.left + 22, line.top), kDividerDark);
  EXPECT_EQ(shot.Pixel(line.left + 40, y), kDividerDark);
  EXPECT_EQ(shot.Pixel(line.left + 40, y + 1), kWhite);
  EXPECT_EQ(shot.Pixel(line.left + 30, y), kMenu);

  // The selection box of the second item: framed, filled, its last row left out.
  const RECT s = session.items[1];
  EXPECT_EQ(shot.Pixel(s.left, s.top + 5), kFrame);
  EXPECT_EQ(shot.Pixel(s.right - 1, s.top + 5), kFrame);
  EXPECT_EQ(shot.Pixel(s.left + 60, s.top), kFrame);
  EXPECT_EQ(shot.Pixel(s.left + 60, s.bottom - 2), kFrame);
  EXPECT_EQ(shot.Pixel(s.left + 60, s.bottom - 1), kMenu);
  EXPECT_EQ(shot.Pixel(s.left + 22, s.top + 5), kSelection) << "the box covers the gutter";
  EXPECT_EQ(shot.Pixel(s.left + 60, s.top + 5), kSelection);
  // No other item is selected.
  EXPECT_EQ(shot.Pixel(session.items[0].left + 60, session.items[0].top + 5), kMenu);
}

// Items shorter than the theme's 24-pixel gutter, checked ones under each other, a
// separator and a picked-out item: moving the selection must leave every other item as it
// was first shown (the menu redraws only the items whose selection changed).
TEST_F(XPMenuPopup, MovingTheSelectionLeavesEveryOtherItemAsFirstShown) {
  ASSERT_NE(owner, nullptr) << "no window: is there an X display?";
  Add("Toolbar").Checked = true;
  Add("Marked").Checked = true;
  Add("Grid");
  TMenuItem& picked = Add("Picked-out item");
  picked.Tag = 7;
  picked.Checked = true;
  Add("-");
  Add("Disabled").Enabled = false;
  XPMenuTheme->HighlightTag = 7;
  XPMenuTheme->HighlightActive = true;
  Walk({0, 1, 2, 3, 5, 3, 2, 1, 0});

  ASSERT_NE(session.popup, nullptr) << "the popup never showed";
  ASSERT_TRUE(session.first) << "the popup was never painted";
  const RECT toolbar = session.items[0];
  ASSERT_LT(toolbar.bottom - toolbar.top, 24) << "items no shorter than the gutter show nothing";
  EXPECT_EQ(session.reached, session.route.size()) << "the selection stopped following";
  for (const std::string& change : session.changed) ADD_FAILURE() << change;
}

}  // namespace
