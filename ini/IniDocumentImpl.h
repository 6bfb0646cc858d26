#pragma once
// The document's representation, shared by its parser, its lookups and its save. Only
// the files of the INI text rules and their tests include this.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ini/IniText.h"
#include "ini/NameIndex.h"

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
constexpr std::size_t kSaveChunk = 256 * 1024;

struct Line {
  Ref key;    // key.length == kNoKey: no key, `value` holds the whole line
  Ref value;
};

struct Section {
  Ref name;
  std::uint32_t begin = 0;  // lines [begin, end) of IniDocument::Impl::lines
  std::uint32_t end = 0;
  // Keys written after loading; few sections have any, so the list is held apart.
  std::unique_ptr<std::vector<Line>> appendedLines;
  const std::vector<Line>& appended() const {
    static const std::vector<Line> none;
    return appendedLines ? *appendedLines : none;
  }
  std::vector<Line>& appendedForWrite() {
    if (!appendedLines) appendedLines = std::make_unique<std::vector<Line>>();
    return *appendedLines;
  }
  // Loaded bytes [savedBegin, savedEnd) hold the section exactly as a save writes it
  // (header, lines and one empty line, CR LF each), when `saved` is set; a write to one
  // of its lines clears it.
  std::uint32_t savedBegin = 0;
  std::uint32_t savedEnd = 0;
  bool saved = false;
};

}  // namespace initext

struct IniDocument::Impl {
  using Ref = initext::Ref;
  using Line = initext::Line;
  using Section = initext::Section;
  static constexpr std::uint32_t kExtraBit = initext::kExtraBit;
  static constexpr std::uint32_t kNoKey = initext::kNoKey;

  const CaseFold* fold;
  std::string source;  // the loaded bytes
  std::size_t textSize = 0;  // of `source`, up to its first NUL
  std::string extra;   // texts written since
  std::vector<Line> lines;
  std::vector<Section> sections;

  // Names are first looked up by scanning back from the end, which reads memory in
  // order and costs far less than building an index over millions of names that one
  // lookup needs (a random access per name). Scans are paid from a budget of a few times
  // the document's size; once it is spent, hash indices take over, so that many lookups
  // stay linear too. Key indices hold a line number, or kExtraBit | appended index.
  mutable std::size_t scanBudget = 0;
  mutable bool sectionIndexBuilt = false;
  mutable NameIndex sectionIndex;
  mutable std::unordered_map<std::uint32_t, NameIndex> keyIndices;

  bool Scan(std::size_t count) const {
    if (count > scanBudget) return false;
    scanBudget -= count;
    return true;
  }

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

  const Line& LineAt(const Section& section, std::uint32_t position) const {
    return (position & kExtraBit) ? section.appended()[position & ~kExtraBit] : lines[position];
  }
  Line& LineAt(Section& section, std::uint32_t position) {
    return (position & kExtraBit) ? section.appendedForWrite()[position & ~kExtraBit] : lines[position];
  }

  std::optional<std::uint32_t> FindSection(std::string_view name) const {
    auto nameOf = [this](std::uint32_t i) { return SectionName(i); };
    if (!sectionIndexBuilt && Scan(sections.size())) {
      for (std::uint32_t i = static_cast<std::uint32_t>(sections.size()); i-- > 0;)
        if (NameIndex::Equal(SectionName(i), name, *fold)) return i;
      return std::nullopt;
    }
    if (!sectionIndexBuilt) {
      sectionIndex.Build(static_cast<std::uint32_t>(sections.size()), *fold, nameOf);
      sectionIndexBuilt = true;
    }
    return sectionIndex.Find(name, *fold, nameOf);
  }

  NameIndex& KeyIndex(std::uint32_t sectionNumber) const {
    auto [it, inserted] = keyIndices.try_emplace(sectionNumber);
    if (inserted) {
      const Section& section = sections[sectionNumber];
      auto keyOf = [this, &section](std::uint32_t position) { return Text(LineAt(section, position).key); };
      NameIndex& index = it->second;
      index.Reset(section.end - section.begin + section.appended().size());
      for (std::uint32_t i = section.begin; i < section.end; ++i)
        if (lines[i].key.length != kNoKey) index.Insert(Text(lines[i].key), i, *fold, keyOf);
      for (std::uint32_t i = 0; i < section.appended().size(); ++i)
        index.Insert(Text(section.appended()[i].key), kExtraBit | i, *fold, keyOf);
    }
    return it->second;
  }

  // The position of the last line of `key` in the section, as a key index holds it.
  std::optional<std::uint32_t> FindKey(std::uint32_t sectionNumber, std::string_view key) const {
    const Section& section = sections[sectionNumber];
    if (!keyIndices.count(sectionNumber) && Scan(section.end - section.begin + section.appended().size())) {
      auto matches = [&](const Line& line) {
        return line.key.length == key.size() && NameIndex::Equal(Text(line.key), key, *fold);
      };
      for (std::uint32_t i = static_cast<std::uint32_t>(section.appended().size()); i-- > 0;)
        if (matches(section.appended()[i])) return kExtraBit | i;
      for (std::uint32_t i = section.end; i-- > section.begin;)
        if (matches(lines[i])) return i;
      return std::nullopt;
    }
    auto keyOf = [this, &section](std::uint32_t position) { return Text(LineAt(section, position).key); };
    return KeyIndex(sectionNumber).Find(key, *fold, keyOf);
  }

  const Line* FindLine(std::string_view sectionName, std::string_view key) const {
    const auto sectionNumber = FindSection(sectionName);
    if (!sectionNumber) return nullptr;
    const auto position = FindKey(*sectionNumber, key);
    return position ? &LineAt(sections[*sectionNumber], *position) : nullptr;
  }

  // Reads `source` into sections and lines (IniText.cpp).
  void Parse();
  // Hands the saved form to `write` in pieces (IniSave.cpp).
  void SaveTo(void (*write)(void*, const char*, std::size_t), void* context) const;

  // Calls emit(a, b, c) for each saved line, which is a, b, c and then CR LF.
  template <class Emit>
  void ForEachLine(Emit emit) const {
    for (const Section& section : sections) {
      emit("[", Text(section.name), "]");
      auto emitLine = [&](const Line& line) {
        if (line.key.length != kNoKey)
          emit(Text(line.key), "=", Text(line.value));
        else
          emit({}, {}, Text(line.value));
      };
      for (std::uint32_t i = section.begin; i < section.end; ++i) emitLine(lines[i]);
      for (const Line& line : section.appended()) emitLine(line);
      emit({}, {}, {});
    }
  }
};

