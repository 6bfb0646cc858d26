#pragma once
// The window side of the class library's menus: a window procedure hands its menu messages
// here first (TForm does).

#include <windows.h>

// Answers the messages for menu items of a TMenu (their item data is the TMenuItem) and
// returns false for every other message and item:
// - WM_MEASUREITEM: MeasureItem on a canvas with the menu font;
// - WM_DRAWITEM: AdvancedDrawItem with a canvas on the item's DC and the item state as
//   TOwnerDrawState. The canvas has the menu font, brush clMenu, and font colour
//   clMenuText, or clHighlightText when selected. The painting is clipped to the item's
//   rectangle;
// - WM_MENUCHAR: the caption mnemonics ("&x"; "&&" is a literal ampersand) of the menu's
//   owner-drawn items, case-insensitively. Disabled items and separators are left out.
//   One match runs its item; several select the next one after the current selection.
//   No match: false. The system matches the "&" of standard items itself, and asks only
//   for the owner-drawn ones. Under Wine it matches those too: see the menu key test.
// Seen but left to the window as well (false):
// - WM_INITMENUPOPUP: the items' Checked, Enabled and Default written into the menu that
//   opens, so that it shows what Click or the program changed since it was built;
// - WM_SETTINGCHANGE: the menu font is read from the system's settings again.
// The menu font (and its bold form) is made once for every item's measuring and painting.
// window is the one that owns the menu, the window procedure's own.
bool HandleMenuMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result);
