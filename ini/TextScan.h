#pragma once
// The byte-scanning loops of an INI load: the text's end and line count in one pass, and
// the search for each line's end. The plain loops they replace are what they must equal.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The number of '\n' bytes in [p, end).
std::size_t CountLineFeeds(const char* p, const char* end);

struct TextExtent {
  std::size_t size;       // up to the first NUL, which ends the text
  std::size_t lineFeeds;  // in those bytes
};
TextExtent MeasureText(const char* text, std::size_t size);

// The first CR or LF in [p, limit), or limit. Eight bytes a step where the byte order
// allows: lines are short, and this loop is most of the time a load takes, so it stays
// in the header to be inlined into the parser.
inline const char* FindLineEnd(const char* p, const char* limit) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    while (limit - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t lf = word ^ (kOnes * '\n');
      const std::uint64_t cr = word ^ (kOnes * '\r');
      // High bit set in each byte that is zero in lf or cr; exact up to the first one.
      const std::uint64_t found = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs;
      if (found) return p + (std::countr_zero(found) >> 3);
      p += 8;
    }
  }
  while (p < limit && *p != '\r' && *p != '\n') ++p;
  return p;
}
