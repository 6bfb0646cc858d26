#pragma once
// The document's representation, shared by its parser, its lookups and its save. Only
// the files of the INI text rules and their tests include this.
//
// The load keeps no record per line: lines are as many as the text's bytes allow, and a
// table of them cost more than all the rest of a load, and as much memory as the text.
// It keeps the sections (where each lies in the loaded bytes, and whether they hold it
// exactly as a save writes it), and reads a section's lines again where a lookup or a
// save needs them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ini/IniText.h"
#include "ini/NameIndex.h"
#include "ini/TextScan.h"

namespace initext {

// A piece of text: in the loaded bytes, or (kExtraBit set) in the store of written texts.
struct Ref {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};
constexpr std::uint32_t kExtraBit = 0x80000000u;
constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;  // Line::key.length of a line without '='

// The save's buffer, where lines not in their saved form are put together. It is handed
// on whenever the next text would not fit; a text of this size or more goes on alone.
constexpr std::size_t kSaveChunk = std::size_t{256} * 1024;

struct Line {
  Ref key;    // key.length == kNoKey: no key, `value` holds the whole line
  Ref value;
};

struct Section {
  Ref name;  // in the store of written texts for a section written after loading
  // Loaded bytes [begin, end): the header line and the section's lines, up to the next
  // header or the text's end. Empty for a written section.
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  // [begin, end) holds the section exactly as a save writes it (header, lines and one
  // empty line, CR LF each); writes do not change that, the save puts them in.
  bool saved = false;
  bool loaded() const { return !(name.offset & kExtraBit); }
};

// What was written to a section since loading; few sections have any, so it is held apart.
struct Written {
  // Loaded lines given a new text, by the offset of their key.
  std::map<std::uint32_t, Line> replaced;
  // Keys that the section did not have, in the order written.
  std::vector<Line> appended;
};

// One line of the loaded bytes, as the rules read it.
struct LoadedLine {
  std::uint32_t begin;   // the line's text, trimmed: [begin, end)
  std::uint32_t end;
  std::uint32_t next;    // where the next line starts
  std::uint32_t equals;  // the first '=' of the text, or kNoKey
  bool crlf;             // ends in CR LF
};

// Reads the line that starts at `at`, before `limit`.
inline LoadedLine ReadLine(const char* text, std::uint32_t at, std::uint32_t limit) {
  const char* const p = text + at;
  const char* const stop = text + limit;
  const char* lineEnd = FindLineEndOr(p, stop, '=');
  const char* equals = nullptr;
  if (lineEnd < stop && *lineEnd == '=') {
    equals = lineEnd;
    lineEnd = FindLineEnd(lineEnd + 1, stop);
  }
  const char* next = lineEnd;
  bool crlf = false;
  if (next < stop) {
    crlf = *next == '\r' && next + 1 < stop && next[1] == '\n';
    next += *next == '\r' && next + 1 < stop && next[1] == '\n' ? 2 : 1;
  }
  const char* begin = p;
  const char* end = lineEnd;
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  auto offset = [text](const char* byte) { return static_cast<std::uint32_t>(byte - text); };
  return {offset(begin), offset(end), offset(next), equals ? offset(equals) : kNoKey, crlf};
}

}  // namespace initext

struct IniDocument::Impl {
  using Ref = initext::Ref;
  using Line = initext::Line;
  using Section = initext::Section;
  using Written = initext::Written;
  using LoadedLine = initext::LoadedLine;
  static constexpr std::uint32_t kExtraBit = initext::kExtraBit;
  static constexpr std::uint32_t kNoKey = initext::kNoKey;

  const CaseFold* fold;
  std::string source;  // the loaded bytes
  std::size_t textSize = 0;  // of `source`, up to its first NUL
  std::string extra;   // texts written since
  std::vector<Section> sections;
  std::unordered_map<std::uint32_t, Written> written;  // by section number

