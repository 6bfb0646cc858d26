// The floor of a process start under Wine: a GUI program that does nothing, with only
// the imports the C run time brings.

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
