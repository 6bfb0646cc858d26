// Answers the message boxes of a given caption on the display, for scripts that run the
// tool outside a test program (tests/robustness/shared_file_e2e.py). Never shipped.
//   AnswerBoxes.exe <caption>
// Prints the caption and text of each box it answered, one line each (CR LF in a text
// shown as "\r\n"); exit 0 if it answered one, 1 if none was shown, 2 for a bad command line.

#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/support/MessageBoxes.h"

namespace {

std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\r') line += "\\r";
    else if (c == '\n') line += "\\n";
    else line += c;
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: AnswerBoxes.exe <caption>\n");
    return 2;
  }
  int answered = 0;
  for (HWND box : DialogBoxesCaptioned(argv[1])) {
    const SeenMessageBox seen = ReadAndAnswer(box);
    std::printf("%s: %s\n", seen.caption.c_str(), OneLine(seen.text).c_str());
    ++answered;
  }
  return answered ? 0 : 1;
}
