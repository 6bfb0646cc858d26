#pragma once
// The byte-scanning loops of an INI load: the text's end and line count in one pass, and
// the search for each line's end. The plain loops they replace are what they must equal.
// All inline: compiled into the parser, they cost measurably fewer instructions a byte.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  constexpr std::size_t kBlock = std::size_t{32} * 1024;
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

// The first byte of [p, limit) that is CR, LF or `also`, or limit. Sixteen bytes a step
// where SSE2 is there (every x86-64), eight where the byte order allows: lines are short,
// and this loop is most of the time a load takes.
inline const char* FindLineEndOr(const char* p, const char* limit, char also) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i other = _mm_set1_epi8(also);
  while (limit - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                      _mm_cmpeq_epi8(bytes, other));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (found) return p + std::countr_zero(found);
    p += 16;
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    while (limit - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t lf = word ^ (kOnes * '\n');
      const std::uint64_t cr = word ^ (kOnes * '\r');
      const std::uint64_t other = word ^ (kOnes * static_cast<unsigned char>(also));
      // High bit set in each byte that is zero in lf, cr or other; exact up to the first one.
      const std::uint64_t found =
          (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr) | ((other - kOnes) & ~other)) & kHighs;
      if (found) return p + (std::countr_zero(found) >> 3);
      p += 8;
    }
  }
#endif
  while (p < limit && *p != '\r' && *p != '\n' && *p != also) ++p;
  return p;
}

// The first CR or LF in [p, limit), or limit.
inline const char* FindLineEnd(const char* p, const char* limit) { return FindLineEndOr(p, limit, '\n'); }

// Which of 64 bytes are of the kinds that a load looks for: bit i stands for byte i.
struct ByteClasses {
  std::uint64_t lf;       // '\n'
  std::uint64_t cr;       // '\r'
  std::uint64_t equals;   // '='
  std::uint64_t blank;    // up to 0x20, CR and LF included
  std::uint64_t special;  // '[' or ';', which open a header or a comment at a line's start
};

// Byte k of the text at bit 8k on every machine (std::byteswap is C++23).
constexpr std::uint64_t SwapBytes(std::uint64_t word) {
  std::uint64_t swapped = 0;
  for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFF);
  return swapped;
}
static_assert(SwapBytes(0x0102030405060708ull) == 0x0807060504030201ull);

// The classes of 64 bytes, eight at a time in a 64-bit word.
inline ByteClasses ClassifyBytesPortable(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  // The high bit of each byte that equals c, exactly (no borrow between bytes).
  auto equal = [](std::uint64_t word, unsigned char c) {
    const std::uint64_t x = word ^ (kOnes * c);
    return ~(((x & kLows) + kLows) | x) & kHighs;
  };
  // One bit per byte's high bit, byte k's at bit k.
  auto gather = [](std::uint64_t highs) {
    return static_cast<std::uint64_t>(((highs >> 7) * 0x0102040810204080ull) >> 56);
  };
  ByteClasses c{};
  for (int i = 0; i < 8; ++i) {
    std::uint64_t word;
    std::memcpy(&word, p + std::ptrdiff_t{8} * i, 8);
    if constexpr (std::endian::native == std::endian::big) word = SwapBytes(word);
    const int shift = 8 * i;
    c.lf |= gather(equal(word, '\n')) << shift;
    c.cr |= gather(equal(word, '\r')) << shift;
    c.equals |= gather(equal(word, '=')) << shift;
    c.blank |= gather(~(((word & kLows) + kOnes * (0x80 - 0x21)) | word) & kHighs) << shift;
    c.special |= gather(equal(word, '[') | equal(word, ';')) << shift;
  }
  return c;
}


// GCC and clang (both define __GNUC__) only: the target attribute and the CPU test are
// theirs. Other compilers take the portable form.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// With AVX2, 32 bytes a step: half the work of the classes, which is most of a load's.
__attribute__((target("avx2"))) inline ByteClasses ClassifyBytesAvx2(const char* p) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i equals = _mm256_set1_epi8('=');
  const __m256i space = _mm256_set1_epi8(0x20);
  const __m256i bracket = _mm256_set1_epi8('[');
  const __m256i semicolon = _mm256_set1_epi8(';');
  ByteClasses c{};
  for (int i = 0; i < 2; ++i) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + std::ptrdiff_t{32} * i));
    auto bits = [i](__m256i hits) __attribute__((target("avx2"))) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hits))) << (32 * i);
    };
    c.lf |= bits(_mm256_cmpeq_epi8(bytes, lf));
    c.cr |= bits(_mm256_cmpeq_epi8(bytes, cr));
    c.equals |= bits(_mm256_cmpeq_epi8(bytes, equals));
    c.blank |= bits(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, space), bytes));
    c.special |= bits(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, bracket), _mm256_cmpeq_epi8(bytes, semicolon)));
  }
  return c;
}
#endif

// The classes of the 64 bytes at p, by the widest means the machine has.
using ClassifyFunction = ByteClasses (*)(const char*);
inline ClassifyFunction BestClassifier() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) return ClassifyBytesAvx2;
#endif
  return ClassifyBytesPortable;
}
