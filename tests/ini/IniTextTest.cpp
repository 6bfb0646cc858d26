#include <gtest/gtest.h>

#include "ini/IniText.h"

#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/robustness/IniReference.h"


namespace {

// Where two texts part, for a failure message that stays short on large texts.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
         std::to_string(at);
}

// The saved text as Save() hands it on in pieces, which must add up to SaveToString()
// and to SavedSize() bytes. Save() gathers pieces in a buffer and hands long texts on
// alone; SaveToString() builds one string. where names the document in each failure's
// message.
std::string Saved(const IniDocument& doc, const std::string& where) {
  std::string pieces;
  doc.Save([&pieces](const char* data, std::size_t size) { pieces.append(data, size); });
  const std::string whole = doc.SaveToString();
  EXPECT_TRUE(pieces == whole) << where << ": Save() in pieces and SaveToString(): "
                               << FirstDifference(pieces, whole);
  EXPECT_EQ(doc.SavedSize(), whole.size()) << where;
  return pieces;
}

std::string Resave(std::string input, const std::string& where) {
  IniDocument doc;
  doc.Load(std::move(input));
  return Saved(doc, where);
}

std::string ResetPending(std::string input, const std::string& where) {
  IniDocument doc;
  doc.Load(std::move(input));
  doc.WriteInteger("UpdateState", "PendingFlag", 0);
  doc.WriteString("UpdateState", "PendingFN", "");
  return Saved(doc, where);
}

// Asks a small document for names many times over, each answer the same as the first
// one's: a store may find names another way once they are asked often, as an index would.
void LookUpManyTimes(const IniDocument& doc, const std::string& where) {
  const std::string first = doc.ReadString("", "", "none");
  int differing = 0;
  for (int i = 0; i < 10000; ++i) differing += doc.ReadString("", "", "none") != first;
  EXPECT_EQ(differing, 0) << where << ": look-ups whose answer was not the first one's, \"" << first << "\"";
}

// Runs check(when) on a small document's first look-ups, and again after many more: the
// answers may not depend on how many look-ups came before.
template <class Check>
void BeforeAndAfterManyLookUps(const IniDocument& doc, const std::string& where, Check check) {
  check("first look-ups");
  LookUpManyTimes(doc, where);
  check("after many look-ups");
}

}  // namespace

