// The least any program of the product pays before its own work: its start-up creates
// the glyph image lists, so it loads COMCTL32 (and, with it, USER32 and GDI32). This one
// imports ImageList_Create and does nothing else.

#include <windows.h>
#include <commctrl.h>

// Taking the address is what makes the linker import it; the program never calls it.
void* volatile g_imageListCreate = reinterpret_cast<void*>(&ImageList_Create);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
