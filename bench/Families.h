#pragma once
// The INI files the benchmarks run on, generated at run time (large ones are never
// committed). Every file holds a section "UpdateState" with "PendingFlag" and
// "PendingFN", which the work of each benchmark sets.

#include <cstddef>
#include <string>
#include <vector>

struct FileFamily {
  const char* name;
  // The text of a file of about `size` bytes (never less, unless the family has one
  // fixed size, which it then ignores).
  std::string (*generate)(std::size_t size);
  bool fixedSize;
};

const std::vector<FileFamily>& FileFamilies();
