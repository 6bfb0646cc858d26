#include "menus/XPMenu.h"

#include "classlib/Bitmap.h"
#include "classlib/Canvas.h"
#include "classlib/Menus.h"
#include "menus/GlobalImages.h"

TXPMenuTheme* XPMenuTheme = nullptr;

namespace {

constexpr int kGutterSize = 24;
constexpr int kCheckBoxSize = 20;
constexpr int kGlyphSize = 16;

constexpr TColor kDividerDark = RGB(227, 227, 227);
constexpr TColor kDividerLight = RGB(255, 255, 255);
constexpr TColor kLitSelection = RGB(255, 198, 170);
constexpr TColor kLitCheckSelected = RGB(255, 162, 117);
constexpr TColor kLitFrame = RGB(255, 0, 0);

// Solid whatever the caller left: a clear brush fills nothing.
void Fill(TCanvas& canvas, const RECT& r, TColor color) {
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(color);
  canvas.FillRect(r);
}

void Frame(TCanvas& canvas, const RECT& r, TColor color) {
  canvas.Brush().SetColor(color);
  canvas.FrameRect(r);
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color) {
  canvas.Pen().SetColor(color);
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

void StartXPMenu() { XPMenuTheme = new TXPMenuTheme; }

void StopXPMenu() {
  delete XPMenuTheme;
  XPMenuTheme = nullptr;
}

}  // namespace

TXPMenuTheme::TXPMenuTheme() = default;
TXPMenuTheme::~TXPMenuTheme() = default;

void TXPMenuTheme::SetMenuColor(TColor color) {
  menuColor_ = color;
  FreeGutter();
}

const TBitmap& TXPMenuTheme::Gutter() {
  if (!gutter_) BuildGutter();
  return *gutter_;
}

void TXPMenuTheme::FreeGutter() { gutter_.reset(); }

void TXPMenuTheme::BuildGutter() {
  FreeGutter();
  auto gutter = std::make_unique<TBitmap>();
  gutter->SetSize(kGutterSize, kGutterSize);
  {
    TBitmapCanvas canvas(*gutter);
    Fill(canvas, {0, 0, kGutterSize, kGutterSize}, menuColor_);
    Line(canvas, kGutterSize - 2, 0, kGutterSize - 2, kGutterSize, kDividerDark);
    Line(canvas, kGutterSize - 1, 0, kGutterSize - 1, kGutterSize, kDividerLight);
  }
  gutter_ = std::move(gutter);
}

void TXPMenuTheme::DrawSeparator(TCanvas& canvas, RECT r) {
  Fill(canvas, r, menuColor_);
  canvas.Draw(r.left, r.top, Gutter());
  const int y = (r.top + r.bottom) / 2;
  Line(canvas, r.left + 31, y, r.right, y, kDividerDark);
  Line(canvas, r.left + 31, y + 1, r.right, y + 1, kDividerLight);
}

void TXPMenuTheme::DrawItem(TCanvas& canvas, RECT r, TOwnerDrawState state,
                            std::int32_t imageIndex, std::int32_t tag) {
  const bool tagged = HighlightTag == tag && HighlightTag > 0;
  if (tagged) {
    // Memory DCs belong to no window: the rectangle then stays in canvas coordinates.
    HWND window = WindowFromDC(canvas.Handle());
    POINT origin = {0, 0};
    if (window) ClientToScreen(window, &origin);
    HighlightRect = r;
    OffsetRect(&HighlightRect, origin.x, origin.y);
    HighlightWnd = window;
  }
  const bool selected = state & odSelected;
  const bool checked = state & odChecked;
  const bool grayed = state & odGrayed;
  const bool lit = tagged && HighlightActive;

  RECT selection = r;
  selection.bottom = r.bottom - 1;
  const RECT checkBox = {r.left + 1, r.top + 1, r.left + 1 + kCheckBoxSize,
                         r.top + 1 + kCheckBoxSize};

  Fill(canvas, r, menuColor_);
  canvas.Draw(r.left, r.top, Gutter());
  if (selected) {
    Fill(canvas, selection, lit ? kLitSelection : SelectionColor);
    Frame(canvas, selection, lit ? kLitFrame : FrameColor);
  }
  if (checked) {
    TColor fill = selected ? CheckSelectedColor : CheckColor;
    if (lit) fill = selected ? kLitCheckSelected : CheckColor;
    Fill(canvas, checkBox, fill);
    RECT frame = checkBox;
    if (selected) InflateRect(&frame, 1, 1);
    Frame(canvas, frame, lit ? kLitFrame : FrameColor);
  }
  const bool hasGlyph = imageIndex >= 0 && (imageIndex & GlyphIndexFlag);
  if (hasGlyph)
    DrawGlyph(canvas, imageIndex, checkBox.left + 2, checkBox.top + 2, kGlyphSize, selected,
              grayed, checked);
  if (checked && !hasGlyph) DrawMenuCheckMark(canvas, checkBox);
  if (lit) {
    Frame(canvas, selection, kLitFrame);
    InflateRect(&selection, -1, -1);
    Frame(canvas, selection, kLitFrame);
  }
  canvas.Font().SetColor(clBlack);
  canvas.Pen().SetColor(clBlack);
  canvas.Brush().SetColor(clBlack);
}

const ModuleEntry kXPMenuModule = {"XPMenu", StartXPMenu, StopXPMenu};
