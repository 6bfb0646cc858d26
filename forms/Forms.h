#pragma once
// TForm: a top-level window over the class library, for the menu demo and the tests. It
// has a menu bar (Menu) and a context menu (PopupMenu), in the VCL's manner:
// - its menus' messages go to HandleMenuMessage (owner-drawn items, mnemonics, the state an
//   opening menu shows);
// - WM_COMMAND of a menu item, from a click (notification 0) or an accelerator (1), runs
//   the item's Click;
// - WM_CONTEXTMENU opens PopupMenu where ContextMenuPoint says; elsewhere (the title bar)
//   the system's window menu stays;
// - a key that is the ShortCut of one of its menus' items runs that item's Click, through
//   the message loop's IsShortCutMessage;
// - no exception leaves its window procedure: one that reaches it is shown in the run
//   time's "Application Error" box, and the message gets a sound answer (ExceptionResult).

#include <windows.h>

#include "classlib/Menus.h"

class TForm {
public:
  TForm() = default;
  // Destroys the window, if it still exists. A descendant that holds the menus calls
  // Destroy in its own destructor, while they still exist.
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Makes the window (WS_OVERLAPPEDWINDOW, not yet shown) at bounds, in screen
  // coordinates; raises EOutOfResources when the system refuses.
  void Create(const char* caption, RECT bounds);
  HWND Handle() const { return handle_; }
  // Destroys the window, if it still exists.
  void Destroy();
  // The form whose window this is, or null for any other window.
  static TForm* FromHandle(HWND window);

  TMainMenu* Menu() const { return menu_; }
  // Shows the menu's HMENU as the window's menu bar, or none for null; the TMainMenu keeps
  // owning it and must outlive the window or be replaced first.
  void SetMenu(TMainMenu* menu);
  TPopupMenu* PopupMenu = nullptr;  // not owned

  // Clicks the item of Menu, else of PopupMenu, whose short-cut this is (TMenu::IsShortCut).
  bool IsShortCut(TShortCut shortCut);

protected:
  // The form's message handling; an override handles what it needs and passes the rest
  // here, which ends in DefWindowProc.
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
  static ATOM WindowClass();
  static LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND handle_ = nullptr;
  TMainMenu* menu_ = nullptr;
};

// The message loop's short-cut check, before TranslateMessage. It looks at a WM_KEYDOWN or
// WM_SYSKEYDOWN for an enabled TForm, or for a window inside one. When its key with the
// modifiers held (ShortCutFromKey) is a short-cut of the form's menus, it runs that item
// and returns true. The loop must then neither translate nor dispatch the message, so that
// no character or menu key follows from it.
bool IsShortCutMessage(const MSG& message);

// The thread's message loop with the short-cut check, until WM_QUIT; returns its code.
int RunMessageLoop();

// Where WM_CONTEXTMENU's lParam asks for the context menu, in screen coordinates:
// - a point in the window's client area: the point itself. It is signed: a monitor left
//   of or above the primary one gives negative coordinates;
// - the keyboard's -1 (Shift+F10, the Menu key): a little inside the client area's
//   top-left corner;
// - a point outside the client area: false. That point is the system's (DefWindowProc).
bool ContextMenuPoint(HWND window, LPARAM lParam, POINT& at);
