#include "ini/TextScan.h"

#include <algorithm>

// Runs of 255 bytes counted into a byte, which compilers turn into vector compares;
// std::count costs several instructions per byte of a large file.
std::size_t CountLineFeeds(const char* p, const char* end) {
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

// One pass in blocks that stay in the cache: a large file is read from memory once
// here rather than once for the NUL and again for the count.
TextExtent MeasureText(const char* text, std::size_t size) {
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
