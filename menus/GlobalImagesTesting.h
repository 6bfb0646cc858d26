#pragma once
// Tests only: the system call that makes the glyph lists, so that a test can see what
// CreateGlyphList asks for and refuse it.

#include <windows.h>
#include <commctrl.h>

#include "core/TestSeam.h"

struct GlobalImagesCalls {
  HIMAGELIST(WINAPI* ImageList_Create)(int cx, int cy, UINT flags, int initial, int grow);
};

TestSeam<GlobalImagesCalls>& GlobalImagesSeam();
