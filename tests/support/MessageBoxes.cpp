/*
 * Boxes are found by walking the top-level windows with a process or caption filter, then read by
 * walking a box's child windows. Both walks hand a search struct to their callback through the
 * LPARAM, and the callback fills it in. Answering polls until the box has text and a button or the
 * limit passes, then posts a click.
 */
#include "tests/support/MessageBoxes.h"

namespace {

struct BoxSearch {
  DWORD processId;           // 0: any process
  const std::string* caption;  // null: any caption
  std::vector<HWND> found;
};

std::string WindowText(HWND window) {
  // One more for the terminating null, which GetWindowTextA writes but does not count: "Error"
  // takes a buffer of 6 and is cut back to 5.
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

BOOL CALLBACK CollectDialogs(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<BoxSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[32] = {};
  GetClassNameA(window, className, sizeof className);
  if ((search->processId == 0 || owner == search->processId) && std::string(className) == "#32770" &&
      IsWindowVisible(window) && (!search->caption || WindowText(window) == *search->caption))
    search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> Dialogs(DWORD processId, const std::string* caption) {
  BoxSearch search{processId, caption, {}};
  EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ChildSearch {
  std::string longestStatic;
  HWND firstButton = nullptr;
};

BOOL CALLBACK InspectChild(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ChildSearch*>(context);
  char className[32] = {};
  GetClassNameA(child, className, sizeof className);
  const std::string name = className;
  if (name == "Static") {
    const std::string text = WindowText(child);
    // A message box's icon is a Static too, so the longest text is taken as the message; on a tie
    // the first stays.
    if (text.size() > search->longestStatic.size()) search->longestStatic = text;
  } else if (name == "Button" && !search->firstButton) {
    search->firstButton = child;
  }
  return TRUE;
}

}  // namespace

std::vector<HWND> DialogBoxesOf(DWORD processId) { return Dialogs(processId, nullptr); }

std::vector<HWND> DialogBoxesCaptioned(const std::string& caption) { return Dialogs(0, &caption); }

SeenMessageBox ReadAndAnswer(HWND box, DWORD limitMs) {
  ChildSearch children;
  const ULONGLONG deadline = GetTickCount64() + limitMs;
  for (;;) {
    children = {};
    EnumChildWindows(box, InspectChild, reinterpret_cast<LPARAM>(&children));
    if ((!children.longestStatic.empty() && children.firstButton) || GetTickCount64() > deadline) break;
    Sleep(10);
  }
  SeenMessageBox seen{WindowText(box), children.longestStatic};
  // The click is posted, not sent, so this returns without waiting for the box to close. A Yes/No
  // box has no IDOK and gets its first button's id.
  if (HWND ok = GetDlgItem(box, IDOK)) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  } else if (children.firstButton) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(children.firstButton), BN_CLICKED),
                 reinterpret_cast<LPARAM>(children.firstButton));
  }
  return seen;
}
