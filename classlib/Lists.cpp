#include "classlib/Lists.h"

#include <string>

#include "runtime/Exceptions.h"

int TList::Add(void* item) {
  items_.push_back(item);
  return Count() - 1;
}

void* TList::Items(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

void TList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    Raise<EListError>("List index out of bounds (" + std::to_string(index) + ")");
}
