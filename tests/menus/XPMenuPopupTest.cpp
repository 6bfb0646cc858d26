// End to end: a real popup menu of TXPMenuItems, opened by TrackPopupMenu on a window under
// the X display, with the pointer moved onto its second item; a capture of the popup's
// pixels is then checked against the theme.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "classlib/MenuWindow.h"
#include "classlib/Menus.h"
#include "menus/GlobalImages.h"
#include "menus/XPMenu.h"
#include "menus/XPMenuItem.h"
#include "tests/menus/Surface.h"

namespace {

constexpr COLORREF kMenu = RGB(240, 240, 240);
constexpr COLORREF kDividerDark = RGB(227, 227, 227);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSelection = RGB(224, 237, 243);
constexpr COLORREF kFrame = RGB(168, 216, 235);
constexpr int kPopupX = 200, kPopupY = 150;
// Ticks of the timer that drives the open menu: enough for a slow machine; the menu closes
// as soon as the selection shows.
constexpr int kMaxTicks = 600;

// What the timer saw while the menu was open.
struct Session {
  TPopupMenu* menu = nullptr;
  HWND popup = nullptr;
  int ticks = 0;
  bool pointerMoved = false;
  bool selectionShown = false;
  std::vector<RECT> items;  // in the capture's coordinates
  std::unique_ptr<DibSurface> capture;
};
Session* g_session = nullptr;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleMenuOwnerDraw(message, lParam, result)) return result;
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

void Capture(Session& s) {
  RECT window = {};
  GetWindowRect(s.popup, &window);
  const int width = window.right - window.left, height = window.bottom - window.top;
  s.capture = std::make_unique<DibSurface>(width, height, RGB(1, 2, 3));
  HDC dc = GetWindowDC(s.popup);
  BitBlt(s.capture->dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
  ReleaseDC(s.popup, dc);
  s.items.clear();
  for (int i = 0; i < GetMenuItemCount(s.menu->Handle()); ++i) s.items.push_back(ItemRect(s, i));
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
  RECT second = {};
  GetMenuItemRect(nullptr, s.menu->Handle(), 1, &second);
  // Moving by a pixel on alternate ticks makes sure the menu sees motion.
  MovePointerTo({second.left + 60 + (s.ticks % 2), (second.top + second.bottom) / 2});
  s.pointerMoved = true;
  Capture(s);
  const RECT item = s.items[1];
  if (s.capture->Pixel(item.left + 60, item.top + 3) == kSelection) {
    s.selectionShown = true;
    EndMenu();
  }
}

class XPMenuPopup : public ::testing::Test {
protected:
  void SetUp() override {
    kGlobalImagesModule.initialize();
    kXPMenuModule.initialize();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "XPMenuPopupOwner";
    RegisterClassA(&windowClass);
    owner = CreateWindowExA(0, "XPMenuPopupOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                            0, 160, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
  }
  void TearDown() override {
    if (owner) DestroyWindow(owner);
    UnregisterClassA("XPMenuPopupOwner", GetModuleHandleA(nullptr));
    kXPMenuModule.finalize();
    kGlobalImagesModule.finalize();
  }

  HWND owner = nullptr;
};

TEST_F(XPMenuPopup, ShowsTheThemeWithTheItemUnderThePointerSelected) {
  ASSERT_NE(owner, nullptr) << "no window: is there an X display?";
  TPopupMenu menu;
  menu.OwnerDraw = true;
  for (const char* caption : {"First", "Second", "-", "Fourth"}) {
    auto& item = menu.Items().Add(std::make_unique<TXPMenuItem>());
    item.Caption = caption;
  }
  menu.Items().Items(3).Checked = true;

  Session session;
  session.menu = &menu;
  g_session = &session;
  SetForegroundWindow(owner);
  // Start away from the menu: the selection must follow the pointer's move.
  SetCursorPos(5, 5);
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, Tick);
  menu.Popup(owner, kPopupX, kPopupY);
  KillTimer(nullptr, timer);
  g_session = nullptr;

  ASSERT_NE(session.popup, nullptr) << "the popup never showed";
  ASSERT_TRUE(session.selectionShown) << "the item under the pointer was never selected";
  const DibSurface& shot = *session.capture;
  ASSERT_EQ(session.items.size(), 4u);

  // The gutter's divider on the unselected items: grey then white, two columns, over the
  // item's top 24 rows at most; the rest in the theme's menu colour.
  for (int index : {0, 3}) {
    SCOPED_TRACE(index);
    const RECT r = session.items[static_cast<size_t>(index)];
    ASSERT_GT(r.bottom - r.top, 2);
    for (int y = r.top; y < std::min(r.bottom, r.top + 24); ++y) {
      EXPECT_EQ(shot.Pixel(r.left + 22, y), kDividerDark) << "row " << y;
      EXPECT_EQ(shot.Pixel(r.left + 23, y), kWhite) << "row " << y;
    }
    EXPECT_EQ(shot.Pixel(r.left + 10, r.bottom - 1), kMenu);
    EXPECT_EQ(shot.Pixel(r.right - 5, r.top + 2), kMenu);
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

}  // namespace