  // Names are first looked up by scanning back from the end, which reads memory in
  // order and costs far less than building an index over millions of names that one
  // lookup needs (a random access per name). Scans are paid from a budget of a few times
  // the document's size, in bytes and names; once it is spent, hash indices take over, so
  // that many lookups stay linear too. Key indices hold a loaded key's offset, or
  // kExtraBit | appended index.
  mutable std::size_t scanBudget = 0;
  mutable bool sectionIndexBuilt = false;
  mutable NameIndex sectionIndex;
  mutable std::unordered_map<std::uint32_t, NameIndex> keyIndices;

  // Pays for a scan of `count` bytes or names, where the budget is not yet spent.
  void Pay(std::size_t count) const { scanBudget -= count < scanBudget ? count : scanBudget; }

  std::string_view Text(Ref ref) const {
    const std::string& store = (ref.offset & kExtraBit) ? extra : source;
    return std::string_view(store).substr(ref.offset & ~kExtraBit, ref.length);
  }

  Ref Store(std::string_view text) {
    if (extra.size() + text.size() >= kExtraBit) throw std::length_error("INI text too large");
    Ref ref{static_cast<std::uint32_t>(extra.size()) | kExtraBit, static_cast<std::uint32_t>(text.size())};
    extra.append(text);
    return ref;
  }

  std::string_view SectionName(std::uint32_t i) const { return Text(sections[i].name); }

  const Written* WrittenTo(std::uint32_t sectionNumber) const {
    if (written.size() == 1) {  // the usual case, a save after writes to one section
      const auto& only = *written.begin();
      return only.first == sectionNumber ? &only.second : nullptr;
    }
    const auto it = written.find(sectionNumber);
    return it == written.end() ? nullptr : &it->second;
  }

  LoadedLine ReadLine(std::uint32_t at) const {
    return initext::ReadLine(source.data(), at, static_cast<std::uint32_t>(textSize));
  }

  // Where the lines of a loaded section start: after its header line.
  std::uint32_t BodyBegin(const Section& section) const {
    return ReadLine(section.name.offset + section.name.length).next;
  }

  // The key of the loaded line whose key starts at `offset`.
  std::string_view LoadedKey(std::uint32_t offset) const {
    const char* const text = source.data();
    const char* const begin = text + offset;
    const char* end = static_cast<const char*>(std::memchr(begin, '=', textSize - offset));
    while (end > begin && IsBlank(end[-1])) --end;
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
  }

  // The key line at `position` of a section, as a key index holds it.
  Line LineAt(std::uint32_t sectionNumber, std::uint32_t position) const {
    const Written* w = WrittenTo(sectionNumber);
    if (position & kExtraBit) return w->appended[position & ~kExtraBit];
    if (w) {
      const auto it = w->replaced.find(position);
      if (it != w->replaced.end()) return it->second;
    }
    const LoadedLine line = ReadLine(position);
    std::uint32_t keyEnd = line.equals;
    while (keyEnd > line.begin && IsBlank(source[keyEnd - 1])) --keyEnd;
    std::uint32_t valueBegin = line.equals + 1;
    while (valueBegin < line.end && IsBlank(source[valueBegin])) ++valueBegin;
    return {{line.begin, keyEnd - line.begin}, {valueBegin, line.end - valueBegin}};
  }

  std::optional<std::uint32_t> FindSection(std::string_view name) const {
    auto nameOf = [this](std::uint32_t i) { return SectionName(i); };
    if (!sectionIndexBuilt && scanBudget > 0) {
      Pay(sections.size());
      for (auto i = static_cast<std::uint32_t>(sections.size()); i-- > 0;)
        if (NameIndex::Equal(SectionName(i), name, *fold)) return i;
      return std::nullopt;
    }
    if (!sectionIndexBuilt) {
      sectionIndex.Build(static_cast<std::uint32_t>(sections.size()), *fold, nameOf);
      sectionIndexBuilt = true;
    }
    return sectionIndex.Find(name, *fold, nameOf);
  }

  // Calls visit(line) for each line of a loaded section, first to last.
  template <class Visit>
  void ForEachLoadedLine(const Section& section, Visit visit) const {
    for (std::uint32_t at = BodyBegin(section); at < section.end;) {
      const LoadedLine line = ReadLine(at);
      visit(line, at);
      at = line.next;
    }
  }

