#include "menus/GlobalImages.h"

#include "classlib/Lists.h"
#include "menus/FreeRecordList.h"
#include "menus/GlobalImagesTesting.h"
#include "runtime/Exceptions.h"

TImageList* GlyphList16 = nullptr;
TImageList* GlyphList24 = nullptr;
TImageList* GlyphList32 = nullptr;
TImageList* GlyphList48 = nullptr;
TList* GlyphTable = nullptr;

namespace {

const GlobalImagesCalls kSystemCalls = {ImageList_Create};
constinit TestSeam<GlobalImagesCalls> g_seam(kSystemCalls);

constexpr UINT kGlyphListFlags = ILC_MASK | ILC_COLOR32;  // 0x21
constexpr int kGlyphListGrowth = 4;

const TGlyphSizeImages* ImagesOfSize(const TGlyphEntry& entry, std::int32_t size,
                                     const TImageList*& list) {
  switch (size) {
    case 16: list = GlyphList16; return &entry.Images16;
    case 24: list = GlyphList24; return &entry.Images24;
    case 32: list = GlyphList32; return &entry.Images32;
    case 48: list = GlyphList48; return &entry.Images48;
    default: list = nullptr; return nullptr;
  }
}

void FreeList(TImageList*& list) {
  delete list;
  list = nullptr;
}

void StartGlobalImages() {
  GlyphList16 = CreateGlyphList(16).release();
  GlyphList24 = CreateGlyphList(24).release();
  GlyphList32 = CreateGlyphList(32).release();
  GlyphList48 = CreateGlyphList(48).release();
  GlyphTable = new TList;
}

void StopGlobalImages() {
  FreeList(GlyphList16);
  FreeList(GlyphList24);
  FreeList(GlyphList32);
  FreeList(GlyphList48);
  FreeRecordList(GlyphTable);
  delete GlyphTable;
  GlyphTable = nullptr;
}

}  // namespace

TestSeam<GlobalImagesCalls>& GlobalImagesSeam() { return g_seam; }

std::unique_ptr<TImageList> CreateGlyphList(std::int32_t size) {
  auto list = std::make_unique<TImageList>();
  list->SetHandle(ImageListHandle(
      GlobalImagesSeam()->ImageList_Create(size, size, kGlyphListFlags, 0, kGlyphListGrowth)));
  // The object without a handle goes with the error rather than being left behind.
  if (!list->HandleAllocated()) Raise<EInvalidOperation>("InvalidImageList");
  return list;
}

void DrawGlyph(TCanvas& canvas, std::int32_t glyphIndex, std::int32_t x, std::int32_t y,
               std::int32_t size, bool selected, bool grayed, bool checked) {
  if (glyphIndex == NoGlyph || !(glyphIndex & GlyphIndexFlag) || !GlyphTable) return;
  const int position = glyphIndex & 0xFFFF;
  if (position > GlyphTable->Count() - 1) return;
  if (grayed) selected = false;

  const auto& entry = *static_cast<const TGlyphEntry*>(GlyphTable->Items(position));
  const TImageList* list = nullptr;
  const TGlyphSizeImages* images = ImagesOfSize(entry, size, list);
  if (!images || !list) return;

  std::int32_t image = images->Normal;
  bool enabled = !grayed;
  if (grayed && images->Grayed >= 0) {
    image = images->Grayed;
    enabled = true;
  } else if (checked && selected && images->CheckedSelected >= 0) {
    image = images->CheckedSelected;
  } else if (checked && images->Checked >= 0) {
    image = images->Checked;
  } else if (selected && images->Selected >= 0) {
    image = images->Selected;
  }
  list->Draw(canvas, x, y, image, enabled);
}

const ModuleEntry kGlobalImagesModule = {"GlobalImages", StartGlobalImages, StopGlobalImages};
