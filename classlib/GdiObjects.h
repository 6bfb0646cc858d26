#pragma once
// Makers for every GDI object and memory DC the class library creates, each handed out in
// its owner, and the guard that selects an object into a DC for a scope.
// The makers raise EOutOfResources when GDI refuses.

#include "classlib/Handles.h"

BrushHandle NewSolidBrush(COLORREF color);
PenHandle NewSolidPen(COLORREF color);  // one pixel wide
// A brush that tiles bitmap, which the caller keeps alive while the brush is in use.
BrushHandle NewPatternBrush(HBITMAP bitmap);
FontHandle NewFont(const LOGFONTA& font);
// A top-down 32-bit DIB section, all pixels zero; bits, if given, receives its pixels.
BitmapHandle NewDibSection32(int width, int height, void** bits = nullptr);
// A monochrome bitmap, all bits zero.
BitmapHandle NewMonoBitmap(int width, int height);
MemoryDC NewMemoryDC(HDC compatibleWith);
// LoadBitmapA of a predefined system bitmap (OBM_...); an empty owner when there is none.
BitmapHandle LoadSystemBitmap(int id);

// SelectObject for a scope: the DC gets its previous object back on destruction. A failed
// select (a bitmap already selected into another DC) leaves the DC as it was.
class SelectGuard {
public:
  SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectGuard() {
    if (previous_) SelectObject(dc_, previous_);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

  bool Selected() const { return previous_ != nullptr; }

private:
  HDC dc_;
  HGDIOBJ previous_;
};

// SaveDC for a scope: everything set on the DC meanwhile (clip, objects, colours) is
// undone by RestoreDC on destruction, an exception's way out included.
class SavedDCState {
public:
  explicit SavedDCState(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~SavedDCState() {
    if (saved_) RestoreDC(dc_, saved_);
  }
  SavedDCState(const SavedDCState&) = delete;
  SavedDCState& operator=(const SavedDCState&) = delete;

  // False when SaveDC failed: what is set on the DC then stays.
  bool Saved() const { return saved_ != 0; }

private:
  HDC dc_;
  int saved_;
};
