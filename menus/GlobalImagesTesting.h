#pragma once
// Tests only: the system call that makes the glyph lists. Through it a test sees what
// CreateGlyphList asks for, and can refuse it.

#include <windows.h>
#include <commctrl.h>

#include "core/TestSeam.h"

struct GlobalImagesCalls {
  HIMAGELIST(WINAPI* ImageList_Create)(int cx, int cy, UINT flags, int initial, int grow);
};

TestSeam<GlobalImagesCalls>& GlobalImagesSeam();
