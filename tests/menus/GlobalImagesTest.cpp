#include "menus/GlobalImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Canvas.h"
#include "classlib/Lists.h"
#include "menus/GlobalImagesTesting.h"
#include "menus/GlyphRegistry.h"
#include "runtime/Exceptions.h"
#include "tests/classlib/Surface.h"

namespace {

constexpr COLORREF kBackground = RGB(1, 2, 3);
constexpr int kSizes[] = {16, 24, 32, 48};

// Runs the module's start-up and shutdown around each test, as the run time would.
class GlobalImagesTest : public ::testing::Test {
protected:
  void SetUp() override { kGlobalImagesModule.initialize(); }
  void TearDown() override { kGlobalImagesModule.finalize(); }
};

// The band images of one glyph in every size; identity -1 leaves that state empty.
struct GlyphStates {
  int normal, selected, checked, checkedSelected, grayed;
};

std::int32_t RegisterBandGlyph(const GlyphStates& states) {
  std::array<std::array<TBitmap, 5>, 4> images;
  std::array<GlyphStateImages, 4> sizes;
  for (std::size_t s = 0; s < 4; ++s) {
    const int identities[] = {states.normal, states.selected, states.checked,
                              states.checkedSelected, states.grayed};
    const TBitmap* pointers[5] = {};
    for (std::size_t i = 0; i < 5; ++i) {
      if (identities[i] < 0) continue;
      MakeBandImage(images[s][i], kSizes[s], identities[i]);
      pointers[i] = &images[s][i];
    }
    sizes[s] = {pointers[0], pointers[1], pointers[2], pointers[3], pointers[4]};
  }
  return RegisterGlyph(sizes[0], sizes[1], sizes[2], sizes[3]);
}

DrawnBand Draw(std::int32_t index, int size, bool selected, bool grayed, bool checked) {
  DibSurface surface(60, 60, kBackground);
  TCanvas canvas(surface.dc());
  DrawGlyph(canvas, index, 5, 5, size, selected, grayed, checked);
  return ReadBand(surface, 5, 5, size);
}

// Glyph A has Normal, Selected and Checked images only; B has all five; C only Normal.
constexpr GlyphStates kGlyphA = {0, 1, 2, -1, -1};
constexpr GlyphStates kGlyphB = {3, 4, 5, 6, 7};
constexpr GlyphStates kGlyphC = {8, -1, -1, -1, -1};

TEST_F(GlobalImagesTest, StartUpMakesEmptyListsOfEachSizeAndAnEmptyTable) {
  const TImageList* lists[] = {GlyphList16, GlyphList24, GlyphList32, GlyphList48};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(lists[i], nullptr);
    EXPECT_TRUE(lists[i]->HandleAllocated());
    EXPECT_EQ(lists[i]->Width(), kSizes[i]);
    EXPECT_EQ(lists[i]->Height(), kSizes[i]);
    EXPECT_EQ(lists[i]->Count(), 0);
  }
  ASSERT_NE(GlyphTable, nullptr);
  EXPECT_EQ(GlyphTable->Count(), 0);
}

TEST_F(GlobalImagesTest, DrawGlyphPicksTheImageAndEnabledFlagByState) {
  const std::int32_t a = RegisterBandGlyph(kGlyphA);
  const std::int32_t b = RegisterBandGlyph(kGlyphB);
  const std::int32_t c = RegisterBandGlyph(kGlyphC);
  struct Case {
    std::int32_t glyph;
    bool selected, grayed, checked;
    DrawnBand expected;
  };
  const Case cases[] = {
      {a, false, false, false, {0, true}},
      {a, true, false, false, {1, true}},
      {a, false, false, true, {2, true}},
      {a, true, false, true, {2, true}},  // no CheckedSelected: Checked
      {a, false, true, false, {0, false}},
      {a, true, true, false, {0, false}},  // grayed is never selected
      {a, false, true, true, {2, false}},
      {a, true, true, true, {2, false}},
      {b, false, false, false, {3, true}},
      {b, true, false, false, {4, true}},
      {b, false, false, true, {5, true}},
      {b, true, false, true, {6, true}},
      {b, false, true, false, {7, true}},  // a Grayed image is drawn as stored
      {b, true, true, false, {7, true}},
      {b, false, true, true, {7, true}},
      {b, true, true, true, {7, true}},
      {c, true, false, true, {8, true}},
      {c, true, true, true, {8, false}},
  };
  for (const Case& test : cases) {
    for (int size : kSizes) {
      const std::string where = "glyph " + std::to_string(test.glyph) + " size " + std::to_string(size) +
                                " selected " + std::to_string(test.selected) + " grayed " +
                                std::to_string(test.grayed) + " checked " + std::to_string(test.checked);
      EXPECT_EQ(Draw(test.glyph, size, test.selected, test.grayed, test.checked), test.expected) << where;
    }
  }
}

