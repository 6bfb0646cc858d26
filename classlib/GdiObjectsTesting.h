#pragma once
// Tests only: what the class library tells of each GDI object and memory DC it makes.
// Wine's GetGuiResources always answers 0, so a leak test collects every object made here
// and checks with GetObjectType that each is gone afterwards.

#include <windows.h>

#include "core/TestSeam.h"

struct GdiObjectsCalls {
  void (*Created)(HGDIOBJ object);  // as it is handed out in its owner; the system's ignores it
};

TestSeam<GdiObjectsCalls>& GdiObjectsSeam();
