#pragma once
// GlobalImages: the process's glyphs. Four image lists, one per glyph size, and a table
// that says for each registered glyph which image of each list to draw in which state of
// its control. A control keeps a glyph index where it would keep an image index of its own:
// bit GlyphIndexFlag marks it, bits 0 to 15 give the table position, other bits are ignored.
// The lists and the table exist between this module's start-up and shutdown; outside that
// the globals are null.

#include <cstdint>
#include <memory>

#include "classlib/ImageList.h"
#include "runtime/ModuleRunner.h"

class TCanvas;
class TList;

inline constexpr std::int32_t GlyphIndexFlag = 0x40000;
inline constexpr std::int32_t NoGlyph = -1;

// Image indices of one glyph in the list of one size; negative where it has none.
struct TGlyphSizeImages {
  std::int32_t Normal;
  std::int32_t Selected;         // selected, not checked
  std::int32_t Checked;
  std::int32_t CheckedSelected;
  std::int32_t Grayed;
};

// One table entry: a plain block from AllocRecord, released by FreeRecordList.
struct TGlyphEntry {
  std::int32_t Registration[3];  // the registration's own; drawing never reads them
  TGlyphSizeImages Images16;
  TGlyphSizeImages Images24;
  TGlyphSizeImages Images32;
  TGlyphSizeImages Images48;
};

extern TImageList* GlyphList16;
extern TImageList* GlyphList24;
extern TImageList* GlyphList32;
extern TImageList* GlyphList48;
extern TList* GlyphTable;  // of TGlyphEntry*

// A new, empty list of size x size images with masks and 32-bit colour. Raises
// EInvalidOperation "InvalidImageList" when no system image list can be made.
std::unique_ptr<TImageList> CreateGlyphList(std::int32_t size);

// Draws the image of the glyph for size (16, 24, 32 or 48) and the control's state with its
// top-left corner at (x, y). The first image the glyph has of: CheckedSelected (checked and
// selected), Checked, Selected, Normal. A grayed control counts as not selected and shows its
// Grayed image as stored if it has one, else the image picked so in the list's grayed
// rendering. An index or size that resolves to nothing draws nothing; never raises for it.
void DrawGlyph(TCanvas& canvas, std::int32_t glyphIndex, std::int32_t x, std::int32_t y,
               std::int32_t size, bool selected, bool grayed, bool checked);

// Start-up makes the four lists (16, 24, 32, 48) and the table; shutdown frees them. When a
// list cannot be made, start-up raises and shutdown frees the lists made before it.
extern const ModuleEntry kGlobalImagesModule;
