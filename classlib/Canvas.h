#pragma once
// TCanvas: drawing on a device context with a brush, a pen and a font, as the VCL's canvas
// does. The canvas borrows the DC. The GDI objects for its tools are its own: a drawing call
// selects the ones it needs, made anew after a tool changed; destruction puts the DC's own
// objects back and deletes the canvas's. One canvas per DC at a time.
// Like the VCL's, the brush also gives the DC its background colour and the font its text
// colour, which colour a monochrome bitmap drawn with Draw (0 bits in the font colour, 1
// bits in the brush colour).

#include <string>

#include "classlib/Colors.h"
#include "classlib/Handles.h"

class TBitmap;

class TBrush {
public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);

private:
  friend class TCanvas;
  TColor color_ = clWhite;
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

// Starts as the system's default GUI font.
class TFont {
public:
  TFont();
  TColor Color() const { return color_; }
  void SetColor(TColor color);

private:
  friend class TCanvas;
  TColor color_ = clWindowText;
  LOGFONTA logFont_;
  bool objectChanged_ = true;  // logFont_ needs a new object
  bool colorChanged_ = true;
};

class TCanvas {
public:
  explicit TCanvas(HDC dc);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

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