TEST_F(GlobalImagesTest, DrawGlyphResolvesOnlyFlaggedIndicesOfExistingEntries) {
  EXPECT_EQ(Draw(GlyphIndexFlag, 16, false, false, false), DrawnBand{}) << "empty table";
  RegisterBandGlyph(kGlyphA);
  RegisterBandGlyph(kGlyphB);
  RegisterBandGlyph(kGlyphC);
  struct Case {
    std::int32_t index;
    DrawnBand expected;
  };
  const Case cases[] = {
      {GlyphIndexFlag, {0, true}},
      {GlyphIndexFlag + 1, {3, true}},
      {GlyphIndexFlag | 0x10000 | 2, {8, true}},  // bits beside 18 and 0..15 are ignored
      {static_cast<std::int32_t>(0x7FF00000u | 0x40001u), {3, true}},
      {static_cast<std::int32_t>(0xFFF40002u), {8, true}},
      {2, {}},  // flag clear
      {0x10002, {}},
      {NoGlyph, {}},
      {GlyphIndexFlag + 3, {}},  // past the last entry
      {GlyphIndexFlag + 0xFFFF, {}},
  };
  for (const Case& test : cases) {
    const std::string where = "index " + std::to_string(test.index);
    EXPECT_EQ(Draw(test.index, 16, false, false, false), test.expected) << where;
  }
}

TEST_F(GlobalImagesTest, EachSizeDrawsFromItsOwnListAndOtherSizesDrawNothing) {
  const std::int32_t glyph = RegisterBandGlyph(kGlyphA);
  for (int size : {16, 24, 32, 48, 20, 0, -16, 64}) {
    const std::string where = "size " + std::to_string(size);
    DibSurface surface(80, 80, kBackground);
    TCanvas canvas(surface.dc());
    DrawGlyph(canvas, glyph, 5, 5, size, false, false, false);
    const bool known = size == 16 || size == 24 || size == 32 || size == 48;
    if (known) {
      EXPECT_EQ(surface.Pixel(5, 5), BandColor(0)) << where;
      EXPECT_EQ(surface.Pixel(5 + size - 1, 5), BandColor(0)) << where;
      EXPECT_EQ(surface.Pixel(5 + size, 5), kBackground) << where;
      EXPECT_EQ(surface.Pixel(5, 6), kBackground) << where << ": transparent rows stay untouched";
    } else {
      for (int x = 0; x < 80; ++x) EXPECT_EQ(surface.Pixel(x, 5), kBackground) << where;
    }
  }
}

TEST_F(GlobalImagesTest, RegisterGlyphHandsOutFlaggedPositionsAndChecksItsImages) {
  EXPECT_EQ(RegisterBandGlyph(kGlyphA), GlyphIndexFlag);
  EXPECT_EQ(RegisterBandGlyph(kGlyphC), GlyphIndexFlag + 1);
  EXPECT_EQ(GlyphList16->Count(), 4);

  TBitmap wrong;
  MakeSolidImage(wrong, 20, RGB(9, 9, 9));
  TBitmap right16;
  MakeSolidImage(right16, 16, RGB(9, 9, 9));
  const GlyphStateImages noNormal = {};
  const GlyphStateImages wrongSize = {&wrong};
  const GlyphStateImages fine16 = {&right16};
  EXPECT_THROW(RegisterGlyph(noNormal, noNormal, noNormal, noNormal), EInvalidOperation);
  EXPECT_THROW(RegisterGlyph(wrongSize, wrongSize, wrongSize, wrongSize), EInvalidOperation);
  EXPECT_THROW(RegisterGlyph(fine16, fine16, fine16, fine16), EInvalidOperation)
      << "a 16-pixel image offered for the 24-pixel list";
  EXPECT_EQ(GlyphTable->Count(), 2);
  EXPECT_EQ(GlyphList16->Count(), 4) << "a refused glyph adds no images";
}

