#pragma once
// TList: an ordered list of untyped pointers. It never owns what the pointers point to.

#include <cstddef>
#include <vector>

class TList {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Appends item and returns its position.
  int Add(void* item);
  // Raises EListError for a position outside 0 .. Count() - 1.
  void* Items(int index) const;
  void Delete(int index);

private:
  void CheckIndex(int index) const;

  std::vector<void*> items_;
};
