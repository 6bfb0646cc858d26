#pragma once
// Tests only: the facts about Windows that the classic painting depends on, asked of the
// running system on each painting, so that a test paints as on an older one.

#include "core/TestSeam.h"

struct TXPMenuSystem {
  bool Modern;      // a version above 4.0 (Windows 98 and Me, Windows 2000 and later NT):
                    // flat menu-bar items with hot tracking
  bool HidePrefix;  // Windows 2000 or later NT: DT_HIDEPREFIX works
};

struct XPMenuItemCalls {
  TXPMenuSystem (*System)();
};

TestSeam<XPMenuItemCalls>& XPMenuItemSeam();
