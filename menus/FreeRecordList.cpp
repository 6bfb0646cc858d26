#include "menus/FreeRecordList.h"

#include <cstring>
#include <new>

#include "classlib/Lists.h"

void* AllocRecord(std::size_t size) {
  void* block = ::operator new(size);
  std::memset(block, 0, size);
  return block;
}

void FreeRecord(void* block) { ::operator delete(block); }

void FreeRecordList(TList* list) {
  if (!list) return;
  while (list->Count() > 0) {
    const int last = list->Count() - 1;
    FreeRecord(list->Items(last));
    list->Delete(last);
  }
}
