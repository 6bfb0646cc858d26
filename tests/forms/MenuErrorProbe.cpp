// A form whose owner-drawn item raises while it is painted, for the test of the window
// procedure's edge (MenuErrorTest.cpp). Never shipped. The item raises once in a real
// popup menu, which a timer closes once the error box is gone, and once more in a
// WM_DRAWITEM sent straight to the form. Exit codes beside the run time's own:
//   0  both paints raised, and the form answered the sent one with TRUE
//   2  the sent paint got another answer
//   3  the popup never painted the item

#include <windows.h>

#include <memory>

#include "classlib/Menus.h"
#include "forms/Forms.h"
#include "runtime/Exceptions.h"
#include "runtime/ModuleRunner.h"
#include "tests/support/MessageBoxes.h"

namespace {

bool g_raiseNext = false;
int g_exitCode = 0;

class TRaisingItem : public TMenuItem {
public:
  void AdvancedDrawItem(TCanvas& canvas, RECT rect, TOwnerDrawState state,
                        bool topLevel) override {
    if (g_raiseNext) {
      g_raiseNext = false;
      Raise<EOutOfResources>("Out of system resources");
    }
    TMenuItem::AdvancedDrawItem(canvas, rect, state, topLevel);
  }
};

bool BoxShown() { return !DialogBoxesOf(GetCurrentProcessId()).empty(); }

class TProbeForm : public TForm {
public:
  TProbeForm() {
    popup_.OwnerDraw = true;
    raising_ = &popup_.Items().Add(std::make_unique<TRaisingItem>());
    raising_->Caption = "Raises";
    popup_.Items().Add(std::make_unique<TMenuItem>()).Caption = "Paints";
    PopupMenu = &popup_;
  }
  ~TProbeForm() override { Destroy(); }

  TMenuItem& Raising() const { return *raising_; }

protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    constexpr int kMaxTicks = 600;  // a minute: the item was never painted
    if (message == WM_TIMER && ((!g_raiseNext && !BoxShown()) || ++ticks_ > kMaxTicks)) {
      EndMenu();
      return 0;
    }
    return TForm::WndProc(message, wParam, lParam);
  }

private:
  TPopupMenu popup_;
  TMenuItem* raising_ = nullptr;
  int ticks_ = 0;
};

void Run() {
  TProbeForm form;
  form.Create("Menu error", {40, 40, 440, 340});
  ShowWindow(form.Handle(), SW_SHOW);
  SetForegroundWindow(form.Handle());
  POINT at = {20, 20};
  ClientToScreen(form.Handle(), &at);
  g_raiseNext = true;
  const UINT_PTR timer = SetTimer(form.Handle(), 1, 100, nullptr);
  form.PopupMenu->Popup(form.Handle(), at.x, at.y);
  KillTimer(form.Handle(), timer);
  if (g_raiseNext) {
    g_exitCode = 3;
    return;
  }

  g_raiseNext = true;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  DRAWITEMSTRUCT draw = {};
  draw.CtlType = ODT_MENU;
  draw.hDC = dc;
  draw.rcItem = {0, 0, 100, 20};
  draw.itemData = reinterpret_cast<ULONG_PTR>(&form.Raising());
  const LRESULT answer =
      SendMessageA(form.Handle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  if (answer != TRUE || g_raiseNext) g_exitCode = 2;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  static const ModuleEntry modules[] = {{"Probe", nullptr, nullptr}};
  const int exitCode = RunModules(modules, Run);
  return exitCode != 0 ? exitCode : g_exitCode;
}