TEST(GlobalImagesOutsideLifetime, DrawGlyphAndRegisterGlyphWithoutTheModule) {
  ASSERT_EQ(GlyphTable, nullptr);
  EXPECT_EQ(Draw(GlyphIndexFlag, 16, false, false, false), DrawnBand{});
  const GlyphStateImages none = {};
  EXPECT_THROW(RegisterGlyph(none, none, none, none), EInvalidOperation);
}

// What CreateGlyphList asked ImageList_Create for.
struct CreateCall {
  int cx, cy;
  UINT flags;
  int initial, grow;
};
std::vector<CreateCall> g_createCalls;
int g_failSize = 0;

HIMAGELIST WINAPI RecordingCreate(int cx, int cy, UINT flags, int initial, int grow) {
  g_createCalls.push_back({cx, cy, flags, initial, grow});
  if (cx == g_failSize) return nullptr;
  return ImageList_Create(cx, cy, flags, initial, grow);
}

constexpr GlobalImagesCalls kRecordingCalls = {RecordingCreate};

class CreateSeam : public ::testing::Test {
protected:
  void SetUp() override {
    g_createCalls.clear();
    g_failSize = 0;
  }

  const ScopedSeamOverride<GlobalImagesCalls> recording_{GlobalImagesSeam(), kRecordingCalls};
};

TEST_F(CreateSeam, GlyphListsAskForMaskedColourListsGrowingByFour) {
  kGlobalImagesModule.initialize();
  kGlobalImagesModule.finalize();
  ASSERT_EQ(g_createCalls.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_createCalls[i].cx, kSizes[i]) << "in the order 16, 24, 32, 48";
    EXPECT_EQ(g_createCalls[i].cy, kSizes[i]);
    EXPECT_EQ(g_createCalls[i].flags, 0x21u);
    EXPECT_EQ(g_createCalls[i].initial, 0);
    EXPECT_EQ(g_createCalls[i].grow, 4);
  }
  EXPECT_EQ(GlyphList16, nullptr);
  EXPECT_EQ(GlyphTable, nullptr);
}

TEST_F(CreateSeam, CreateGlyphListRaisesInvalidImageListWithoutAHandle) {
  g_failSize = 20;
  try {
    CreateGlyphList(20);
    FAIL() << "no error raised";
  } catch (const EInvalidOperation& error) {
    EXPECT_EQ(error.Message(), "InvalidImageList");
    EXPECT_STREQ(error.ClassName(), "EInvalidOperation");
    EXPECT_NE(error.Address(), nullptr);
  }
}

// A failed start-up raises an error of ours (the run time turns it into exit code 217);
// the shutdown that follows frees the lists already made, with their GDI objects.
TEST_F(CreateSeam, FailedStartUpLeavesTheListsMadeSoFarForShutdownToFree) {
  g_failSize = 32;
  EXPECT_THROW(kGlobalImagesModule.initialize(), EInvalidOperation);
  ASSERT_NE(GlyphList16, nullptr);
  ASSERT_NE(GlyphList24, nullptr);
  EXPECT_EQ(GlyphList32, nullptr);
  EXPECT_EQ(GlyphList48, nullptr);
  EXPECT_EQ(GlyphTable, nullptr);

  std::vector<HGDIOBJ> listObjects;
  for (TImageList* list : {GlyphList16, GlyphList24}) {
    TBitmap image;
    MakeSolidImage(image, list->Width(), RGB(9, 9, 9));
    const int index = list->Add(image);
    IMAGEINFO info = {};
    ASSERT_TRUE(ImageList_GetImageInfo(list->Handle(), index, &info));
    listObjects.push_back(info.hbmImage);
    listObjects.push_back(info.hbmMask);
  }
  for (HGDIOBJ object : listObjects) ASSERT_NE(GetObjectType(object), 0u);

  kGlobalImagesModule.finalize();
  EXPECT_EQ(GlyphList16, nullptr);
  EXPECT_EQ(GlyphList24, nullptr);
  for (HGDIOBJ object : listObjects) EXPECT_EQ(GetObjectType(object), 0u);
}

}  // namespace
