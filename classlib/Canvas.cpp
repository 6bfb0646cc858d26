#include "classlib/Canvas.h"

#include <utility>

#include "classlib/Bitmap.h"
#include "classlib/GdiObjects.h"

namespace {

// Selects made into dc in place of current, which is deleted once deselected.
template <class Owner>
void Replace(HDC dc, HGDIOBJ& original, Owner& current, Owner made) {
  HGDIOBJ previous = SelectObject(dc, made.get());
  if (!original) original = previous;
  current = std::move(made);
}

}  // namespace

void TBrush::SetColor(TColor color) {
  if (color == color_ && !bitmap_) return;
  color_ = color;
  bitmap_ = nullptr;
  changed_ = true;
}

void TBrush::SetBitmap(const TBitmap* bitmap) {
  if (bitmap == bitmap_) return;
  bitmap_ = bitmap;
  changed_ = true;
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == style_) return;
  style_ = style;
  changed_ = true;
}

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  changed_ = true;
}

TFont::TFont() {
  if (!GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont_, &logFont_))
    logFont_ = LOGFONTA{};
}

void TFont::SetBold(bool bold) {
  const LONG weight = bold ? FW_BOLD : FW_NORMAL;
  if (weight == logFont_.lfWeight) return;
  logFont_.lfWeight = weight;
  objectChanged_ = true;
}

void TFont::Assign(const LOGFONTA& font) {
  logFont_ = font;
  shared_ = nullptr;
  objectChanged_ = true;
}

void TFont::Share(TSharedFont& font) {
  logFont_ = font.LogFont();
  shared_ = &font;
  objectChanged_ = true;
}

HFONT TFont::Lent() {
  if (!shared_) return nullptr;
  if (logFont_.lfWeight == shared_->LogFont().lfWeight) return shared_->RegularHandle();
  if (logFont_.lfWeight == FW_BOLD) return shared_->BoldHandle();
  return nullptr;
}

HFONT TSharedFont::MadeOnce(FontHandle& object, LONG weight) {
  if (!object) {
    LOGFONTA font = logFont_;
    font.lfWeight = weight;
    object = NewFont(font);
  }
  return object.get();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  colorChanged_ = true;
}

TCanvas::TCanvas(HDC dc) : dc_(dc) {}

TCanvas::~TCanvas() {
  // The DC's own objects go back first: DeleteObject refuses selected objects.
  if (originalBrush_) SelectObject(dc_, originalBrush_);
  if (originalPen_) SelectObject(dc_, originalPen_);
  if (originalFont_) SelectObject(dc_, originalFont_);
}

void TCanvas::RequireBrush() {
  if (!brush_.changed_) return;
  const COLORREF rgb = ColorToRGB(brush_.color_);
  Replace(dc_, originalBrush_, brushObject_,
          brush_.bitmap_ && !brush_.bitmap_->Empty() ? NewPatternBrush(brush_.bitmap_->Handle())
                                                     : NewSolidBrush(rgb));
  SetBkColor(dc_, rgb);
  SetBkMode(dc_, brush_.style_ == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE);
  brush_.changed_ = false;
}

void TCanvas::RequirePen() {
  if (!pen_.changed_) return;
  Replace(dc_, originalPen_, penObject_, NewSolidPen(ColorToRGB(pen_.color_)));
  pen_.changed_ = false;
}

void TCanvas::RequireFont() {
  if (font_.objectChanged_) {
    if (HFONT lent = font_.Lent()) {
      HGDIOBJ previous = SelectObject(dc_, lent);
      if (!originalFont_) originalFont_ = previous;
      fontObject_.reset();  // deselected by now
    } else {
      Replace(dc_, originalFont_, fontObject_, NewFont(font_.logFont_));
    }
    font_.objectChanged_ = false;
  }
  if (font_.colorChanged_) {
    SetTextColor(dc_, ColorToRGB(font_.color_));
    font_.colorChanged_ = false;
  }
}

void TCanvas::FillRect(const RECT& rect) {
  RequireBrush();
  if (brush_.style_ == TBrushStyle::bsClear) return;
  ::FillRect(dc_, &rect, brushObject_.get());
}

void TCanvas::FrameRect(const RECT& rect) {
  RequireBrush();
  ::FrameRect(dc_, &rect, brushObject_.get());
}

void TCanvas::MoveTo(int x, int y) { MoveToEx(dc_, x, y, nullptr); }

void TCanvas::LineTo(int x, int y) {
  RequirePen();
  ::LineTo(dc_, x, y);
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  RequireBrush();
  RequireFont();
  bitmap.Draw(dc_, x, y);
}

int TCanvas::TextWidth(const std::string& text) {
  RequireFont();
  SIZE size = {};
  GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

int TCanvas::DrawText(const std::string& text, RECT& rect, UINT flags) {
  RequireBrush();
  RequireFont();
  return ::DrawTextA(dc_, text.data(), static_cast<int>(text.size()), &rect, flags);
}

void TCanvas::DrawEdge(RECT rect, UINT edge, UINT flags) { ::DrawEdge(dc_, &rect, edge, flags); }
