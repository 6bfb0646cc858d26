#pragma once
// Shared brush patterns.

#include "classlib/Colors.h"

class TBitmap;

// An 8 x 8 checkerboard of the two colours, for TBrush::SetBitmap. One bitmap per pair of
// colours as they resolve now, kept for the rest of the process; never free it.
const TBitmap& AllocPatternBitmap(TColor background, TColor foreground);
