#include <gtest/gtest.h>

#include "ini/IniText.h"

namespace {

std::string Resave(std::string input) {
  IniDocument doc;
  doc.Load(std::move(input));
  return doc.SaveToString();
}

std::string ResetPending(std::string input) {
  IniDocument doc;
  doc.Load(std::move(input));
  doc.WriteInteger("UpdateState", "PendingFlag", 0);
  doc.WriteString("UpdateState", "PendingFN", "");
  return doc.SaveToString();
}

}  // namespace

TEST(IniText, SaveRewritesTheTextByTheRules) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  } const cases[] = {
      {"empty", "", ""},
      {"crlf kept", "[A]\r\nk=v\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"lf only", "[A]\nk=v\nx=y", "[A]\r\nk=v\r\nx=y\r\n\r\n"},
      {"cr only", "[A]\rk=v\r", "[A]\r\nk=v\r\n\r\n"},
      {"lf cr is two line ends", "[A]\n\rk=v", "[A]\r\nk=v\r\n\r\n"},
      {"blanks and controls trimmed", " \t[ A ]\x01\r\n  k  =  v  \r\n", "[A]\r\nk=v\r\n\r\n"},
      {"comments and blank lines dropped", "[A]\r\n; note\r\n\r\n   \r\nk=v\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"indented comment dropped", "[A]\r\n   ;k=v\r\n", "[A]\r\n\r\n"},
      {"text before first section dropped", "junk\r\nk=v\r\n[A]\r\n", "[A]\r\n\r\n"},
      {"line without = kept", "[A]\r\n  just text  \r\n", "[A]\r\njust text\r\n\r\n"},
      {"split at first =", "[A]\r\nk = a=b \r\n", "[A]\r\nk=a=b\r\n\r\n"},
      {"empty key", "[A]\r\n=v\r\n", "[A]\r\n=v\r\n\r\n"},
      {"repeated headers stay apart", "[A]\r\na=1\r\n[a]\r\nb=2\r\n", "[A]\r\na=1\r\n\r\n[a]\r\nb=2\r\n\r\n"},
      {"duplicate keys kept", "[A]\r\nk=1\r\nk=2\r\n", "[A]\r\nk=1\r\nk=2\r\n\r\n"},
      {"NUL ends the text", std::string("[A]\r\nk=v\0[B]\r\nx=y\r\n", 19), "[A]\r\nk=v\r\n\r\n"},
      {"unclosed header is a plain line", "[A]\r\n[B\r\n", "[A]\r\n[B\r\n\r\n"},
      {"header with =", "[a=b]\r\n", "[a=b]\r\n\r\n"},
      {"empty header", "[]\r\nk=v\r\n", "[]\r\nk=v\r\n\r\n"},
      {"lone bracket is a plain line", "[A]\r\n]\r\n", "[A]\r\n]\r\n\r\n"},
      {"high bytes kept", "[\xC4]\r\n\xE9=\xFF\r\n", "[\xC4]\r\n\xE9=\xFF\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resave(c.input), c.expected) << c.name;
}

TEST(IniText, ResettingThePendingRecord) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  } const cases[] = {
      {"new file is 44 bytes", "", "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n"},
      {"values replaced in place, others kept in order",
       "[Main]\r\nA=1\r\n[UpdateState]\r\nX=1\r\nPendingFlag=1\r\nY=2\r\nPendingFN=pkg.exe\r\nZ=3\r\n[Tail]\r\nT=t\r\n",
       "[Main]\r\nA=1\r\n\r\n[UpdateState]\r\nX=1\r\nPendingFlag=0\r\nY=2\r\nPendingFN=\r\nZ=3\r\n\r\n[Tail]\r\nT=t\r\n\r\n"},
      {"lower-case names: key respelled, header kept",
       "[updatestate]\r\npendingflag=1\r\npendingfn=pkg.exe\r\n",
       "[updatestate]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n"},
      {"missing section appended after the last",
       "[A]\r\nk=v\r\n[B]\r\n", "[A]\r\nk=v\r\n\r\n[B]\r\n\r\n[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n"},
      {"missing key appended to its section",
       "[UpdateState]\r\nPendingFN=x\r\n[B]\r\n", "[UpdateState]\r\nPendingFN=\r\nPendingFlag=0\r\n\r\n[B]\r\n\r\n"},
      {"last of repeated sections and keys is written",
       "[UpdateState]\r\nPendingFlag=1\r\n[UpdateState]\r\nPendingFlag=2\r\nPendingFlag=3\r\nPendingFN=a\r\n",
       "[UpdateState]\r\nPendingFlag=1\r\n\r\n[UpdateState]\r\nPendingFlag=2\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResetPending(c.input), c.expected) << c.name;
  EXPECT_EQ(ResetPending("").size(), 44u);
}

// The text is measured in blocks; a NUL or a line end far from the start must count the
// same as one in the first bytes.
TEST(IniText, ANulFarIntoTheTextEndsItThere) {
  std::string lines = "[A]\r\n";
  for (int i = 0; i < 20000; ++i) lines.append("k").append(std::to_string(i)).append("=v\r\n");
  for (const std::size_t cut : {lines.size(), lines.size() - 3}) {
    std::string input = lines.substr(0, cut);
    input += std::string("\0[B]\r\nx=y\r\n", 11);
    IniDocument doc;
    doc.Load(input);
    EXPECT_FALSE(doc.SectionExists("B")) << cut;
    EXPECT_EQ(doc.ReadString("A", "k19999", "-"), cut == lines.size() ? "v" : "") << cut;
    EXPECT_EQ(doc.ReadString("A", "k19998", "-"), "v") << cut;
  }
}

TEST(IniText, ReadsStringsAndIntegers) {
  IniDocument doc;
  doc.Load("[S]\r\nname = Some Value \r\nempty=\r\nnum=0x10\r\nneg=-5\r\nbad=12a\r\ndup=1\r\nDUP=2\r\n[s]\r\nlate=yes\r\n");
  EXPECT_EQ(doc.ReadString("S", "missing", "dflt"), "dflt");
  EXPECT_EQ(doc.ReadString("Nope", "name", "dflt"), "dflt");
  EXPECT_EQ(doc.ReadString("s", "late", "dflt"), "yes");
  EXPECT_EQ(doc.ReadString("S", "name", "dflt"), "dflt") << "the last [S] section is the one read";

  doc.Load("[S]\r\nname = Some Value \r\nempty=\r\nnum=0x10\r\nneg=-5\r\nbad=12a\r\ndup=1\r\nDUP=2\r\n");
  EXPECT_EQ(doc.ReadString("s", "NAME", "dflt"), "Some Value");
  EXPECT_EQ(doc.ReadString("S", "empty", "dflt"), "") << "empty value is not the default";
  EXPECT_EQ(doc.ReadString("S", "dup", ""), "2");
  EXPECT_EQ(doc.ReadInteger("S", "num", 7), 16);
  EXPECT_EQ(doc.ReadInteger("S", "neg", 7), -5);
  EXPECT_EQ(doc.ReadInteger("S", "bad", 7), 7);
  EXPECT_EQ(doc.ReadInteger("S", "empty", 7), 7);
  EXPECT_EQ(doc.ReadInteger("S", "missing", 7), 7);
}

TEST(IniText, WritesAreReadBackAndOnlySavedWhenAsked) {
  IniDocument doc;
  doc.Load("[A]\r\nk=1\r\n");
  doc.WriteInteger("A", "k", -2147483647 - 1);
  doc.WriteString("a", "new", " spaced ");
  doc.WriteString("B", "x", "1");
  doc.WriteString("b", "X", "2");
  EXPECT_EQ(doc.ReadInteger("A", "K", 0), INT32_MIN);
  EXPECT_EQ(doc.ReadString("A", "new", ""), " spaced ");
  EXPECT_EQ(doc.SaveToString(), "[A]\r\nk=-2147483648\r\nnew= spaced \r\n\r\n[B]\r\nX=2\r\n\r\n");
  EXPECT_EQ(doc.SavedSize(), doc.SaveToString().size());
}

TEST(IniText, CaseFoldTableDecidesWhichNamesMatch) {
  CaseFold latin = CaseFold::Ascii();
  latin.upper[0xE9] = 0xC9;  // e acute folds to E acute, as an ANSI code page would have it
  IniDocument doc(latin);
  doc.Load("[Caf\xC9]\r\nk=v\r\n");
  EXPECT_EQ(doc.ReadString("caf\xE9", "K", "none"), "v");
  IniDocument ascii;
  ascii.Load("[Caf\xC9]\r\nk=v\r\n");
  EXPECT_EQ(ascii.ReadString("caf\xE9", "K", "none"), "none");
}

TEST(IniText, ManyKeysInOneSectionStayAddressable) {
  std::string text = "[Big]\r\n";
  for (int i = 0; i < 20000; ++i) text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  IniDocument doc;
  doc.Load(text);
  for (int i = 0; i < 20000; i += 997) EXPECT_EQ(doc.ReadInteger("BIG", "KEY" + std::to_string(i), -1), i);
  for (int i = 0; i < 5000; ++i) doc.WriteInteger("Big", "extra" + std::to_string(i), i);
  EXPECT_EQ(doc.ReadInteger("big", "extra4999", -1), 4999);
  EXPECT_EQ(doc.ReadInteger("big", "key19999", -1), 19999);
}

// Save() writes runs of unchanged lines straight from the loaded bytes and builds the
// rest; whatever the mix, the pieces must add up to the saved text.
TEST(IniText, SavedInPiecesAsInOne) {
  std::string big = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=x.exe\r\n\r\n";
  for (int i = 0; i < 40000; ++i) {
    big += "[S" + std::to_string(i) + "]\r\n";
    big += i % 7 == 0 ? "k = spaced\r\n" : "k=v" + std::to_string(i) + "\r\n";
    big += i % 11 == 0 ? "plain line\n" : "plain line\r\n";
    if (i % 13 == 0) big += "; comment\r\n";
    if (i % 5 != 0) big += "\r\n";
  }
  const std::string longLine = "[L]\r\nv=" + std::string(600 * 1024, 'x') + "\r\n\r\n[M]\r\nk=v\r\n\r\n";
  struct Case {
    const char* name;
    std::string input;
    bool reset;
  } const cases[] = {
      {"saved form, unchanged", "[A]\r\nk=v\r\n\r\n[B]\r\nx=y\r\n\r\n", false},
      {"saved form, reset", "[A]\r\nk=v\r\n\r\n[UpdateState]\r\nPendingFlag=1\r\nPendingFN=a\r\nz=1\r\n\r\n", true},
      {"no blank line between sections", "[A]\r\nk=v\r\n[B]\r\nx=y\r\n", true},
      {"last line without its end", "[A]\r\nk=v", true},
      {"CR CR LF", "[A]\r\nk=v\r\r\nx=y\r\n", false},
      {"NUL right after CR", std::string("[A]\r\nk=v\r\0\n", 11), false},
      {"blanks at the start", "[A]\r\n k=v\r\n x=y\r\n\r\n", false},
      {"empty line inside a section", "[A]\r\nk=v\r\n\r\nx=y\r\n\r\n[B]\r\n\r\n", false},
      {"two empty lines", "[A]\r\nk=v\r\n\r\n\r\n[B]\r\n\r\n", false},
      {"mixed, many chunks", big, false},
      {"mixed, many chunks, reset", big, true},
      {"line longer than a chunk", longLine, true},
  };
  for (const Case& c : cases) {
    IniDocument doc;
    doc.Load(c.input);
    if (c.reset) {
      doc.WriteInteger("UpdateState", "PendingFlag", 0);
      doc.WriteString("UpdateState", "PendingFN", "");
    }
    std::string pieces;
    doc.Save([&pieces](const char* data, std::size_t size) { pieces.append(data, size); });
    EXPECT_EQ(pieces, doc.SaveToString()) << c.name;
  }
  IniDocument doc;
  doc.Load(big);
  doc.WriteString("S10", "k", "changed");
  std::string pieces;
  doc.Save([&pieces](const char* data, std::size_t size) { pieces.append(data, size); });
  EXPECT_NE(pieces.find("[S10]\r\nk=changed\r\nplain line\r\n"), std::string::npos);
  EXPECT_EQ(pieces, doc.SaveToString());
}
