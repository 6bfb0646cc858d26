#include "forms/Forms.h"

#include <windowsx.h>

#include <exception>

#include "classlib/MenuWindow.h"
#include "runtime/ErrorBox.h"
#include "runtime/Exceptions.h"

namespace {

// How far inside the client area's corner a menu opened from the keyboard stands.
constexpr int kKeyboardMenuOffset = 8;

// The answer that asks the system for nothing more, for a message whose handling raised.
LRESULT ExceptionResult(UINT message) {
  switch (message) {
    case WM_NCCREATE: return FALSE;  // the window is not made
    case WM_CREATE: return -1;
    case WM_MEASUREITEM:
    case WM_DRAWITEM:         // the item was the window's to answer
    case WM_QUERYENDSESSION:  // a failed handler must not hold up the session's end
      return TRUE;
    default: return 0;
  }
}

// Shows error in the run time's box. A second error while the box is up (the menu behind
// it repainting the item that failed) is not shown again: boxes would pile up.
void ReportException(const std::exception& error) noexcept {
  static bool reporting = false;
  if (reporting) return;
  reporting = true;
  try {
    ShowApplicationError(error);
  } catch (const std::exception&) {
    // Not even the box's text could be made; the message still gets its answer.
  }
  reporting = false;
}

}  // namespace

ATOM TForm::WindowClass() {
  static const ATOM atom = [] {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "TForm";
    return RegisterClassA(&windowClass);
  }();
  return atom;
}

TForm* TForm::FromHandle(HWND window) {
  if (!window || !IsWindow(window) || GetClassLongPtrA(window, GCW_ATOM) != WindowClass())
    return nullptr;
  return reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

TForm::~TForm() { Destroy(); }

void TForm::Destroy() {
  if (handle_) DestroyWindow(handle_);
}

void TForm::Create(const char* caption, RECT bounds) {
  const ATOM windowClass = WindowClass();
  if (!windowClass || !CreateWindowExA(0, MAKEINTATOM(windowClass), caption, WS_OVERLAPPEDWINDOW,
                                       bounds.left, bounds.top, bounds.right - bounds.left,
                                       bounds.bottom - bounds.top, nullptr, nullptr,
                                       GetModuleHandleA(nullptr), this))
    Raise<EOutOfResources>("Error creating window");
  if (menu_) ::SetMenu(handle_, menu_->Handle());
}

void TForm::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  if (handle_) ::SetMenu(handle_, menu ? menu->Handle() : nullptr);
}

bool TForm::IsShortCut(TShortCut shortCut) {
  if (menu_ && menu_->IsShortCut(shortCut)) return true;
  return PopupMenu && PopupMenu->IsShortCut(shortCut);
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleMenuMessage(handle_, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_COMMAND:
      // A control's notification carries the control's window.
      if (lParam == 0 && HIWORD(wParam) <= 1) {
        const UINT command = LOWORD(wParam);
        if ((menu_ && menu_->DispatchCommand(command)) ||
            (PopupMenu && PopupMenu->DispatchCommand(command)))
          return 0;
      }
      break;
    case WM_CONTEXTMENU: {
      POINT at = {};
      if (PopupMenu && ContextMenuPoint(handle_, lParam, at)) {
        PopupMenu->Popup(handle_, at.x, at.y);
        return 0;
      }
      break;
    }
    case WM_DESTROY:
      // The window would destroy the menu bar's HMENU, which the TMainMenu owns.
      if (menu_) ::SetMenu(handle_, nullptr);
      break;
  }
  return DefWindowProcA(handle_, message, wParam, lParam);
}

LRESULT CALLBACK TForm::MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    form->handle_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO) come before the form is known.
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!form) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    form->handle_ = nullptr;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  // The system's loops (a menu's, a message box's) call this from frames that an exception
  // must not cross. 64-bit Windows may swallow it or end the process there. The 32-bit
  // unwinder cannot pass them at all.
  try {
    return form->WndProc(message, wParam, lParam);
  } catch (const std::exception& error) {
    ReportException(error);
    return ExceptionResult(message);
  }
}

bool IsShortCutMessage(const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  TForm* form = TForm::FromHandle(root);
  if (!form || !IsWindowEnabled(root)) return false;
  return form->IsShortCut(ShortCutFromKey(static_cast<unsigned>(message.wParam)));
}

int RunMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (IsShortCutMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

bool ContextMenuPoint(HWND window, LPARAM lParam, POINT& at) {
  POINT client = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (client.x == -1 && client.y == -1) {
    at = {kKeyboardMenuOffset, kKeyboardMenuOffset};
    return ClientToScreen(window, &at) != FALSE;
  }
  const POINT screen = client;
  RECT area = {};
  if (!ScreenToClient(window, &client) || !GetClientRect(window, &area) ||
      !PtInRect(&area, client))
    return false;
  at = screen;
  return true;
}
