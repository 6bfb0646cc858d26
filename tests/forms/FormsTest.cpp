// TForm's side of its menus: short-cuts through the message loop's check, menu commands,
// and where the context menu opens. The form stays hidden; the keys' modifiers are the
// thread's keyboard state (SetKeyboardState), as GetKeyState reads it for a message.

#include "forms/Forms.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tests/classlib/Surface.h"

namespace {

struct Key {
  BYTE key;
  bool ctrl = false, shift = false, alt = false;
};

// Sets the modifiers as held while the message is handled; all up again afterwards.
class HeldModifiers {
public:
  explicit HeldModifiers(const Key& key) {
    BYTE state[256] = {};
    if (key.ctrl) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    if (key.shift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    if (key.alt) state[VK_MENU] = state[VK_LMENU] = 0x80;
    SetKeyboardState(state);
  }
  ~HeldModifiers() {
    BYTE state[256] = {};
    SetKeyboardState(state);
  }
};

class ShortCutForm : public ::testing::Test {
protected:
  void SetUp() override {
    TMenuItem& file = Add(bar.Items(), "&File");
    Add(file, "&New", scCtrl | 'N');
    Add(file, "&Locked", scCtrl | 'L').Enabled = false;
    Add(file, "&Hidden", scCtrl | 'H').Visible = false;
    Add(file, "-", scCtrl | 'D');
    TMenuItem& recent = Add(file, "&Recent");
    recent.Enabled = false;
    Add(recent, "&One", scCtrl | '1');
    Add(file, "&Stop", VK_F5).Enabled = false;
    Add(file, "&Refresh", VK_F5);
    Add(file, "&Refresh again", VK_F5);
    Add(file, "E&xit", scAlt | 'X');
    Add(file, "&Grid", scCtrl | scShift | 'G').AutoCheck = true;
    Add(popup.Items(), "Cu&t", scCtrl | 'X');
    form.SetMenu(&bar);
    form.PopupMenu = &popup;
    form.Create("ShortCutForm", {10, 10, 300, 200});
  }
  void TearDown() override { form.Destroy(); }

  TMenuItem& Add(TMenuItem& parent, const char* caption, TShortCut shortCut = 0) {
    TMenuItem& item = parent.Add(std::make_unique<TMenuItem>());
    item.Caption = caption;
    item.ShortCut = shortCut;
    item.OnClick = [this](TMenuItem& sender) { ++clicks[sender.Caption]; };
    items[caption] = &item;
    return item;
  }

