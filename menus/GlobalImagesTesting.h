#pragma once
// Tests only: lets a test make ImageList_Create fail for CreateGlyphList.

#include <windows.h>
#include <commctrl.h>

using ImageListCreateFunction = HIMAGELIST(WINAPI*)(int cx, int cy, UINT flags, int initial,
                                                    int grow);

// Null puts the real ImageList_Create back.
void SetImageListCreateForTesting(ImageListCreateFunction create);
