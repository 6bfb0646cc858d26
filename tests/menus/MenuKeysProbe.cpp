// A window with a menu bar of themed items for the keyboard test (menu_keys_test.sh): it
// prints one line for each event the test checks, flushed at once:
//   ready                 the window is shown
//   focus                 the window got the keyboard focus
//   popup <caption>       the drop-down of a menu-bar item opened
//   select <caption>      an item of a drop-down became the selected one
//   command <caption>     an item ran

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "classlib/MenuWindow.h"
#include "classlib/Menus.h"
#include "menus/GlobalImages.h"
#include "menus/XPMenu.h"
#include "menus/XPMenuItem.h"
#include "runtime/ModuleRunner.h"

namespace {

TMainMenu* g_bar = nullptr;

void Print(const char* event, const std::string& caption = {}) {
  std::printf(caption.empty() ? "%s\n" : "%s %s\n", event, caption.c_str());
  std::fflush(stdout);
}

TMenuItem& Add(TMenuItem& parent, const char* caption, bool enabled = true) {
  TMenuItem& item = parent.Add(std::make_unique<TXPMenuItem>());
  item.Caption = caption;
  item.Enabled = enabled;
  item.OnClick = [](TMenuItem& sender) { Print("command", sender.Caption); };
  return item;
}

// The caption of the item at position of menu, searched through the whole bar.
const TMenuItem* ItemAt(HMENU menu, UINT position) {
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  if (!GetMenuItemInfoA(menu, position, TRUE, &info) || !IsLiveMenuItem(
          reinterpret_cast<const void*>(info.dwItemData)))
    return nullptr;
  return reinterpret_cast<const TMenuItem*>(info.dwItemData);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleMenuMessage(window, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_INITMENUPOPUP:
      if (!HIWORD(lParam)) {
        const HMENU bar = g_bar->Handle();
        for (int i = 0; i < GetMenuItemCount(bar); ++i)
          if (GetSubMenu(bar, i) == reinterpret_cast<HMENU>(wParam))
            if (const TMenuItem* item = ItemAt(bar, static_cast<UINT>(i)))
              Print("popup", item->Caption);
      }
      break;
    case WM_MENUSELECT: {
      const HMENU menu = reinterpret_cast<HMENU>(lParam);
      const bool byPosition = HIWORD(wParam) & MF_POPUP;
      if (menu && menu != g_bar->Handle() && HIWORD(wParam) != 0xFFFF) {
        const TMenuItem* item = byPosition ? ItemAt(menu, LOWORD(wParam))
                                           : g_bar->FindItem(LOWORD(wParam));
        if (item) Print("select", item->Caption);
      }
      break;
    }
    case WM_SETFOCUS:
      Print("focus");
      break;

    case WM_COMMAND:
      if (HIWORD(wParam) == 0 && g_bar->DispatchCommand(LOWORD(wParam))) return 0;
      break;
    case WM_DESTROY:
      SetMenu(window, nullptr);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void Run() {
  TMainMenu bar;
  bar.OwnerDraw = true;
  TMenuItem& edit = Add(bar.Items(), "&Edit");
  Add(edit, "&Copy");
  Add(edit, "&Paste");
  Add(edit, "&Print");
  Add(edit, "-");
  Add(edit, "&Discard", false);
  Add(edit, "&Duplicate");
  Add(edit, "R&&D &notes");
  TMenuItem& view = Add(bar.Items(), "&View");
  Add(view, "&Grid");
  g_bar = &bar;

  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = "MenuKeysProbe";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "MenuKeysProbe", "Menu keys", WS_OVERLAPPEDWINDOW, 40, 40,
                                400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
  SetMenu(window, bar.Handle());
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  Print("ready");
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  g_bar = nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  static const ModuleEntry modules[] = {kGlobalImagesModule, kXPMenuModule};
  return RunModules(modules, Run);
}
