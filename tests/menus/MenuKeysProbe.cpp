// A form with a menu bar and a context menu of themed items for the keyboard test
// (menu_keys_test.sh): it prints one line for each event the test checks, flushed at once:
//   ready                 the window is shown
//   focus                 the window got the keyboard focus
//   popup <caption>       the drop-down of a menu-bar item opened
//   popup context         the context menu opened
//   select <caption>      an item of a drop-down became the selected one
//   checked <caption>     an item was painted with its check
//   command <caption>     an item ran
//   context inside        the context menu opened with its first item in the client area
//   context outside       ... elsewhere
// The File menu is laid out as the demo's; E&xit closes the probe.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "classlib/Menus.h"
#include "forms/Forms.h"
#include "menus/GlobalImages.h"
#include "menus/XPMenu.h"
#include "menus/XPMenuItem.h"
#include "runtime/ModuleRunner.h"

namespace {

void Print(const char* event, const std::string& caption = {}) {
  std::printf(caption.empty() ? "%s\n" : "%s %s\n", event, caption.c_str());
  std::fflush(stdout);
}

class TProbeItem : public TXPMenuItem {
public:
  void AdvancedDrawItem(TCanvas& canvas, RECT rect, TOwnerDrawState state,
                        bool topLevel) override {
    TXPMenuItem::AdvancedDrawItem(canvas, rect, state, topLevel);
    if (state & odChecked) Print("checked", Caption);
  }
};

TMenuItem& Add(TMenuItem& parent, const char* caption, TShortCut shortCut = 0,
               bool enabled = true) {
  TMenuItem& item = parent.Add(std::make_unique<TProbeItem>());
  item.Caption = caption;
  item.ShortCut = shortCut;
  item.Enabled = enabled;
  item.OnClick = [](TMenuItem& sender) { Print("command", sender.Caption); };
  return item;
}

// The item at position of menu, if it is one of ours.
const TMenuItem* ItemAt(HMENU menu, UINT position) {
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  if (!GetMenuItemInfoA(menu, position, TRUE, &info) || !IsLiveMenuItem(
          reinterpret_cast<const void*>(info.dwItemData)))
    return nullptr;
  return reinterpret_cast<const TMenuItem*>(info.dwItemData);
}

class TProbeForm : public TForm {
public:
  TProbeForm() {
    bar.OwnerDraw = true;
    TMenuItem& file = Add(bar.Items(), "&File");
    Add(file, "&New", scCtrl | 'N');
    Add(file, "&Open...", scCtrl | 'O');
    Add(file, "&Save", scCtrl | 'S');
    Add(file, "Save &as...", scCtrl | scShift | 'S');
    Add(file, "-");
    Add(file, "Print pre&view", 0, false);
    Add(file, "-");
    Add(file, "E&xit").OnClick = [this](TMenuItem& sender) {
      Print("command", sender.Caption);
      DestroyWindow(Handle());
    };
    TMenuItem& edit = Add(bar.Items(), "&Edit");
    Add(edit, "&Copy");
    Add(edit, "&Paste");
    Add(edit, "&Print");
    Add(edit, "-");
    Add(edit, "&Discard", 0, false);
    Add(edit, "&Duplicate");
    Add(edit, "R&&D &notes");
    TMenuItem& view = Add(bar.Items(), "&View");
    Add(view, "&Grid", scCtrl | 'G').AutoCheck = true;
    Add(view, "&Hidden", scCtrl | 'H').Visible = false;
    Add(view, "&Locked", scCtrl | 'L', false);

    context.OwnerDraw = true;
    Add(context.Items(), "Cu&t", scCtrl | 'X');
    Add(context.Items(), "&Word wrap").AutoCheck = true;
    PopupMenu = &context;
    SetMenu(&bar);
  }
  ~TProbeForm() override { Destroy(); }

protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_INITMENUPOPUP:
        if (reinterpret_cast<HMENU>(wParam) == context.Handle()) {
          Print("popup", "context");
        } else if (!HIWORD(lParam)) {
          const HMENU menu = bar.Handle();
          for (int i = 0; i < GetMenuItemCount(menu); ++i)
            if (GetSubMenu(menu, i) == reinterpret_cast<HMENU>(wParam))
              if (const TMenuItem* item = ItemAt(menu, static_cast<UINT>(i)))
                Print("popup", item->Caption);
        }
        break;
      case WM_MENUSELECT: {
        const HMENU menu = reinterpret_cast<HMENU>(lParam);
        const bool byPosition = HIWORD(wParam) & MF_POPUP;
        if (menu == context.Handle())
          PrintWhereContextIs();
        else if (menu && menu != bar.Handle() && HIWORD(wParam) != 0xFFFF)
          if (const TMenuItem* item = byPosition ? ItemAt(menu, LOWORD(wParam))
                                                 : bar.FindItem(LOWORD(wParam)))
            Print("select", item->Caption);
        break;
      }
      case WM_SETFOCUS:
        Print("focus");
        break;
      // What the test waits for in place of fixed pauses: the menu loop's ends, and a mark
      // (F9) that arrives after whatever the keys before it made.
      case WM_ENTERMENULOOP:
        Print("menu loop entered");
        break;
      case WM_EXITMENULOOP:
        Print("menu loop left");
        break;
      case WM_KEYDOWN:
        if (wParam == VK_F9) Print("mark");
        break;
      case WM_DESTROY:
        PostQuitMessage(0);
        break;
    }
    return TForm::WndProc(message, wParam, lParam);
  }

private:
  void PrintWhereContextIs() {
    RECT item = {}, client = {};
    if (!GetMenuItemRect(nullptr, context.Handle(), 0, &item) ||
        !GetClientRect(Handle(), &client))
      return;
    POINT corner = {item.left, item.top};
    ScreenToClient(Handle(), &corner);
    Print("context", PtInRect(&client, corner) ? "inside" : "outside");
  }

  TMainMenu bar;
  TPopupMenu context;
};

void Run() {
  TProbeForm form;
  form.Create("Menu keys", {40, 40, 440, 340});
  ShowWindow(form.Handle(), SW_SHOW);
  UpdateWindow(form.Handle());
  Print("ready");
  RunMessageLoop();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  static const ModuleEntry modules[] = {kGlobalImagesModule, kXPMenuModule};
  return RunModules(modules, Run);
}
