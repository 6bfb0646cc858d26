// Replaces the global allocation functions to see which blocks are released, in which
// order; this executable holds nothing else.
#include "menus/FreeRecordList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "classlib/Lists.h"

namespace {

void* g_released[8];
int g_releasedCount = 0;
bool g_watching = false;

void Note(void* block) {
  if (g_watching && block && g_releasedCount < 8) g_released[g_releasedCount++] = block;
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  Note(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Note(block);
  std::free(block);
}

namespace {

TEST(FreeRecordList, ReleasesTheLastEntryFirstAndEmptiesTheList) {
  TList list;
  void* blocks[3];
  for (void*& block : blocks) {
    block = AllocRecord(20);
    list.Add(block);
  }
  g_releasedCount = 0;
  g_watching = true;
  FreeRecordList(&list);
  g_watching = false;

  EXPECT_EQ(list.Count(), 0);
  ASSERT_EQ(g_releasedCount, 3);
  EXPECT_EQ(g_released[0], blocks[2]);
  EXPECT_EQ(g_released[1], blocks[1]);
  EXPECT_EQ(g_released[2], blocks[0]);
}

TEST(FreeRecordList, NullListAndEmptyListDoNothing) {
  TList list;
  g_releasedCount = 0;
  g_watching = true;
  FreeRecordList(nullptr);
  FreeRecordList(&list);
  g_watching = false;
  EXPECT_EQ(g_releasedCount, 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(FreeRecordList, RecordsStartZeroed) {
  auto* record = static_cast<unsigned char*>(AllocRecord(64));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(record[i], 0) << i;
  FreeRecord(record);
}

}  // namespace
