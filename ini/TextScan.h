#pragma once
// The byte-scanning loops of an INI load: the text's end and line count in one pass, and
// the search for each line's end. The plain loops they replace are what they must equal.
// All inline: compiled into the parser, they cost measurably fewer instructions a byte.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The number of '\n' bytes in [p, end). Runs of 255 bytes are counted into a byte, which
// compilers turn into vector compares; std::count costs several instructions a byte.
inline std::size_t CountLineFeeds(const char* p, const char* end) {
  constexpr std::ptrdiff_t kRun = 255;
  std::size_t count = 0;
  for (; end - p >= kRun; p += kRun) {
    unsigned char inRun = 0;
    for (std::ptrdiff_t i = 0; i < kRun; ++i) inRun = static_cast<unsigned char>(inRun + (p[i] == '\n'));
    count += inRun;
  }
  for (; p < end; ++p) count += *p == '\n';
  return count;
}

struct TextExtent {
  std::size_t size;       // up to the first NUL, which ends the text
  std::size_t lineFeeds;  // in those bytes
};

// One pass in blocks that stay in the cache: a large file is read from memory once
// here rather than once for the NUL and again for the count.
inline TextExtent MeasureText(const char* text, std::size_t size) {
  constexpr std::size_t kBlock = 32 * 1024;
  std::size_t lineFeeds = 0;
  for (std::size_t at = 0; at < size; at += kBlock) {
    const std::size_t length = std::min(kBlock, size - at);
    const char* const nul = static_cast<const char*>(std::memchr(text + at, '\0', length));
    const char* const end = nul ? nul : text + at + length;
    lineFeeds += CountLineFeeds(text + at, end);
    if (nul) return {static_cast<std::size_t>(nul - text), lineFeeds};
  }
  return {size, lineFeeds};
}

// The first CR or LF in [p, limit), or limit. Eight bytes a step where the byte order
// allows: lines are short, and this loop is most of the time a load takes.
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
