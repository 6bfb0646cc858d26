#pragma once
// The INI store's one test seam (core/TestSeam.h): the calls through which it reads a
// file, so that a test can hold the file at the moment of a given open, or change it
// while it is read. Included by tests and by this room's own sources only.

#include <windows.h>

#include "core/TestSeam.h"

namespace ini {

struct Calls {
  decltype(&CreateFileA) createFile;
  decltype(&ReadFile) readFile;
};

TestSeam<Calls>& Seam();

}  // namespace ini
