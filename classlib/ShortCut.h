#pragma once
// TShortCut: a virtual-key code in the low byte with the modifier bits scShift, scCtrl and
// scAlt; 0 is none.

#include <cstdint>
#include <string>

using TShortCut = std::uint16_t;

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// The display text: the modifiers in the order "Shift+", "Ctrl+", "Alt+", then the key's
// name ("S", "F5", "Del", "PgDn" ...). Empty for 0 and for keys without a name.
std::string ShortCutToText(TShortCut shortCut);

// The short-cut of a key being pressed: the virtual key with the modifiers that
// GetKeyState reports down for the message being handled.
TShortCut ShortCutFromKey(unsigned virtualKey);
