#pragma once
// XPMenu: the flat, light look of owner-drawn menu items. TXPMenuTheme paints an item's
// background, gutter, selection box, check box and glyph or check mark, and separators;
// never the caption or short-cut text. One instance, XPMenuTheme, serves every menu of the
// process between this module's start-up and shutdown; outside that it is null.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "classlib/Colors.h"
#include "classlib/OwnerDrawState.h"
#include "runtime/ModuleRunner.h"

class TBitmap;
class TCanvas;

class TXPMenuTheme {
public:
  TXPMenuTheme();
  ~TXPMenuTheme();
  TXPMenuTheme(const TXPMenuTheme&) = delete;
  TXPMenuTheme& operator=(const TXPMenuTheme&) = delete;

  // One menu item into r. imageIndex is a glyph index when it carries GlyphIndexFlag; a
  // checked item without a glyph gets the system check mark. An item whose tag equals a
  // positive HighlightTag records its screen rectangle and window, and with HighlightActive
  // is painted in warm colours with a red border. Leaves the canvas's font, pen and brush
  // colours black. Both drawings fill with a solid brush, whatever style the brush had.
  void DrawItem(TCanvas& canvas, RECT r, TOwnerDrawState state, std::int32_t imageIndex,
                std::int32_t tag);
  // A separator into r. Leaves the brush at MenuColor and the pen white.
  void DrawSeparator(TCanvas& canvas, RECT r);

  // The 24 x 24 gutter picture, built on first use and kept until MenuColor changes.
  const TBitmap& Gutter();
  void BuildGutter();
  void FreeGutter();

  TColor MenuColor() const { return menuColor_; }
  void SetMenuColor(TColor color);  // the gutter is rebuilt on next use

  TColor CheckColor = RGB(230, 239, 244);          // check box of an item not selected
  TColor CheckSelectedColor = RGB(230, 239, 244);  // check box of a selected item
  TColor FrameColor = RGB(168, 216, 235);          // frames of selection and check boxes
  TColor SelectionColor = RGB(224, 237, 243);

  // Picking out one item: the owner sets HighlightTag (0 and below pick out nothing) and
  // HighlightActive, and reads HighlightRect (screen coordinates) and HighlightWnd after the
  // menu drew the item; they keep the values of the last tagged drawing.
  RECT HighlightRect = {};
  std::int32_t HighlightTag = 0;
  bool HighlightActive = false;
  HWND HighlightWnd = nullptr;

private:
  std::unique_ptr<TBitmap> gutter_;
  TColor menuColor_ = RGB(240, 240, 240);
};

extern TXPMenuTheme* XPMenuTheme;

// Start-up makes XPMenuTheme with the defaults; shutdown frees it and sets it to null.
// Starts after GlobalImages and stops before it.
extern const ModuleEntry kXPMenuModule;
