// The hash index against a plain map of folded names, through the growth steps, with
// names that fold together and a last-one-wins rule.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "ini/NameIndex.h"

namespace {

std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = static_cast<char>(CaseFold::Ascii().upper[static_cast<unsigned char>(c)]);
  return folded;
}

}  // namespace

TEST(NameIndex, AgreesWithAPlainMapOfFoldedNames) {
  std::mt19937 random(5);
  // Few letters and short names, so that many names collide or fold together.
  std::uniform_int_distribution<int> length(0, 4);
  std::uniform_int_distribution<int> letter(0, 5);
  const char letters[] = {'a', 'B', 'b', 'A', '[', '\xe4'};
  std::vector<std::string> names;
  auto nameOf = [&names](std::uint32_t position) -> std::string_view { return names[position]; };

  for (const bool builtAtOnce : {false, true}) {
    names.clear();
    for (int i = 0; i < 3000; ++i) {
      std::string name;
      for (int n = length(random); n > 0; --n) name += letters[letter(random)];
      names.push_back(name);
    }
    NameIndex index;
    std::map<std::string, std::uint32_t> plain;  // folded name -> last position
    if (builtAtOnce) {
      index.Build(static_cast<std::uint32_t>(names.size()), CaseFold::Ascii(), nameOf);
    } else {
      index.Reset(1);  // grows many times on the way
      for (std::uint32_t i = 0; i < names.size(); ++i) index.Insert(names[i], i, CaseFold::Ascii(), nameOf);
    }
    for (std::uint32_t i = 0; i < names.size(); ++i) plain[Folded(names[i])] = i;

    for (const auto& [folded, position] : plain) {
      const auto found = index.Find(folded, CaseFold::Ascii(), nameOf);
      ASSERT_TRUE(found.has_value()) << folded;
      EXPECT_EQ(*found, position) << folded;
    }
    EXPECT_FALSE(index.Find("not a name", CaseFold::Ascii(), nameOf).has_value());
  }
}

// At every fill, on both sides of each growth step, a name not held is not found (a full
// table would leave the search no empty slot to stop at) and every name held is.
TEST(NameIndex, FindsWhatItHoldsAndNothingElseAtEveryFill) {
  std::vector<std::string> names;
  auto nameOf = [&names](std::uint32_t position) -> std::string_view { return names[position]; };
  for (const bool builtAtOnce : {false, true}) {
    for (std::uint32_t count = 0; count <= 130; ++count) {
      names.clear();
      for (std::uint32_t i = 0; i < count; ++i) names.push_back(std::to_string(i));
      NameIndex index;
      if (builtAtOnce) {
        index.Build(count, CaseFold::Ascii(), nameOf);
      } else {
        index.Reset(1);
        for (std::uint32_t i = 0; i < count; ++i) index.Insert(names[i], i, CaseFold::Ascii(), nameOf);
      }
      ASSERT_FALSE(index.Find("missing", CaseFold::Ascii(), nameOf).has_value()) << count << " names";
      for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(index.Find(names[i], CaseFold::Ascii(), nameOf), i);
    }
  }
}

TEST(NameIndex, AnEmptyIndexFindsNothing) {
  NameIndex index;
  auto nameOf = [](std::uint32_t) -> std::string_view { return "x"; };
  EXPECT_FALSE(index.Find("x", CaseFold::Ascii(), nameOf).has_value());
}