  // The offset of the last key line of the loaded bytes [from, to) whose key is `key`.
  // Read from the last line back: the last occurrence counts, and is often near the end.
  std::optional<std::uint32_t> FindLoadedKey(std::uint32_t from, std::uint32_t to, std::string_view key) const;

  std::string_view KeyOf(std::uint32_t sectionNumber, std::uint32_t position) const {
    return (position & kExtraBit) ? Text(WrittenTo(sectionNumber)->appended[position & ~kExtraBit].key)
                                  : LoadedKey(position);
  }

  NameIndex& KeyIndex(std::uint32_t sectionNumber) const {
    auto [it, inserted] = keyIndices.try_emplace(sectionNumber);
    if (inserted) {
      const Section& section = sections[sectionNumber];
      auto keyOf = [this, sectionNumber](std::uint32_t position) { return KeyOf(sectionNumber, position); };
      NameIndex& index = it->second;
      index.Reset(16);
      if (section.loaded()) {
        ForEachLoadedLine(section, [&](const LoadedLine& line, std::uint32_t) {
          if (line.equals != kNoKey && source[line.begin] != ';')
            index.Insert(LoadedKey(line.begin), line.begin, *fold, keyOf);
        });
      }
      if (const Written* w = WrittenTo(sectionNumber)) {
        for (std::uint32_t i = 0; i < w->appended.size(); ++i)
          index.Insert(Text(w->appended[i].key), kExtraBit | i, *fold, keyOf);
      }
    }
    return it->second;
  }

  // The position of the last line of `key` in the section, as a key index holds it.
  std::optional<std::uint32_t> FindKey(std::uint32_t sectionNumber, std::string_view key) const {
    const Section& section = sections[sectionNumber];
    if (!keyIndices.contains(sectionNumber) && scanBudget > 0) {
      if (const Written* w = WrittenTo(sectionNumber)) {
        Pay(w->appended.size());
        for (auto i = static_cast<std::uint32_t>(w->appended.size()); i-- > 0;) {
          const std::string_view name = Text(w->appended[i].key);
          if (name.size() == key.size() && NameIndex::Equal(name, key, *fold)) return kExtraBit | i;
        }
      }
      if (!section.loaded()) return std::nullopt;
      return FindLoadedKey(BodyBegin(section), section.end, key);
    }
    auto keyOf = [this, sectionNumber](std::uint32_t position) { return KeyOf(sectionNumber, position); };
    return KeyIndex(sectionNumber).Find(key, *fold, keyOf);
  }

  std::optional<Line> FindLine(std::string_view sectionName, std::string_view key) const {
    const auto sectionNumber = FindSection(sectionName);
    if (!sectionNumber) return std::nullopt;
    const auto position = FindKey(*sectionNumber, key);
    if (!position) return std::nullopt;
    return LineAt(*sectionNumber, *position);
  }

  // Reads `source` into sections (IniText.cpp).
  void Parse();
  // Hands the saved form to `write` in pieces (IniSave.cpp).
  void SaveTo(void (*write)(void*, const char*, std::size_t), void* context) const;

  // Calls emit(a, b, c) for each saved line, which is a, b, c and then CR LF.
  template <class Emit>
  void ForEachLine(Emit emit) const {
    for (std::uint32_t n = 0; n < sections.size(); ++n) {
      const Section& section = sections[n];
      const Written* w = WrittenTo(n);
      emit("[", Text(section.name), "]");
      auto emitLine = [&](const Line& line) {
        if (line.key.length != kNoKey)
          emit(Text(line.key), "=", Text(line.value));
        else
          emit({}, {}, Text(line.value));
      };
      if (section.loaded()) {
        ForEachLoadedLine(section, [&](const LoadedLine& line, std::uint32_t) {
          if (line.begin == line.end || source[line.begin] == ';') return;
          if (line.equals == kNoKey)
            emit({}, {}, std::string_view(source).substr(line.begin, line.end - line.begin));
          else
            emitLine(LineAt(n, line.begin));
        });
      }
      if (w)
        for (const Line& line : w->appended) emitLine(line);
      emit({}, {}, {});
    }
  }
};
