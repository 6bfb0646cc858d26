#pragma once
// TXPMenuItem: a menu item painted by XPMenuTheme in the drop-downs of left-to-right menus,
// and in a classic sunken-and-raised style of its own in right-to-left menus and outside
// any menu. Menu-bar items of left-to-right menus, items whose image list has Tag 0, and
// all items while there is no theme keep TMenuItem's standard painting (and only then fire
// its draw events). The themed painting draws no caption or short-cut text: a descendant
// that shows text draws it after calling AdvancedDrawItem.

#include "classlib/Menus.h"

class TXPMenuItem : public TMenuItem {
public:
  // What descendants that paint their own text show as the short-cut; this class's own
  // painting shows ShortCut.
  TShortCut DisplayShortCut = 0;

  void AdvancedDrawItem(TCanvas& canvas, RECT rect, TOwnerDrawState state,
                        bool topLevel) override;
};

// The facts about Windows that the classic painting depends on.
struct TXPMenuSystem {
  bool Modern;      // Windows 98 / NT 4.0 SP or later: flat menu-bar items with hot tracking
  bool HidePrefix;  // Windows 2000 or later NT: DT_HIDEPREFIX works
};
// The running system's, or what SetXPMenuSystem set.
TXPMenuSystem XPMenuSystem();
// Tests: paint as on the given system; null goes back to the running one.
void SetXPMenuSystem(const TXPMenuSystem* system);