  TMainMenu bar;
  TPopupMenu popup;
  TForm form;
  std::map<std::string, TMenuItem*> items;
  std::map<std::string, int> clicks;
};

TEST_F(ShortCutForm, AKeyRunsTheEnabledVisibleItemWithThatShortCutOnce) {
  ASSERT_NE(form.Handle(), nullptr);
  const struct {
    const char* name;
    UINT message;
    Key key;
    const char* runs;  // null: none, and the loop goes on with the message
  } cases[] = {
      {"an item of the menu bar", WM_KEYDOWN, {'N', true}, "&New"},
      {"an item of the popup tied to the form", WM_KEYDOWN, {'X', true}, "Cu&t"},
      {"with Alt, as WM_SYSKEYDOWN", WM_SYSKEYDOWN, {'X', false, false, true}, "E&xit"},
      {"of the several with the key, the first enabled one", WM_KEYDOWN, {VK_F5}, "&Refresh"},
      {"every modifier counts", WM_KEYDOWN, {'G', true, true}, "&Grid"},
      {"a disabled item", WM_KEYDOWN, {'L', true}, nullptr},
      {"an invisible item", WM_KEYDOWN, {'H', true}, nullptr},
      {"below a disabled item", WM_KEYDOWN, {'1', true}, nullptr},
      {"a separator", WM_KEYDOWN, {'D', true}, nullptr},
      {"a key no item has", WM_KEYDOWN, {'Q', true}, nullptr},
      {"the key without its modifier", WM_KEYDOWN, {'N'}, nullptr},
      {"the key with a modifier too many", WM_KEYDOWN, {'N', true, true}, nullptr},
      {"a character, not a key", WM_CHAR, {'N', true}, nullptr},
  };
  for (const auto& c : cases) {
    clicks.clear();
    bool taken = false;
    {
      const HeldModifiers held(c.key);
      const MSG message = {form.Handle(), c.message, c.key.key, 0, 0, {}};
      taken = IsShortCutMessage(message);
    }
    EXPECT_EQ(taken, c.runs != nullptr) << c.name;
    for (const auto& [caption, count] : clicks)
      EXPECT_EQ(count, c.runs && caption == c.runs ? 1 : 0) << c.name << ": " << caption;
    if (c.runs) {
      EXPECT_EQ(clicks[c.runs], 1) << c.name;
    }
  }
}

TEST_F(ShortCutForm, AShortCutTogglesACheckItemAndTheOpeningMenuShowsIt) {
  const HMENU file = GetSubMenu(bar.Handle(), 0);
  const auto shownChecked = [&] {
    SendMessageA(form.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    const int position = GetMenuItemCount(file) - 1;
    return (GetMenuState(file, static_cast<UINT>(position), MF_BYPOSITION) & MF_CHECKED) != 0;
  };
  const MSG ctrlShiftG = {form.Handle(), WM_KEYDOWN, 'G', 0, 0, {}};
  for (bool checked : {true, false}) {
    {
      const HeldModifiers held({'G', true, true});
      ASSERT_TRUE(IsShortCutMessage(ctrlShiftG));
    }
    EXPECT_EQ(items["&Grid"]->Checked, checked);
    EXPECT_EQ(shownChecked(), checked);
  }
}

TEST_F(ShortCutForm, NothingRunsForAnotherWindowOrADisabledForm) {
  const HeldModifiers held({'N', true});
  const MSG elsewhere = {GetDesktopWindow(), WM_KEYDOWN, 'N', 0, 0, {}};
  EXPECT_FALSE(IsShortCutMessage(elsewhere));
  EnableWindow(form.Handle(), FALSE);
  const MSG disabled = {form.Handle(), WM_KEYDOWN, 'N', 0, 0, {}};
  EXPECT_FALSE(IsShortCutMessage(disabled));
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ShortCutForm, AMenuOrAcceleratorCommandRunsItsItemAControlsNotificationNot) {
  const struct {
    const char* name;
    const char* item;
    WORD notification;
    bool fromControl;
    bool runs;
  } cases[] = {
      {"from a menu", "&New", 0, false, true},
      {"from an accelerator", "&New", 1, false, true},
      {"of the popup, from an accelerator", "Cu&t", 1, false, true},
      {"a control's notification with the same number", "&New", 1, true, false},
  };
  for (const auto& c : cases) {
    clicks.clear();
    const LPARAM control = c.fromControl ? reinterpret_cast<LPARAM>(form.Handle()) : 0;
    SendMessageA(form.Handle(), WM_COMMAND,
                 MAKEWPARAM(items[c.item]->Command(), c.notification), control);
    EXPECT_EQ(clicks[c.item], c.runs ? 1 : 0) << c.name;
  }
}

// A class brush may be a system colour's index plus one
// (https://learn.microsoft.com/en-us/windows/win32/api/winuser/ns-winuser-wndclassa,
// hbrBackground), and DefWindowProc erases with it. Wine's default colours give the window
// and the menu the same white. So the erased pixel alone cannot tell which index the class
// names, and the brush is read back as well.
TEST(FormWindowClass, ErasesTheClientAreaInTheSystemsWindowColour) {
  TForm form;
  form.Create("FormWindowClass", {10, 10, 110, 110});
  ASSERT_NE(form.Handle(), nullptr);
  const DibSurface surface(8, 8, RGB(1, 2, 3));
  EXPECT_NE(SendMessageA(form.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface.dc()), 0), 0);
  EXPECT_EQ(surface.Pixel(4, 4), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(GetClassLongPtrA(form.Handle(), GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_WINDOW + 1))
      << "the window colour's index plus one";
}

TEST(ContextMenuPoint, TheClientAreaSignedOrItsCornerForTheKeyboardElseNone) {
  // Left of the primary monitor's origin: points there have negative coordinates.
  TForm form;
  form.Create("ContextMenuPoint", {-300, 100, 100, 400});
  ASSERT_NE(form.Handle(), nullptr);
  RECT client = {};
  GetClientRect(form.Handle(), &client);
  POINT origin = {0, 0};
  ClientToScreen(form.Handle(), &origin);
  RECT window = {};
  GetWindowRect(form.Handle(), &window);
  ASSERT_LT(origin.x + 20, 0);
  const struct {
    const char* name;
    POINT sent;  // screen coordinates
    bool opens;
    POINT expected;
  } cases[] = {
      {"the keyboard's -1: near the client area's corner", {-1, -1}, true,
       {origin.x + 8, origin.y + 8}},
      {"a click in the client area, left of the origin", {origin.x + 20, origin.y + 30}, true,
       {origin.x + 20, origin.y + 30}},
      {"a click right of the origin", {origin.x + client.right - 5, origin.y + 30}, true,
       {origin.x + client.right - 5, origin.y + 30}},
      {"a click on the title bar", {origin.x + 20, window.top + 5}, false, {}},
      {"a click below the client area", {origin.x + 20, origin.y + client.bottom + 1}, false, {}},
  };
  for (const auto& c : cases) {
    POINT at = {12345, 12345};
    const LPARAM lParam = MAKELPARAM(static_cast<WORD>(c.sent.x), static_cast<WORD>(c.sent.y));
    EXPECT_EQ(ContextMenuPoint(form.Handle(), lParam, at), c.opens) << c.name;
    if (c.opens) {
      EXPECT_EQ(at.x, c.expected.x) << c.name;
      EXPECT_EQ(at.y, c.expected.y) << c.name;
    }
  }
}

}  // namespace
