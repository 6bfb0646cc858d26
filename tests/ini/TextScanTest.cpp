// The fast byte loops of the load against the plain loops they stand for, over every
// alignment and length around their block sizes (8-byte words, 255-byte runs, 32 KiB
// blocks), where an off-by-one would hide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "ini/TextScan.h"

namespace {

// Bytes drawn mostly from the ones the loops look for.
std::string Noise(std::size_t size, std::uint32_t seed, bool withNuls) {
  std::mt19937 random(seed);
  const char alphabet[] = {'a', 'b', '=', ' ', '\r', '\n', '\n', '\x80', '\xff', '\0'};
  std::uniform_int_distribution<int> pick(0, withNuls ? 9 : 8);
  std::string text(size, '\0');
  for (char& c : text) c = alphabet[pick(random)];
  return text;
}

const char* PlainLineEnd(const char* p, const char* limit) {
  while (p < limit && *p != '\r' && *p != '\n') ++p;
  return p;
}

}  // namespace

TEST(TextScan, FindLineEndMatchesThePlainLoopAtEveryOffset) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    // Sparse line ends: long stretches for the word loop, and its tail.
    std::string text = Noise(97, seed, true);
    for (char& c : text)
      if ((c == '\r' || c == '\n') && seed % 3) c = 'x';
    for (std::size_t begin = 0; begin <= text.size(); ++begin)
      for (std::size_t end = begin; end <= text.size(); end += 1 + end % 5) {
        const char* p = text.data() + begin;
        const char* limit = text.data() + end;
        ASSERT_EQ(FindLineEnd(p, limit), PlainLineEnd(p, limit)) << "seed " << seed << " [" << begin << "," << end << ")";
      }
  }
}

TEST(TextScan, CountLineFeedsMatchesStdCount) {
  for (const std::size_t size : {0u, 1u, 254u, 255u, 256u, 509u, 510u, 511u, 4096u, 100000u}) {
    const std::string text = Noise(size, static_cast<std::uint32_t>(size) + 7, true);
    for (const std::size_t skip : {0u, 1u, 3u}) {
      if (skip > size) continue;
      const char* begin = text.data() + skip;
      const char* end = text.data() + size;
      EXPECT_EQ(CountLineFeeds(begin, end), static_cast<std::size_t>(std::count(begin, end, '\n')))
          << "size " << size << " skip " << skip;
    }
  }
  // Every byte a line feed: a byte-sized counter per run must not wrap.
  const std::string feeds(1000, '\n');
  EXPECT_EQ(CountLineFeeds(feeds.data(), feeds.data() + feeds.size()), 1000u);
}

TEST(TextScan, MeasureTextStopsAtTheFirstNulInAnyBlock) {
  constexpr std::size_t kBlock = 32 * 1024;
  const std::string text = Noise(3 * kBlock + 17, 99, false);
  for (const std::size_t nulAt : {std::string::npos, std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock,
                                  2 * kBlock + 5, text.size() - 1}) {
    std::string withNul = text;
    if (nulAt != std::string::npos) withNul[nulAt] = '\0';
    const std::size_t size = std::min(nulAt, withNul.size());
    const TextExtent extent = MeasureText(withNul.data(), withNul.size());
    EXPECT_EQ(extent.size, size) << "NUL at " << nulAt;
    EXPECT_EQ(extent.lineFeeds, static_cast<std::size_t>(std::count(withNul.data(), withNul.data() + size, '\n')))
        << "NUL at " << nulAt;
  }
}

// Each way of classifying 64 bytes against the plain test of each byte, at every offset.
TEST(TextScan, ClassifyBytesMatchesThePlainTests) {
  const std::string text = Noise(64 * 40, 3, true) + "[;= \t\x01\x1f\x21\x7f\x80\xff";
  for (std::size_t at = 0; at + 64 <= text.size(); at += 7) {
    ByteClasses plain{};
    for (int i = 0; i < 64; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[at + i]);
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (c == '\n') plain.lf |= bit;
      if (c == '\r') plain.cr |= bit;
      if (c == '=') plain.equals |= bit;
      if (c <= 0x20) plain.blank |= bit;
      if (c == '[' || c == ';') plain.special |= bit;
    }
    for (const ByteClasses& got : {ClassifyBytesPortable(text.data() + at), BestClassifier()(text.data() + at)}) {
      EXPECT_EQ(got.lf, plain.lf) << at;
      EXPECT_EQ(got.cr, plain.cr) << at;
      EXPECT_EQ(got.equals, plain.equals) << at;
      EXPECT_EQ(got.blank, plain.blank) << at;
      EXPECT_EQ(got.special, plain.special) << at;
    }
  }
}
