#pragma once
// The window side of owner-drawn menus: a window procedure hands its WM_MEASUREITEM,
// WM_DRAWITEM and WM_MENUCHAR here first.

#include <windows.h>

// Answers the messages for menu items of a TMenu (their item data is the TMenuItem) and
// returns false for every other message and item:
// - WM_MEASUREITEM: MeasureItem on a canvas with the menu font;
// - WM_DRAWITEM: AdvancedDrawItem with a canvas on the item's DC (menu font, brush clMenu,
//   font colour clMenuText or clHighlightText when selected), the item state as
//   TOwnerDrawState, and the painting clipped to the item's rectangle;
// - WM_MENUCHAR: the caption mnemonics ("&x"; "&&" is a literal ampersand) of the menu's
//   items, case-insensitively, disabled items and separators left out: one match runs its
//   item, several select the next one after the current selection. No match: false.
// window is the one that owns the menu, the window procedure's own.
bool HandleMenuOwnerDraw(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         LRESULT& result);