TEST(IniText, SaveRewritesTheTextByTheRules) {
  const std::string kLongKey(200, 'k');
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
      {"unclosed header ending in a byte above ']'", "[A]\r\n[b\r\n", "[A]\r\n[b\r\n\r\n"},
      {"header with =", "[a=b]\r\n", "[a=b]\r\n\r\n"},
      {"empty header", "[]\r\nk=v\r\n", "[]\r\nk=v\r\n\r\n"},
      {"header of blanks only", "[ \t]\r\nk=v\r\n", "[]\r\nk=v\r\n\r\n"},
      {"key and value of blanks only", "[A]\r\n \t= \t\r\n", "[A]\r\n=\r\n\r\n"},
      {"lone bracket is a plain line", "[A]\r\n]\r\n", "[A]\r\n]\r\n\r\n"},
      // A header starts with '[': bytes below it and above it are no header.
      {"line ending in ']' is a plain line", "[A]\r\nUpdateState]\r\n", "[A]\r\nUpdateState]\r\n\r\n"},
      {"line ending in ']', lower case", "[A]\r\nupdateState]\r\n", "[A]\r\nupdateState]\r\n\r\n"},
      {"line ending in ']' before the first section", "UpdateState]\r\nPendingFlag=1\r\n", ""},
      {"high bytes kept", "[\xC4]\r\n\xE9=\xFF\r\n", "[\xC4]\r\n\xE9=\xFF\r\n\r\n"},
      {"'!' is not trimmed", "[A]\r\n!k=v!\r\n", "[A]\r\n!k=v!\r\n\r\n"},
      {"';' inside a line kept", "[A]\r\nk=v ;x\r\n", "[A]\r\nk=v ;x\r\n\r\n"},
      {"'#' starts no comment", "[A]\r\n#k=v\r\n", "[A]\r\n#k=v\r\n\r\n"},
      {"comment before the first section",
       "; written by the updater\r\n[UpdateState]\r\nPendingFlag=1\r\n", "[UpdateState]\r\nPendingFlag=1\r\n\r\n"},
      {"empty lines before the first section", "\r\n \r\n[A]\r\nk=v\r\n\r\n", "[A]\r\nk=v\r\n\r\n"},
      // Saved form but for one thing, which the save must still rewrite.
      {"saved form but CR then tab", "[A]\r\nk=v\r\t\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but a lone CR", "[A]\r\nk=v\rx=y\r\n\r\n", "[A]\r\nk=v\r\nx=y\r\n\r\n"},
      {"saved form but a lone LF", "[A]\r\nk=v\nx=y\r\n\r\n", "[A]\r\nk=v\r\nx=y\r\n\r\n"},
      {"saved form but every line ends in CR alone", "[A]\rk=v\r\r", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but every line ends in LF alone", "[A]\nk=v\n\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but a blank inside the header, left", "[ A]\r\nk=v\r\n\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but a blank inside the header, right", "[A ]\r\nk=v\r\n\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but a blank before the header", " [A]\r\nk=v\r\n\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but a blank before a name that starts with '['", "[ [[x]\r\n\r\n", "[[[x]\r\n\r\n"},
      {"saved form but a blank after the header", "[A] \r\nk=v\r\n\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but a blank before '='", "[A]\r\nk =v\r\n\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but a blank after '='", "[A]\r\nk= v\r\n\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but a blank ending the value", "[A]\r\nk=v \r\n\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but a blank ending a line without '='", "[A]\r\nplain \r\n\r\n", "[A]\r\nplain\r\n\r\n"},
      {"saved form but a comment inside", "[A]\r\n;c\r\nk=v\r\n\r\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but the empty line holds a blank", "[A]\r\nk=v\r\n \r\n", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but the empty line ends in CR alone", "[A]\r\nk=v\r\n\r", "[A]\r\nk=v\r\n\r\n"},
      {"saved form but the empty line ends in CR alone, before a section", "[A]\r\nk=v\r\n\r[B]\r\n\r\n",
       "[A]\r\nk=v\r\n\r\n[B]\r\n\r\n"},
      {"saved form but no empty line after an empty section", "[A]\r\n", "[A]\r\n\r\n"},
      {"empty section without its empty line before a saved one", "[A]\r\n[B]\r\nk=v\r\n\r\n",
       "[A]\r\n\r\n[B]\r\nk=v\r\n\r\n"},
      {"empty section without its empty line after a saved one", "[A]\r\nk=v\r\n\r\n[B]\r\n",
       "[A]\r\nk=v\r\n\r\n[B]\r\n\r\n"},
      {"saved form, line without '='", "[A]\r\nplain\r\n\r\n[B]\r\n\r\n", "[A]\r\nplain\r\n\r\n[B]\r\n\r\n"},
      // A key of 200 bytes: its '=' lies far from the line's start.
      {"saved form, a key of 200 bytes", "[A]\r\n" + kLongKey + "=v\r\n\r\n", "[A]\r\n" + kLongKey + "=v\r\n\r\n"},
      {"saved form but a blank before the '=' of a key of 200 bytes", "[A]\r\n" + kLongKey + " =v\r\n\r\n",
       "[A]\r\n" + kLongKey + "=v\r\n\r\n"},
      {"saved form but a blank after the '=' of a key of 200 bytes", "[A]\r\n" + kLongKey + "= v\r\n\r\n",
       "[A]\r\n" + kLongKey + "=v\r\n\r\n"},
      {"saved form, a line of 200 bytes without '='", "[A]\r\n" + kLongKey + "\r\n\r\n", "[A]\r\n" + kLongKey + "\r\n\r\n"},
      {"bytes up to 0x20 trimmed, 0x21 and above kept", "[A]\r\n\x01\x1f k\x7f=\x80 \x21\x1f\r\n",
       "[A]\r\nk\x7f=\x80 !\r\n\r\n"},
      {"line ending in ']' after a header, LF ends", "[s]\nK]\nx=1\n", "[s]\r\nK]\r\nx=1\r\n\r\n"},
      {"unclosed header before a header", "[a]\r\nk=1\r\n[b\r\n[s]\r\nx=2\r\n\r\n",
       "[a]\r\nk=1\r\n[b\r\n\r\n[s]\r\nx=2\r\n\r\n"},
      {"CR alone ends a line, last line without its end", "[a]\rk=v\r\xFF", "[a]\r\nk=v\r\n\xFF\r\n\r\n"},
      {"blank before a lone CR, then a line in saved form", "[a]\r\nk=v \r\xFF=1\r\n\r\n",
       "[a]\r\nk=v\r\n\xFF=1\r\n\r\n"},
      // Line feeds only, more than a byte can count.
      {"a thousand line feeds", "[A]" + std::string(1000, '\n') + "k=v", "[A]\r\nk=v\r\n\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resave(c.input, c.name), c.expected) << c.name;
  }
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
      {"LF line ends become CR LF", "[Main]\nVersion=4.2\n[UpdateState]\nPendingFlag=1\nPendingFN=pkg.exe\n",
       "[Main]\r\nVersion=4.2\r\n\r\n[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n"},
      {"a NUL ends the text: the section after it is appended anew, without its other keys",
       std::string("[Main]\r\nVersion=4.2\r\n\0[UpdateState]\r\nLastCheck=1\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n", 84),
       "[Main]\r\nVersion=4.2\r\n\r\n[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResetPending(c.input, c.name), c.expected) << c.name;
  }
}

// A NUL or a line end far from the start must count the same as one in the first bytes.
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

// A store that indexes names once look-ups are many must still find a section written
// after that, whatever the case of its name.
TEST(IniText, ASectionWrittenAfterManyLookUpsIsFound) {
  IniDocument doc;
  doc.Load("[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n\r\n");
  LookUpManyTimes(doc, "before the write");
  doc.WriteString("New", "k", "3");
  EXPECT_EQ(doc.ReadString("New", "k", "none"), "3");
  EXPECT_EQ(doc.ReadString("NEW", "K", "none"), "3");
  EXPECT_EQ(doc.ReadString("B", "k", "none"), "2");
  EXPECT_EQ(doc.ReadString("Newer", "k", "none"), "none");
  EXPECT_EQ(Saved(doc, "after the write"), "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n\r\n[New]\r\nk=3\r\n\r\n");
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
  text += "zeta=42\r\n";
  IniDocument doc;
  doc.Load(text);
  for (int i = 0; i < 20000; i += 997) EXPECT_EQ(doc.ReadInteger("BIG", "KEY" + std::to_string(i), -1), i);
  // Names fold every letter and match whole, however many keys come before them.
  EXPECT_EQ(doc.ReadInteger("BIG", "ZETA", -1), 42);
  EXPECT_EQ(doc.ReadInteger("big", "Zeta", -1), 42);
  EXPECT_EQ(doc.ReadInteger("BIG", "KEY", -1), -1);
  EXPECT_EQ(doc.ReadInteger("BIG", "KEY199990", -1), -1);
  for (int i = 0; i < 5000; ++i) doc.WriteInteger("Big", "extra" + std::to_string(i), i);
  EXPECT_EQ(doc.ReadInteger("big", "extra4999", -1), 4999);
  EXPECT_EQ(doc.ReadInteger("big", "key19999", -1), 19999);
}

// Save() gathers the text in a buffer of kSavePiece bytes and hands a text of that size
// on alone; whatever the mix, the pieces must add up to the saved text. Texts and values
// are sized on both sides of where the buffer fills up.
TEST(IniText, SavedInPiecesAsInOne) {
  constexpr std::size_t kChunk = IniDocument::kSavePiece;
  std::string big = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=x.exe\r\n\r\n";
  for (int i = 0; i < 40000; ++i) {
    big += "[S" + std::to_string(i) + "]\r\n";
    big += i % 7 == 0 ? "k = spaced\r\n" : "k=v" + std::to_string(i) + "\r\n";
    big += i % 11 == 0 ? "plain line\n" : "plain line\r\n";
    if (i % 13 == 0) big += "; comment\r\n";
    if (i % 5 != 0) big += "\r\n";
  }
  const std::string longLine = "[L]\r\nv=" + std::string(2 * kChunk + kChunk / 3, 'x') + "\r\n\r\n[M]\r\nk=v\r\n\r\n";
  // A header rebuilt around a name of about a chunk: "[" fills the buffer's first byte,
  // and with a name of a chunk it is handed on alone before the name.
  // Appended, not "[" + std::string: GCC 12 may warn of an overlap in that insert (-Wrestrict).
  auto named = [](std::size_t nameSize, const char* end) { return std::string("[").append(nameSize, 'S').append(end); };
  auto header = [&named](std::size_t nameSize) { return named(nameSize, "]\n"); };
  auto headerSaved = [&named](std::size_t nameSize) { return named(nameSize, "]\r\n\r\n"); };
  // A value written into an empty document, so that its line ends `slack` bytes before
  // the buffer's end (negative: after it).
  const std::size_t lineStart = std::strlen("[A]\r\nk=");
  auto value = [&](std::ptrdiff_t slack) { return std::string(kChunk - lineStart - slack, 'v'); };
  struct Write {
    std::string section;
    std::string key;
    std::string value;
  };
  const std::vector<Write> reset = {{"UpdateState", "PendingFlag", "0"}, {"UpdateState", "PendingFN", ""}};
  struct Case {
    const char* name;
    std::string input;
    std::vector<Write> writes;
    std::optional<std::string> expected;  // where the rules are not plain to write out
  } const cases[] = {
      {"saved form, unchanged", "[A]\r\nk=v\r\n\r\n[B]\r\nx=y\r\n\r\n", {}, "[A]\r\nk=v\r\n\r\n[B]\r\nx=y\r\n\r\n"},
      {"saved form, reset", "[A]\r\nk=v\r\n\r\n[UpdateState]\r\nPendingFlag=1\r\nPendingFN=a\r\nz=1\r\n\r\n", reset,
       "[A]\r\nk=v\r\n\r\n[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\nz=1\r\n\r\n"},
      {"no blank line between sections", "[A]\r\nk=v\r\n[B]\r\nx=y\r\n", reset, std::nullopt},
      {"last line without its end", "[A]\r\nk=v", reset, std::nullopt},
      {"CR CR LF", "[A]\r\nk=v\r\r\nx=y\r\n", {}, "[A]\r\nk=v\r\nx=y\r\n\r\n"},
      {"NUL right after CR", std::string("[A]\r\nk=v\r\0\n", 11), {}, "[A]\r\nk=v\r\n\r\n"},
      {"blanks at the start", "[A]\r\n k=v\r\n x=y\r\n\r\n", {}, "[A]\r\nk=v\r\nx=y\r\n\r\n"},
      {"empty line inside a section", "[A]\r\nk=v\r\n\r\nx=y\r\n\r\n[B]\r\n\r\n", {}, "[A]\r\nk=v\r\nx=y\r\n\r\n[B]\r\n\r\n"},
      {"two empty lines", "[A]\r\nk=v\r\n\r\n\r\n[B]\r\n\r\n", {}, "[A]\r\nk=v\r\n\r\n[B]\r\n\r\n"},
      {"mixed, many chunks", big, {}, std::nullopt},
      {"mixed, many chunks, reset", big, reset, std::nullopt},
      {"line longer than a chunk", longLine, reset, std::nullopt},
      {"header filling the buffer", header(kChunk - 1), {}, headerSaved(kChunk - 1)},
      {"header's '[' alone before a name of a chunk", header(kChunk), {}, headerSaved(kChunk)},
      {"header's '[' alone before a name longer than a chunk", header(kChunk + kChunk / 7), {},
       headerSaved(kChunk + kChunk / 7)},
      {"written line ending a byte before the buffer's end", "", {{"A", "k", value(1)}},
       "[A]\r\nk=" + value(1) + "\r\n\r\n"},
      {"written line ending at the buffer's end", "", {{"A", "k", value(0)}}, "[A]\r\nk=" + value(0) + "\r\n\r\n"},
      {"written line ending a byte past the buffer's end", "", {{"A", "k", value(-1)}},
       "[A]\r\nk=" + value(-1) + "\r\n\r\n"},
      {"written value a byte short of a chunk", "", {{"A", "k", std::string(kChunk - 1, 'v')}},
       "[A]\r\nk=" + std::string(kChunk - 1, 'v') + "\r\n\r\n"},
      {"written value of a chunk", "", {{"A", "k", std::string(kChunk, 'v')}},
       "[A]\r\nk=" + std::string(kChunk, 'v') + "\r\n\r\n"},
      {"saved-form line of a chunk after a rewritten one", "[A]\r\nk = v\r\nl=" + std::string(kChunk, 'w') + "\r\n\r\n",
       {}, "[A]\r\nk=v\r\nl=" + std::string(kChunk, 'w') + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    IniDocument doc;
    doc.Load(c.input);
    for (const Write& w : c.writes) doc.WriteString(w.section, w.key, w.value);
    const std::string saved = Saved(doc, c.name);
    if (c.expected) {
      EXPECT_TRUE(saved == *c.expected) << c.name << ": " << FirstDifference(saved, *c.expected);
    }
  }
  IniDocument doc;
  doc.Load(big);
  doc.WriteString("S10", "k", "changed");
  const std::string pieces = Saved(doc, "the large document");
  EXPECT_NE(pieces.find("[S10]\r\nk=changed\r\nplain line\r\n"), std::string::npos);
}

// Names match whole, and without regard to case for 'a'..'z' only: the characters beside
// the letters ('@' before 'A', '[' after 'Z', '`' before 'a', '{' after 'z') stay apart.
TEST(IniText, NamesMatchWholeAndFoldOnlyLetters) {
  struct Case {
    const char* stored;
    std::string asked;
    bool matches;
  } const cases[] = {
      {"Zone", "zone", true},
      {"size", "SIZE", true},
      {"Alpha", "aLPHA", true},
      {"AZ", "az", true},
      {"az", "AZ", true},
      {"@", "`", false},
      {"`", "@", false},
      {"[", "{", false},
      {"{", "[", false},
      {"AB", "A", false},
      {"A", "AB", false},
      {"AB", "AC", false},
      {"AB", "CB", false},
      {"", "", true},
      {"", "A", false},
      {"A", "", false},
      {"\xFF", "\xFF", true},  // the table's last byte is folded to itself, not left as 0
      {"\xFF", std::string(1, '\0'), false},
  };
  for (const Case& c : cases) {
    const std::string where =
        ::testing::PrintToString(std::string("stored ") + c.stored + ", asked " + c.asked);
    IniDocument doc;
    doc.Load(std::string("[").append(c.stored).append("]\r\n").append(c.stored).append("=1\r\n"));
    BeforeAndAfterManyLookUps(doc, where, [&](const char* when) {
      EXPECT_EQ(doc.SectionExists(c.asked), c.matches) << where << ", " << when;
      EXPECT_EQ(doc.ReadString(c.stored, c.asked, "none"), c.matches ? "1" : "none") << where << ", " << when;
    });
  }
  // A line without '=' has no key, not even one spelled as the whole text; a name asked
  // through a view is the view's bytes only, not those after it ("A" of "AB").
  const std::string text = "[P]\r\nplain\r\n[AB]\r\nAB=1\r\n";
  const std::string_view a = std::string_view(text).substr(text.find("AB=1"), 1);
  IniDocument doc;
  doc.Load(text);
  BeforeAndAfterManyLookUps(doc, "names asked through views", [&](const char* when) {
    EXPECT_EQ(doc.ReadString("P", text, "none"), "none") << when;
    EXPECT_FALSE(doc.SectionExists(a)) << when;
    EXPECT_EQ(doc.ReadString("AB", a, "none"), "none") << when;
  });
}

// A second Load() starts from nothing: no section, line, write or index of the first
// text is left.
TEST(IniText, LoadReplacesTheWholeDocument) {
  for (const bool askedOften : {false, true}) {
    const std::string where = askedOften ? "after many look-ups" : "first look-ups";
    IniDocument doc;
    doc.Load("[A]\r\nk=1\r\n");
    doc.WriteString("A", "w", "2");
    doc.WriteString("C", "x", "3");
    if (askedOften) LookUpManyTimes(doc, where);
    doc.Load("[B]\r\n");
    EXPECT_FALSE(doc.SectionExists("A")) << where;
    EXPECT_FALSE(doc.SectionExists("C")) << where;
    EXPECT_TRUE(doc.SectionExists("B")) << where;
    EXPECT_EQ(doc.ReadString("A", "k", "none"), "none") << where;
    EXPECT_EQ(Saved(doc, where), "[B]\r\n\r\n") << where;
    doc.WriteString("B", "k", "v");
    EXPECT_EQ(Saved(doc, where), "[B]\r\nk=v\r\n\r\n") << where;
  }
}

// A write replaces the last line of its key in the last section of its name, or appends
// a line to that section, or appends a section; names match whole, empty ones too. Every
// case runs on the first look-ups and again after many.
TEST(IniText, WritesReplaceOrAppend) {
  struct Write {
    const char* section;
    const char* key;
    const char* value;
  };
  struct Case {
    const char* name;
    const char* input;
    std::vector<Write> writes;
    const char* expected;
  } const cases[] = {
      {"empty key on a loaded section", "[A]\r\n", {{"A", "", "v"}}, "[A]\r\n=v\r\n\r\n"},
      {"empty key replaced", "[A]\r\n=old\r\nk=1\r\n", {{"A", "", "new"}}, "[A]\r\n=new\r\nk=1\r\n\r\n"},
      {"empty names in an empty document", "", {{"", "", ""}}, "[]\r\n=\r\n\r\n"},
      {"empty value", "[A]\r\nk=1\r\n", {{"A", "K", ""}}, "[A]\r\nK=\r\n\r\n"},
      {"key a prefix of a loaded key", "[A]\r\nkk=1\r\n", {{"A", "k", "2"}}, "[A]\r\nkk=1\r\nk=2\r\n\r\n"},
      {"loaded key a prefix of the key", "[A]\r\nk=1\r\n", {{"A", "kk", "2"}}, "[A]\r\nk=1\r\nkk=2\r\n\r\n"},
      {"section a prefix of a loaded section", "[AB]\r\n", {{"A", "k", "v"}}, "[AB]\r\n\r\n[A]\r\nk=v\r\n\r\n"},
      {"line without '=' is no key", "[A]\r\nk\r\n", {{"A", "k", "v"}}, "[A]\r\nk\r\nk=v\r\n\r\n"},
      {"last of repeated keys replaced", "[A]\r\nk=1\r\nK=2\r\n", {{"A", "k", "3"}}, "[A]\r\nk=1\r\nk=3\r\n\r\n"},
      {"appended key written again", "[A]\r\nk=1\r\n", {{"A", "n", "1"}, {"a", "N", "2"}},
       "[A]\r\nk=1\r\nN=2\r\n\r\n"},
      {"appended section written again", "[A]\r\nk=1\r\n", {{"Zone", "size", "1"}, {"zONE", "SIZE", "2"}},
       "[A]\r\nk=1\r\n\r\n[Zone]\r\nSIZE=2\r\n\r\n"},
      {"saved form, key replaced", "[A]\r\nk=1\r\nm=2\r\n\r\n[B]\r\n\r\n", {{"A", "k", "3"}},
       "[A]\r\nk=3\r\nm=2\r\n\r\n[B]\r\n\r\n"},
      {"saved form, key appended", "[A]\r\nk=1\r\n\r\n[B]\r\n\r\n", {{"a", "n", "2"}},
       "[A]\r\nk=1\r\nn=2\r\n\r\n[B]\r\n\r\n"},
      {"saved form, section appended", "[A]\r\nk=1\r\n\r\n", {{"Z", "z", "1"}}, "[A]\r\nk=1\r\n\r\n[Z]\r\nz=1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    for (const bool askedOften : {false, true}) {
      const std::string where =
          std::string(c.name) + (askedOften ? ", after many look-ups" : ", first look-ups");
      IniDocument doc;
      doc.Load(c.input);
      if (askedOften) LookUpManyTimes(doc, where);
      for (const Write& w : c.writes) {
        doc.WriteString(w.section, w.key, w.value);
        EXPECT_EQ(doc.ReadString(w.section, w.key, "none"), w.value) << where;
      }
      EXPECT_EQ(Saved(doc, where), c.expected) << where;
    }
  }
}

// What a read finds where a line looks almost like another kind of line.
TEST(IniText, ReadsByTheRules) {
  struct Case {
    const char* name;
    std::string input;
    const char* section;
    std::string key;
    std::optional<std::string> expected;
  } const cases[] = {
      {"a line ending in ']' opens no section", "[s]\nK]\nx=1\n", "s", "x", "1"},
      {"a line ending in ']' is no section of its own", "[s]\nK]\nx=1\n", "K", "x", std::nullopt},
      {"an unclosed header hides no header after it", "[a]\r\nk=1\r\n[b\r\n[s]\r\nx=2\r\n\r\n", "s", "x", "2"},
      {"an unclosed header opens no section", "[a]\r\nk=1\r\n[b\r\n[s]\r\nx=2\r\n\r\n", "b", "x", std::nullopt},
      {"an unclosed header ends no section", "[a]\r\nk=1\r\n[b\r\n[s]\r\nx=2\r\n\r\n", "a", "k", "1"},
      {"a CR alone ends its line", "[a]\rk=v\r\xFF", "a", "k", "v"},
      {"the last line, ended by the text's end", "[a]\r\nk=v \r\xFF=1\r\n\r\n", "a", "\xFF", "1"},
      {"a blank before a lone CR is trimmed", "[a]\r\nk=v \r\xFF=1\r\n\r\n", "a", "k", "v"},
      {"a line after a thousand line feeds", "[A]" + std::string(1000, '\n') + "k=v", "a", "K", "v"},
  };
  for (const Case& c : cases) {
    IniDocument doc;
    doc.Load(c.input);
    const std::optional<std::string_view> found = doc.Find(c.section, c.key);
    EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, c.expected) << c.name;
  }
}

namespace {

// Bytes drawn mostly from the ones the rules look at: line ends, '=', blanks, the bytes
// that open a header or a comment, and bytes on either side of the trimmed range.
std::string Noise(std::size_t size, std::uint32_t seed, bool withNuls) {
  std::mt19937 random(seed);
  const char alphabet[] = {'a', 'b', '=', ' ', '\t', '\r', '\n', '\n', '[', ']', ';', '\x1f', '\x21',
                           '\x7f', '\x80', '\xff', '\0'};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - (withNuls ? 1 : 2));
  std::string text(size, '\0');
  for (char& c : text) c = alphabet[pick(random)];
  return text;
}

// The saved text and every key a read can reach, as the plain model of the rules has them.
void ExpectSameAsModel(const std::string& text, const std::string& where) {
  IniDocument doc;
  doc.Load(text);
  const IniReference model(text);
  const std::string saved = Saved(doc, where);
  EXPECT_TRUE(saved == model.Save()) << where << ": " << FirstDifference(saved, model.Save());
  int wrong = 0;
  model.ForEachReadableKey([&](const std::string& section, const std::string& key, const std::string& value) {
    wrong += doc.Find(section, key) != std::optional<std::string_view>(value);
  });
  EXPECT_EQ(wrong, 0) << where << ": keys that read otherwise than in the model";
}

}  // namespace

// Short texts cut at every length, with line ends near and far apart, and longer texts of
// sizes beside powers of two and multiples of 255. Every line is read as the model reads
// it, wherever it starts and ends.
TEST(IniText, ArbitraryBytesReadAsThePlainModelReadsThem) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    std::string noise = Noise(97, seed, true);
    for (char& c : noise)
      if ((c == '\r' || c == '\n') && seed % 3) c = 'x';  // sparse line ends: long lines
    const std::string text = "[A]\r\n" + noise;
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
      ExpectSameAsModel(text.substr(0, cut), "seed " + std::to_string(seed) + ", first " + std::to_string(cut) + " bytes");
  }
  for (const std::size_t size : {254u, 255u, 256u, 509u, 510u, 511u, 4096u, 100000u}) {
    for (const bool withNuls : {false, true}) {
      const std::string text = "[A]\r\n" + Noise(size, static_cast<std::uint32_t>(size) + 7, withNuls);
      ExpectSameAsModel(text, std::to_string(size) + " bytes" + (withNuls ? " with NULs" : ""));
    }
  }
}

// A text of about 96 KiB with its first NUL at either end, around 32 KiB and 64 KiB, or
// nowhere: everything from the NUL on is left out.
TEST(IniText, TheFirstNulEndsTheTextWhereverItIs) {
  constexpr std::size_t kBlock = 32 * 1024;
  const std::string text = "[A]\r\nk=v\r\n" + Noise(3 * kBlock + 17, 99, false);
  for (const std::size_t nulAt : {std::string::npos, std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock,
                                  2 * kBlock + 5, text.size() - 1}) {
    std::string withNul = text;
    if (nulAt != std::string::npos) withNul[nulAt] = '\0';
    ExpectSameAsModel(withNul, "NUL at " + std::to_string(nulAt));
  }
}

// Many names of few letters, a bracket and a byte above 0x7F, so that many differ only in
// case. Each reads as a plain map of folded names says, the last of a name winning. That
// holds in loaded texts and in written ones.
TEST(IniText, NamesThatDifferOnlyInCase) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> length(0, 4);
  std::uniform_int_distribution<int> letter(0, 5);
  const char letters[] = {'a', 'B', 'b', 'A', '[', '\xe4'};
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    for (int n = length(random); n > 0; --n) name += letters[letter(random)];
    names.push_back(name);
  }
  std::map<std::string, int> last;  // folded name -> the last one's number
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    std::string folded = names[i];
    for (char& c : folded) c = static_cast<char>(CaseFold::Ascii().upper[static_cast<unsigned char>(c)]);
    last[folded] = i;
  }
  // Names as keys of one section, and as sections of one key each.
  std::string keys = "[S]\r\n";
  std::string sections;
  for (std::size_t i = 0; i < names.size(); ++i) {
    keys += names[i] + "=" + std::to_string(i) + "\r\n";
    sections += "[" + names[i] + "]\r\nk=" + std::to_string(i) + "\r\n";
  }
  for (const bool written : {false, true}) {
    const std::string where = written ? "written" : "loaded";
    IniDocument byKey;
    IniDocument bySection;
    if (written) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        byKey.WriteString("S", names[i], std::to_string(i));
        bySection.WriteString(names[i], "k", std::to_string(i));
      }
    } else {
      byKey.Load(keys);
      bySection.Load(sections);
    }
    auto check = [&](const char* when) {
      int wrong = 0;
      for (const auto& [folded, i] : last) {
        wrong += byKey.ReadString("S", folded, "none") != std::to_string(i);
        wrong += bySection.ReadString(folded, "K", "none") != std::to_string(i);
      }
      EXPECT_EQ(wrong, 0) << where << ", " << when;
      EXPECT_EQ(byKey.ReadString("S", "not a name", "none"), "none") << where << ", " << when;
      EXPECT_FALSE(bySection.SectionExists("not a name")) << where << ", " << when;
    };
    check("first look-ups");
    LookUpManyTimes(byKey, where);
    LookUpManyTimes(bySection, where);
    check("after many look-ups");
  }
}

