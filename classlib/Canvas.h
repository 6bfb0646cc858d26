#pragma once
// TCanvas: drawing on a device context with a brush, a pen and a font, as the VCL's canvas
// does. The canvas borrows the DC. The GDI objects for its tools are its own: a drawing call
// selects the ones it needs, made anew after a tool changed; destruction puts the DC's own
// objects back and deletes the canvas's. One canvas per DC at a time.
// Like the VCL's, the brush also gives the DC its background colour and the font its text
// colour. Those colour a monochrome bitmap drawn with Draw: 0 bits in the font colour, 1
// bits in the brush colour.

#include <string>

#include "classlib/Colors.h"
#include "classlib/Handles.h"

class TBitmap;

enum class TBrushStyle { bsSolid, bsClear };

// Setting a colour drops the bitmap; a clear brush fills nothing and draws text on a
// transparent background.
class TBrush {
public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // Tiles bitmap (kept alive by the caller) in place of the colour; null goes back to it.
  const TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(const TBitmap* bitmap);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);

private:
  friend class TCanvas;
  TColor color_ = clWhite;
  const TBitmap* bitmap_ = nullptr;
  TBrushStyle style_ = TBrushStyle::bsSolid;
  bool changed_ = true;
};

class TPen {
public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);

private:
  friend class TCanvas;
  TColor color_ = clBlack;
  bool changed_ = true;
};

// A font made once and lent to canvases, in its own weight and in bold, for text that is
// measured and drawn often in one face (menu items). Its objects are made on first use and
// deleted with it, which must come after every canvas that uses it.
class TSharedFont {
public:
  explicit TSharedFont(const LOGFONTA& font) : logFont_(font) {}
  TSharedFont(const TSharedFont&) = delete;
  TSharedFont& operator=(const TSharedFont&) = delete;

  const LOGFONTA& LogFont() const { return logFont_; }
  // The font's object in its own weight, or in FW_BOLD, made on first use. Each raises
  // EOutOfResources when GDI refuses the object.
  HFONT RegularHandle() { return MadeOnce(regular_, logFont_.lfWeight); }
  HFONT BoldHandle() { return MadeOnce(bold_, FW_BOLD); }

private:
  HFONT MadeOnce(FontHandle& object, LONG weight);

  LOGFONTA logFont_;
  FontHandle regular_;
  FontHandle bold_;
};

// Starts as the system's default GUI font.
class TFont {
public:
  TFont();
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool Bold() const { return logFont_.lfWeight >= FW_BOLD; }
  void SetBold(bool bold);
  // Takes face, size and style from font; keeps the colour.
  void Assign(const LOGFONTA& font);
  // Takes face, size and style from font and draws with its objects, while the weight is
  // the font's own or bold; keeps the colour. Assign ends the sharing.
  void Share(TSharedFont& font);

private:
  friend class TCanvas;
  // The shared font's object for the current weight, or null.
  HFONT Lent();

  TColor color_ = clWindowText;
  LOGFONTA logFont_;
  TSharedFont* shared_ = nullptr;
  bool objectChanged_ = true;  // logFont_ needs a new object
  bool colorChanged_ = true;
};

class TCanvas {
public:
  explicit TCanvas(HDC dc);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The DC drawn on, by the VCL's name (TCanvas.Handle); handles/KernelHandles.h says why.
  HDC Handle() const { return dc_; }
  TBrush& Brush() { return brush_; }
  TPen& Pen() { return pen_; }
  TFont& Font() { return font_; }

  // Rectangles: right and bottom edges exclusive.
  void FillRect(const RECT& rect);
  // A one-pixel border just inside rect, in the brush colour.
  void FrameRect(const RECT& rect);
  void MoveTo(int x, int y);
  // A line in the pen colour from the current position; the end point is not painted.
  void LineTo(int x, int y);
  // The whole bitmap with its top-left corner at (x, y); see TBitmap for transparency.
  void Draw(int x, int y, const TBitmap& bitmap);
  int TextWidth(const std::string& text);
  // DrawTextA with the canvas's font, in its colour, on the brush's background (none for a
  // clear brush). With DT_CALCRECT rect receives the text's bounds. Returns the height.
  int DrawText(const std::string& text, RECT& rect, UINT flags);
  // ::DrawEdge in the system's 3-D colours: edge BDR_..., flags BF_...
  void DrawEdge(RECT rect, UINT edge, UINT flags);

private:
  void RequireBrush();
  void RequirePen();
  void RequireFont();

  HDC dc_;
  TBrush brush_;
  TPen pen_;
  TFont font_;
  // The DC's own objects, put back on destruction; null until the first select.
  HGDIOBJ originalBrush_ = nullptr;
  HGDIOBJ originalPen_ = nullptr;
  HGDIOBJ originalFont_ = nullptr;
  BrushHandle brushObject_;
  PenHandle penObject_;
  FontHandle fontObject_;
};
