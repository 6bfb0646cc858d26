#pragma once
// TMenu and TMenuItem: a tree of items turned into a real HMENU, in the VCL's manner. An
// item is owner-drawn when its menu's OwnerDraw is set or an image list reaches it. The
// window that owns the menu passes its menu messages to HandleMenuMessage (MenuWindow.h).
// That calls the item's MeasureItem and AdvancedDrawItem, and answers the caption
// mnemonics. TForm (forms/Forms.h), the window of the menu demo and the tests, does so. It
// also runs the items' clicks and short-cuts.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/OwnerDrawState.h"
#include "classlib/ShortCut.h"

class TCanvas;
class TCustomImageList;
class TMenu;

class TMenuItem {
public:
  using TMenuDrawItemEvent =
      std::function<void(TMenuItem& sender, TCanvas& canvas, RECT rect, bool selected)>;
  using TAdvancedMenuDrawItemEvent = std::function<void(TMenuItem& sender, TCanvas& canvas,
                                                        RECT rect, TOwnerDrawState state)>;

  TMenuItem();
  virtual ~TMenuItem();
  TMenuItem(const TMenuItem&) = delete;
  TMenuItem& operator=(const TMenuItem&) = delete;

  std::string Caption;  // "-" makes a separator
  bool Checked = false;
  bool Enabled = true;
  bool Default = false;  // drawn bold
  // An invisible item is left out of the HMENU (Rebuild after changing it) and its short-cut
  // does nothing, nor do those of the items below it.
  bool Visible = true;
  bool AutoCheck = false;  // Click toggles Checked
  std::int32_t ImageIndex = -1;
  TShortCut ShortCut = 0;
  std::int32_t Tag = 0;
  TCustomImageList* SubMenuImages = nullptr;  // for the items below this one; not owned
  // Runs when the item is chosen from its menu or by its short-cut (Click).
  std::function<void(TMenuItem& sender)> OnClick;
  // Either replaces the standard painting (the advanced one wins when both are set).
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;

  // Takes ownership; returns the added item.
  TMenuItem& Add(std::unique_ptr<TMenuItem> item);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
  TMenuItem* Parent() const { return parent_; }
  // The WM_COMMAND identifier of the item in its HMENU; 0 for a separator, which has none.
  UINT Command() const { return IsLine() ? 0 : command_; }

  // What choosing the item does: toggles Checked if AutoCheck, then fires OnClick. An open
  // menu shows the new Checked (HandleMenuMessage writes it when the menu opens).
  void Click();

  // The menu at the top of the parent chain, or null.
  TMenu* GetParentMenu() const;
  bool IsTopLevel() const;  // an item of a menu bar itself, not of one of its menus
  // The nearest parent item's SubMenuImages, else the menu's Images, else null.
  TCustomImageList* GetImageList() const;
  bool IsLine() const { return Caption == "-"; }

  // The size of an owner-drawn item, with the canvas's font as the menu's font.
  virtual void MeasureItem(TCanvas& canvas, int& width, int& height);
  // Paints one owner-drawn item into rect; topLevel for an item of a menu bar. The
  // standard painting: fires OnAdvancedDrawItem or OnDrawItem if set, else draws the
  // background (clHighlight when selected), the image-list picture or a check mark, the
  // caption and the short-cut text, or the separator's etched line.
  virtual void AdvancedDrawItem(TCanvas& canvas, RECT rect, TOwnerDrawState state,
                                bool topLevel);
  // Draws text with DrawText flags on a clear brush: bold for a Default item, engraved grey
  // when disabled, right-to-left reading and right-aligned in a right-to-left menu. "-" is
  // an etched line 4 pixels below rect's top. With DT_CALCRECT it only sets rect to the
  // text's bounds (an empty text or a lone "&" measured as if a blank followed); "-" then
  // leaves rect unchanged.
  virtual void DoDrawText(TCanvas& canvas, const std::string& text, RECT& rect, bool selected,
                          UINT flags);

private:
  friend class TMenu;

  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on a menu's root item only
  std::vector<std::unique_ptr<TMenuItem>> items_;
  UINT command_;
};

// The system's check mark (OBM_CHECK), transparent, centred in box and moved one pixel right
// and down, in the clBtnText colour.
void DrawMenuCheckMark(TCanvas& canvas, const RECT& box);

class TMenu {
public:
  virtual ~TMenu();
  TMenu(const TMenu&) = delete;
  TMenu& operator=(const TMenu&) = delete;

  TMenuItem& Items() { return root_; }
  TCustomImageList* Images = nullptr;  // not owned
  bool OwnerDraw = false;
  bool RightToLeft = false;
  bool IsRightToLeft() const { return RightToLeft; }
  bool IsMenuBar() const { return menuBar_; }

  // The HMENU of the current items, built on first use; Rebuild after changing them. A
  // window given the handle with SetMenu destroys it with itself: take it back with
  // SetMenu(window, nullptr) before destroying the window.
  HMENU Handle();
  void Rebuild();
  // Clicks the item with the command; false when no item of this menu has it.
  bool DispatchCommand(UINT command);
  TMenuItem* FindItem(UINT command);
  // Clicks the first item, in menu order, whose ShortCut is shortCut and that is enabled and
  // visible, as are the items above it (a user could not reach it otherwise). False when
  // none is; 0 and a key-less short-cut match nothing.
  bool IsShortCut(TShortCut shortCut);

protected:
  explicit TMenu(bool menuBar);

private:
  void Build(TMenuItem& parent, HMENU menu);

  TMenuItem root_;
  bool menuBar_;
  MenuHandle handle_;
};

class TMainMenu : public TMenu {
public:
  TMainMenu() : TMenu(true) {}
};

class TPopupMenu : public TMenu {
public:
  TPopupMenu() : TMenu(false) {}
  // Shows the menu at the screen point until the user picks or cancels; owner receives the
  // menu messages. Clicks the picked item and returns its command, or 0.
  UINT Popup(HWND owner, int x, int y);
};

// The caption's mnemonic: the character after a single "&" ("&&" is a literal ampersand),
// or 0 when there is none.
char CaptionMnemonic(const std::string& caption);
// The caption as shown, without the mnemonic's "&" ("&&" becomes "&").
std::string StripHotkey(const std::string& caption);

// Whether item is a live TMenuItem, for checking the data of an owner-drawn item.
bool IsLiveMenuItem(const void* item);
