// The INI store on large generated texts, against the plain model in IniReference.h:
// sizes that cross the save's buffer and piece sizes, texts already in saved form (where
// a save may copy loaded bytes straight through) and texts that are not, with writes to
// existing keys, new keys and new sections. The fuzz targets cover small inputs.
//
// Check: INI store on large texts
// Tried: Generated texts of 20 KiB, 300 KiB and 3 MiB, raw and already in saved form,
// compared with a plain model of the rules. Each gets 200 writes: existing keys, new
// keys, new sections, 300 KB values. Also one line and one section header of 64 MiB,
// reset.
// Expected: The saved text, whole and in pieces, and every read equal the model's.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ini/IniText.h"
#include "tests/robustness/IniReference.h"

namespace {

// Joins texts; "literal" + temporary trips a false -Wrestrict of GCC 12.
template <class... Parts>
std::string Cat(const Parts&... parts) {
  std::string text;
  (text.append(parts), ...);
  return text;
}

struct Generated {
  std::string text;
  std::vector<std::string> sectionNames;
};

Generated GenerateIni(std::size_t size, unsigned seed, bool savedForm) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* const ends[] = {"\r\n", "\n", "\r"};
  auto end = [&] { return savedForm ? "\r\n" : ends[pick(3)]; };
  auto blanks = [&] { return savedForm ? std::string() : std::string(pick(3), pick(2) ? ' ' : '\t'); };
  Generated g;
  if (!savedForm) g.text += Cat("preamble=dropped", end());
  while (g.text.size() < size) {
    const int kind = pick(100);
    if (kind < 5 || g.sectionNames.empty()) {
      // Names repeat now and then, in other cases: the last section of a name counts.
      std::string name = g.sectionNames.empty() || pick(4) ? Cat("Sec", std::to_string(g.sectionNames.size()))
                                                          : g.sectionNames[pick(static_cast<int>(g.sectionNames.size()))];
      if (pick(2)) name[0] = 's';
      g.sectionNames.push_back(name);
      g.text += Cat(blanks(), "[", blanks(), name, blanks(), "]", blanks(), end());
    } else if (kind < 85) {
      g.text += Cat(blanks(), "Key", std::to_string(pick(400)), blanks(), "=", blanks(), "value ",
                    std::to_string(random()), blanks(), end());
    } else if (kind < 90) {
      g.text += Cat(blanks(), "a line without equals ", std::to_string(pick(1000)), end());
    } else if (kind < 91 && pick(20) == 0) {
      g.text += Cat("Long", std::to_string(pick(50)), "=", std::string(pick(300000), 'L'), end());
    } else if (!savedForm) {
      g.text += pick(2) ? Cat("; comment", end()) : std::string(end());
    }
    if (savedForm && pick(20) == 0) g.text += "\r\n";  // the empty line that ends a section
  }
  if (savedForm) g.text = IniReference(g.text).Save();
  return g;
}

void ExpectSameAsModel(const std::string& text, unsigned seed, const std::vector<std::string>& sections,
                       const std::string& where) {
  IniDocument doc;
  doc.Load(text);
  IniReference model(text);
  ASSERT_TRUE(doc.SaveToString() == model.Save()) << where << ": loaded";

  std::mt19937 random(seed);
  for (int i = 0; i < 200; ++i) {
    const std::string section = random() % 10 == 0 ? Cat("New", std::to_string(random() % 5))
                                                   : sections[random() % sections.size()];
    const std::string key = Cat(random() % 2 ? "key" : "KEY", std::to_string(random() % 450));
    const std::string value = random() % 50 == 0 ? std::string(300000, 'W') : Cat("w", std::to_string(random()));
    doc.WriteString(section, key, value);
    model.Write(section, key, value);
    ASSERT_EQ(std::string(doc.Find(section, key).value_or("<missing>")), *model.Find(section, key)) << where;
  }
  const std::string expected = model.Save();
  std::string pieces;
  doc.Save([&pieces](const char* data, std::size_t size) { pieces.append(data, size); });
  EXPECT_TRUE(pieces == expected) << where << ": saved in pieces, after writes";
  EXPECT_TRUE(doc.SaveToString() == expected) << where << ": saved whole, after writes";
  EXPECT_EQ(doc.SavedSize(), expected.size()) << where;
}

TEST(LargeIni, SaveMatchesThePlainModel) {
  for (const std::size_t size : {20u << 10, 300u << 10, 3u << 20}) {
    for (const bool savedForm : {false, true}) {
      const unsigned seed = static_cast<unsigned>(size) + savedForm;
      const std::string where = std::to_string(size) + (savedForm ? " bytes, saved form" : " bytes, raw");
      const Generated g = GenerateIni(size, seed, savedForm);
      ExpectSameAsModel(g.text, seed, g.sectionNames, where);
    }
  }
}

}  // namespace

namespace {

struct HugeCase {
  const char* name;
  std::string (*input)(std::size_t size);
  std::string (*reset)(std::size_t size);  // the input saved after the pending record's reset
};

const HugeCase kHugeCases[] = {
    {"one huge line", [](std::size_t size) { return Cat("[UpdateState]\r\nPendingFlag=1\r\nJunk=", std::string(size, 'x')); },
     [](std::size_t size) {
       return Cat("[UpdateState]\r\nPendingFlag=0\r\nJunk=", std::string(size, 'x'), "\r\nPendingFN=\r\n\r\n");
     }},
    {"one huge section header", [](std::size_t size) { return Cat("[", std::string(size, 'S'), "]\r\nk=v\r\n"); },
     [](std::size_t size) {
       return Cat("[", std::string(size, 'S'), "]\r\nk=v\r\n\r\n[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n");
     }},
};

}  // namespace

// One line and one section header of 64 MiB, far longer than any buffer or piece of the
// load and the save, reset as the tool resets the file (which meets a large file end to
// end in BadInputTest.cpp). The plain model is slow on such lines: the expected text is
// built here, and matched against the model's on a small one.
TEST(LargeIni, OneHugeLineOrSectionHeader) {
  for (const HugeCase& c : kHugeCases) {
    for (const std::size_t size : {std::size_t{1} << 10, std::size_t{64} << 20}) {
      const std::string where = Cat(c.name, ", ", std::to_string(size), " bytes");
      const std::string expected = c.reset(size);
      if (size < (std::size_t{1} << 20)) {
        IniReference model(c.input(size));
        model.Write("UpdateState", "PendingFlag", "0");
        model.Write("UpdateState", "PendingFN", "");
        ASSERT_EQ(expected, model.Save()) << where << ": the expected text is not the model's";
      }
      IniDocument doc;
      doc.Load(c.input(size));
      doc.WriteInteger("UpdateState", "PendingFlag", 0);
      doc.WriteString("UpdateState", "PendingFN", "");
      std::string pieces;
      doc.Save([&pieces](const char* data, std::size_t length) { pieces.append(data, length); });
      EXPECT_TRUE(pieces == expected) << where << ": saved in pieces";
      EXPECT_TRUE(doc.SaveToString() == expected) << where << ": saved whole";
      EXPECT_EQ(doc.SavedSize(), expected.size()) << where;
    }
  }
}
