#pragma once
// TXPMenuItem: a menu item painted by XPMenuTheme in the drop-downs of left-to-right menus.
// In right-to-left menus, and outside any menu, it paints in a classic sunken-and-raised
// style of its own. In left-to-right menus these items keep TMenuItem's standard painting,
// and only they fire its draw events:
// - the items of the menu bar;
// - all items while there is no theme;
// - items other than separators whose image list has Tag 0.
// A separator in a drop-down is the theme's line, whatever the image list's Tag. The themed
// painting draws no caption or short-cut text. A descendant that shows text draws it after
// calling AdvancedDrawItem.

#include "classlib/Menus.h"

class TXPMenuItem : public TMenuItem {
public:
  // What descendants that paint their own text show as the short-cut; this class's own
  // painting shows ShortCut.
  TShortCut DisplayShortCut = 0;

  void AdvancedDrawItem(TCanvas& canvas, RECT rect, TOwnerDrawState state,
                        bool topLevel) override;
};
