#pragma once
// TOwnerDrawState: the VCL's state set of an owner-drawn item, as bits. The values are
// Win32's ODS_ flags of WM_DRAWITEM.

#include <cstdint>

using TOwnerDrawState = std::uint32_t;

inline constexpr TOwnerDrawState odSelected = 0x1;
inline constexpr TOwnerDrawState odGrayed = 0x2;
inline constexpr TOwnerDrawState odDisabled = 0x4;
inline constexpr TOwnerDrawState odChecked = 0x8;
inline constexpr TOwnerDrawState odFocused = 0x10;
inline constexpr TOwnerDrawState odDefault = 0x20;
inline constexpr TOwnerDrawState odHotLight = 0x40;
inline constexpr TOwnerDrawState odInactive = 0x80;
inline constexpr TOwnerDrawState odNoAccel = 0x100;
inline constexpr TOwnerDrawState odNoFocusRect = 0x200;
inline constexpr TOwnerDrawState odComboBoxEdit = 0x1000;
