#pragma once
// Lists that own plain memory blocks (records without destructors): AllocRecord makes a
// block, FreeRecordList releases the blocks of a list.

#include <cstddef>

class TList;

// A zero-filled block of size bytes, for a list that FreeRecordList later empties.
void* AllocRecord(std::size_t size);
// Releases one block of AllocRecord that never reached a list.
void FreeRecord(void* block);

// Releases the block of every entry of list, the last entry first, and empties the list;
// the list object stays. Does nothing for a null list.
void FreeRecordList(TList* list);
