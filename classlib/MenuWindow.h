#pragma once
// The window side of owner-drawn menus: a window procedure hands its WM_MEASUREITEM and
// WM_DRAWITEM here first.

#include <windows.h>

// Answers the two messages for menu items of a TMenu (their item data is the TMenuItem):
// MeasureItem on a canvas with the menu font; AdvancedDrawItem with a canvas on the item's
// DC (menu font, brush clMenu, font colour clMenuText or clHighlightText when selected) and
// the item state as TOwnerDrawState. Returns false for every other message and item.
bool HandleMenuOwnerDraw(UINT message, LPARAM lParam, LRESULT& result);
