#pragma once
// Message boxes on the display, found by their process or caption, read and answered: for
// the tests that run programs (ToolProcess.h), for probes that watch their own boxes, and
// as AnswerBoxes.exe for scripts.

#include <windows.h>

#include <string>
#include <vector>

struct SeenMessageBox {
  std::string caption;
  std::string text;
};

// The visible dialog boxes of the process `processId`.
std::vector<HWND> DialogBoxesOf(DWORD processId);

// The visible dialog boxes of any process whose caption is `caption`.
std::vector<HWND> DialogBoxesCaptioned(const std::string& caption);

// Reads the box's caption and text, once its text and a button are there (a box found as
// it comes up may not have them yet; after `limitMs` it is read as it is), and presses its
// OK (or first) button.
SeenMessageBox ReadAndAnswer(HWND box, DWORD limitMs = 5000);
