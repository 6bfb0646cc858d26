#pragma once
// Registering glyphs with GlobalImages: a glyph's images go into the four glyph lists and
// its entry is appended to GlyphTable. Entries are never reordered or removed, so a glyph
// index stays valid until GlobalImages shuts down.

#include <cstdint>

class TBitmap;

// The images of a glyph in one size, one per control state; null where the glyph has no
// image of its own for that state. Each bitmap is exactly the size square. A bitmap marked
// Transparent is added with its transparent colour masked out, others fully opaque.
struct GlyphStateImages {
  const TBitmap* Normal = nullptr;  // required
  const TBitmap* Selected = nullptr;
  const TBitmap* Checked = nullptr;
  const TBitmap* CheckedSelected = nullptr;
  const TBitmap* Grayed = nullptr;
};

// Returns the new glyph's index: GlyphIndexFlag plus its table position. Raises
// EInvalidOperation before adding anything when:
// - GlobalImages is not running;
// - a Normal image is missing;
// - a bitmap has the wrong size;
// - the table is full (65,536 glyphs).
// When a list refuses an image, its error passes on and the glyph gets no entry. The images
// added before it stay unused in the lists.
std::int32_t RegisterGlyph(const GlyphStateImages& images16, const GlyphStateImages& images24,
                           const GlyphStateImages& images32, const GlyphStateImages& images48);
