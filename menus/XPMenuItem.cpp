#include "menus/XPMenuItem.h"

#include "classlib/Canvas.h"
#include "classlib/ImageList.h"
#include "classlib/Patterns.h"
#include "menus/XPMenu.h"
#include "menus/XPMenuItemTesting.h"

namespace {

TXPMenuSystem RunningSystem() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) return {true, true};
  const DWORD major = version.dwMajorVersion;
  return {major > 4 || (major == 4 && version.dwMinorVersion > 0),
          major > 4 && version.dwPlatformId == VER_PLATFORM_WIN32_NT};
}

const XPMenuItemCalls kSystemCalls = {RunningSystem};
constinit TestSeam<XPMenuItemCalls> g_seam(kSystemCalls);

// The working values that the two branches share.
struct ItemPaint {
  TCanvas& canvas;
  RECT r;
  TOwnerDrawState state;
  bool topLevel;
  TCustomImageList* imageList;
};

}  // namespace

TestSeam<XPMenuItemCalls>& XPMenuItemSeam() { return g_seam; }

namespace {

class Painter {
public:
  Painter(TXPMenuItem& item, const ItemPaint& paint) : item_(item), p_(paint) {}

  // Standard painting is TMenuItem's own, called past our override.
  void Standard() { item_.TMenuItem::AdvancedDrawItem(p_.canvas, p_.r, p_.state, p_.topLevel); }

  void DrawThemed() {
    if (p_.topLevel) {
      p_.canvas.Brush().SetColor(clBtnFace);
      Standard();
    } else if (!XPMenuTheme) {  // NOLINT(bugprone-branch-clone): each case in the theme's own order
      Standard();
    } else if (item_.IsLine()) {
      XPMenuTheme->DrawSeparator(p_.canvas, p_.r);
    } else if (p_.imageList && p_.imageList->Tag() == 0) {
      Standard();
    } else {
      XPMenuTheme->DrawItem(p_.canvas, p_.r, p_.state, item_.ImageIndex, item_.Tag);
    }
  }

  void DrawClassic();

private:
  TXPMenuItem& item_;
  ItemPaint p_;
};

void Painter::DrawClassic() {
  TCanvas& canvas = p_.canvas;
  RECT& r = p_.r;
  const bool selected = (p_.state & odSelected) != 0;
  const TXPMenuSystem system = XPMenuItemSeam()->System();
  const bool modern = system.Modern;
  TCustomImageList* images = p_.imageList;
  bool glyphShown = false;

  if (!selected) canvas.FillRect(r);
  RECT g = {0, r.top + 1, r.right - 1, 0};
  if (item_.Caption == "-") {
    canvas.FillRect(r);
    g.left = g.right + 2;
    g.right = 0;
    g.bottom = g.top;  // left open by the layout; a checked separator's box is flat
  } else {
    const bool imageInRange = images && item_.ImageIndex >= 0 && item_.ImageIndex < images->Count();
    const bool useImage = images && (imageInRange || item_.Checked);
    if (useImage) {
      glyphShown = true;
      g.left = g.right - images->Width();
      g.bottom = g.top + images->Height();
      if (item_.Checked) {
        g.left -= 1;
        g.bottom += 1;
        const TColor brushColor = canvas.Brush().Color();
        if (!selected)
          canvas.Brush().SetBitmap(&AllocPatternBitmap(clBtnFace, clBtnHighlight));
        else
          canvas.Brush().SetColor(clBtnFace);
        canvas.FillRect(g);
        canvas.Brush().SetColor(brushColor);
        g.right -= 1;
        g.top += 1;
      }
      if (imageInRange)
        images->Draw(canvas, g.left, g.top, item_.ImageIndex, item_.Enabled);
      else
        DrawMenuCheckMark(canvas, g);
      if (item_.Checked) {
        g.right -= 1;
        g.bottom -= 1;
      }
    } else if (images && !p_.topLevel) {
      g.left = g.right - images->Width();
      g.bottom = g.top + images->Height();
    } else {
      g.left = g.right;
      g.bottom = g.top;
    }
  }
  g.left -= 1;
  g.top -= 1;
  g.right += 2;
  g.bottom += 2;
  if (item_.Checked || (selected && glyphShown))
    canvas.DrawEdge(g, item_.Checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  if (selected) {
    if (glyphShown) r.right = g.left - 1;
    if (!(modern && p_.topLevel)) canvas.Brush().SetColor(clHighlight);
    canvas.FillRect(r);
  }
  if (p_.topLevel && modern) {
    if (selected)
      canvas.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT);
    else if (p_.state & odHotLight)
      canvas.DrawEdge(r, BDR_RAISEDINNER, BF_RECT);
    if (!selected) OffsetRect(&r, 0, -1);
  }
  if (!(selected && glyphShown)) r.right = g.left - 1;
  r.left += 2;
  r.right -= 1;

  UINT flags = DT_LEFT | DT_EXPANDTABS | DT_SINGLELINE;
  if (system.HidePrefix && (p_.state & odNoAccel)) flags |= DT_HIDEPREFIX;
  const RECT save = r;
  if (p_.state & odDefault) canvas.Font().SetBold(true);
  item_.DoDrawText(canvas, item_.Caption, r, selected, flags | DT_CALCRECT | DT_NOCLIP);
  r.left = save.left;
  r.right = save.right;
  OffsetRect(&r, 0, ((save.bottom - save.top) - (r.bottom - r.top)) / 2);
  if (p_.topLevel && selected && modern) OffsetRect(&r, 1, 0);
  item_.DoDrawText(canvas, item_.Caption, r, selected, flags);

  if (item_.ShortCut != 0 && !p_.topLevel) {
    const std::string text = ShortCutToText(item_.ShortCut);
    // A canvas coordinate: the short-cut stands at the menu's left end.
    r.left = 10;
    r.right = 10 + canvas.TextWidth(text);
    item_.DoDrawText(canvas, text, r, selected, DT_RIGHT);
  }
}

}  // namespace

void TXPMenuItem::AdvancedDrawItem(TCanvas& canvas, RECT rect, TOwnerDrawState state,
                                   bool topLevel) {
  TMenu* parentMenu = GetParentMenu();
  Painter painter(*this, {canvas, rect, state, topLevel, GetImageList()});
  if (parentMenu && !parentMenu->IsRightToLeft())
    painter.DrawThemed();
  else
    painter.DrawClassic();
}
