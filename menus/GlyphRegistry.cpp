#include "menus/GlyphRegistry.h"

#include <initializer_list>

#include "classlib/Bitmap.h"
#include "classlib/Lists.h"
#include "menus/FreeRecordList.h"
#include "menus/GlobalImages.h"
#include "runtime/Exceptions.h"

namespace {

constexpr int kMaxGlyphs = 0x10000;  // positions are 16 bits of the glyph index

struct SizeSlot {
  const GlyphStateImages& images;
  TImageList* list;
  TGlyphSizeImages TGlyphEntry::*block;
};

void Validate(const SizeSlot& slot) {
  if (!slot.list) Raise<EInvalidOperation>("Glyph lists do not exist");
  if (!slot.images.Normal) Raise<EInvalidOperation>("Glyph has no normal image");
  const GlyphStateImages& i = slot.images;
  for (const TBitmap* image : {i.Normal, i.Selected, i.Checked, i.CheckedSelected, i.Grayed}) {
    if (image && (image->Width() != slot.list->Width() || image->Height() != slot.list->Height()))
      Raise<EInvalidOperation>("Glyph image has the wrong size");
  }
}

std::int32_t AddImage(TImageList& list, const TBitmap* image) {
  if (!image) return -1;
  return image->Transparent() ? list.AddMasked(*image, image->TransparentColor())
                              : list.Add(*image);
}

}  // namespace

std::int32_t RegisterGlyph(const GlyphStateImages& images16, const GlyphStateImages& images24,
                           const GlyphStateImages& images32, const GlyphStateImages& images48) {
  const SizeSlot slots[] = {{images16, GlyphList16, &TGlyphEntry::Images16},
                            {images24, GlyphList24, &TGlyphEntry::Images24},
                            {images32, GlyphList32, &TGlyphEntry::Images32},
                            {images48, GlyphList48, &TGlyphEntry::Images48}};
  if (!GlyphTable) Raise<EInvalidOperation>("Glyph lists do not exist");
  if (GlyphTable->Count() >= kMaxGlyphs) Raise<EInvalidOperation>("Glyph table is full");
  for (const SizeSlot& slot : slots) Validate(slot);

  auto* entry = static_cast<TGlyphEntry*>(AllocRecord(sizeof(TGlyphEntry)));
  try {
    for (const SizeSlot& slot : slots) {
      TGlyphSizeImages& block = entry->*slot.block;
      block.Normal = AddImage(*slot.list, slot.images.Normal);
      block.Selected = AddImage(*slot.list, slot.images.Selected);
      block.Checked = AddImage(*slot.list, slot.images.Checked);
      block.CheckedSelected = AddImage(*slot.list, slot.images.CheckedSelected);
      block.Grayed = AddImage(*slot.list, slot.images.Grayed);
    }
    return GlyphIndexFlag + GlyphTable->Add(entry);
  } catch (const std::exception&) {
    FreeRecord(entry);
    throw;
  }
}