// At every count of keys up to 130, loaded and written: a name not held is not found, and
// every name held is.
TEST(IniText, FindsEveryKeyHeldAndNoOtherAtEveryCount) {
  for (const bool written : {false, true}) {
    for (int count = 0; count <= 130; ++count) {
      const std::string where = std::to_string(count) + (written ? " keys written" : " keys loaded");
      IniDocument doc;
      std::string text = "[S]\r\n";
      for (int i = 0; i < count; ++i) text += std::to_string(i) + "=" + std::to_string(i) + "\r\n";
      if (written) {
        for (int i = 0; i < count; ++i) doc.WriteString("S", std::to_string(i), std::to_string(i));
      } else {
        doc.Load(text);
      }
      EXPECT_EQ(doc.ReadString("S", "missing", "none"), "none") << where;
      int wrong = 0;
      for (int i = 0; i < count; ++i) wrong += doc.ReadString("S", std::to_string(i), "none") != std::to_string(i);
      EXPECT_EQ(wrong, 0) << where;
    }
  }
}

TEST(IniText, AnEmptyDocumentFindsNothing) {
  for (const char* text : {"", "[S]\r\n"}) {
    IniDocument doc;
    doc.Load(text);
    EXPECT_FALSE(doc.SectionExists("x")) << ::testing::PrintToString(text);
    EXPECT_FALSE(doc.Find("S", "x").has_value()) << ::testing::PrintToString(text);
    EXPECT_FALSE(doc.Find("S", "").has_value()) << ::testing::PrintToString(text);
  }
}
