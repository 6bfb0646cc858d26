#pragma once
// How the product reads a registry value as text. It stands apart from the Win32 calls
// that fetch the value, so that every type and shape of stored data can be checked
// natively, and fuzzed.
// - A missing value: the caller's default.
// - REG_SZ, REG_EXPAND_SZ: the bytes up to the first NUL, or all of them when no NUL was
//   stored. "%VAR%" stays as it is.
// - Any other type with no data: "".
// - Any other type holding data: invalid. The reader raises "Invalid data type for
//   '<value name>'".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Win32 value types (winnt.h), repeated here so that this file needs no Windows header.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// The text a value of `type` holding `data` reads as; nullopt when the type is not a
// text type and the value holds data (the reader then raises).
std::optional<std::string> DecodeRegistryText(std::uint32_t type, std::string_view data);
