#include "update/IniText.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "core/IntText.h"

namespace {

// A piece of text: in the loaded bytes, or (kExtraBit set) in the store of written texts.
struct Ref {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};
constexpr std::uint32_t kExtraBit = 0x80000000u;
constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;  // Line::key.length of a line without '='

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

// Open-addressing hash index from a folded name to a position; later inserts of an equal
// name replace earlier ones, so the last occurrence wins.
class NameIndex {
public:
  // Empties the index, sized for `expected` names.
  void Reset(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, kEmpty);
    used_ = 0;
  }

  template <class NameOf>
  void Build(std::uint32_t count, const CaseFold& fold, NameOf nameOf) {
    Reset(count);
    for (std::uint32_t i = 0; i < count; ++i) Insert(nameOf(i), i, fold, nameOf);
  }

  template <class NameOf>
  void Insert(std::string_view name, std::uint32_t position, const CaseFold& fold, NameOf nameOf) {
    if ((used_ + 1) * 2 > slots_.size()) Grow(fold, nameOf);
    std::size_t slot = Hash(name, fold) & (slots_.size() - 1);
    while (slots_[slot] != kEmpty) {
      if (Equal(nameOf(slots_[slot]), name, fold)) {
        slots_[slot] = position;
        return;
      }
      slot = (slot + 1) & (slots_.size() - 1);
    }
    slots_[slot] = position;
    ++used_;
  }

  template <class NameOf>
  std::optional<std::uint32_t> Find(std::string_view name, const CaseFold& fold, NameOf nameOf) const {
    if (slots_.empty()) return std::nullopt;
    std::size_t slot = Hash(name, fold) & (slots_.size() - 1);
    while (slots_[slot] != kEmpty) {
      if (Equal(nameOf(slots_[slot]), name, fold)) return slots_[slot];
      slot = (slot + 1) & (slots_.size() - 1);
    }
    return std::nullopt;
  }

  static bool Equal(std::string_view a, std::string_view b, const CaseFold& fold) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (fold.upper[static_cast<unsigned char>(a[i])] != fold.upper[static_cast<unsigned char>(b[i])])
        return false;
    }
    return true;
  }

private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  static std::size_t Hash(std::string_view name, const CaseFold& fold) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the folded bytes
    for (const char c : name) {
      hash ^= fold.upper[static_cast<unsigned char>(c)];
      hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash ^ (hash >> 29));
  }

  template <class NameOf>
  void Grow(const CaseFold& fold, NameOf nameOf) {
    std::vector<std::uint32_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, kEmpty);
    used_ = 0;
    for (const std::uint32_t position : old) {
      if (position == kEmpty) continue;
      std::size_t slot = Hash(nameOf(position), fold) & (slots_.size() - 1);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = position;
      ++used_;
    }
  }

  std::vector<std::uint32_t> slots_;
  std::size_t used_ = 0;
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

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

struct TextExtent {
  std::size_t size;       // up to the first NUL, which ends the text
  std::size_t lineFeeds;  // in those bytes
};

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

// The first CR or LF in [p, limit), or limit. Eight bytes a step where the byte order
// allows: lines are short, and this loop is most of the time a load takes.
const char* FindLineEnd(const char* p, const char* limit) {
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

}  // namespace

const CaseFold& CaseFold::Ascii() {
  static const CaseFold fold = [] {
    CaseFold f{};
    for (int i = 0; i < 256; ++i) f.upper[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    return f;
  }();
  return fold;
}

struct IniDocument::Impl {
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

  void Parse() {
    const char* const text = source.data();
    const TextExtent extent = MeasureText(text, source.size());
    const std::size_t size = extent.size;
    textSize = size;
    auto refOf = [text](const char* begin, const char* end) {
      return Ref{static_cast<std::uint32_t>(begin - text), static_cast<std::uint32_t>(end - begin)};
    };
    const char* p = text;
    const char* const limit = text + size;
    // Room for every line at once (a line per LF; text with CR alone grows as it goes):
    // growing holds the old and the new array at once, the peak of a large load.
    lines.reserve(extent.lineFeeds + 1);
    bool blankSeen = false;  // the current section's one empty line, last in its saved form
    auto closeSection = [&](const char* at) {
      if (sections.empty()) return;
      Section& last = sections.back();
      last.saved = last.saved && blankSeen;
      last.savedEnd = static_cast<std::uint32_t>(at - text);
    };
    while (p < limit) {
      const char* const lineStart = p;
      const char* lineEnd = FindLineEnd(p, limit);
      const char* next = lineEnd;
      if (next < limit && *next == '\r') {
        ++next;
        if (next < limit && *next == '\n') ++next;
      } else if (next < limit) {
        ++next;
      }

      const char* begin = p;
      const char* end = lineEnd;
      p = next;
      const bool crlf = next == lineEnd + 2 && lineEnd[0] == '\r';
      while (begin < end && IsBlank(*begin)) ++begin;
      while (end > begin && IsBlank(end[-1])) --end;
      // In its saved form: nothing trimmed, CR LF at the end, not after the empty line.
      bool savedForm = crlf && begin == lineStart && end == lineEnd && !blankSeen;
      if (begin == end || *begin == ';') {
        if (!sections.empty()) {
          if (begin == end && savedForm && lineStart == lineEnd)
            blankSeen = true;
          else
            sections.back().saved = false;
        }
        continue;
      }

      if (*begin == '[' && end[-1] == ']' && end - begin >= 2) {
        const char* nameBegin = begin + 1;
        const char* nameEnd = end - 1;
        while (nameBegin < nameEnd && IsBlank(*nameBegin)) ++nameBegin;
        while (nameEnd > nameBegin && IsBlank(nameEnd[-1])) --nameEnd;
        closeSection(lineStart);
        Section section;
        section.name = refOf(nameBegin, nameEnd);
        section.begin = section.end = static_cast<std::uint32_t>(lines.size());
        section.savedBegin = static_cast<std::uint32_t>(lineStart - text);
        section.saved = crlf && begin == lineStart && end == lineEnd && nameBegin == begin + 1 && nameEnd == end - 1;
        sections.push_back(std::move(section));
        blankSeen = false;
        continue;
      }
      if (sections.empty()) continue;

      Line line;
      const char* equals = static_cast<const char*>(std::memchr(begin, '=', static_cast<std::size_t>(end - begin)));
      if (equals) {
        const char* keyEnd = equals;
        while (keyEnd > begin && IsBlank(keyEnd[-1])) --keyEnd;
        const char* valueBegin = equals + 1;
        while (valueBegin < end && IsBlank(*valueBegin)) ++valueBegin;
        line.key = refOf(begin, keyEnd);
        line.value = refOf(valueBegin, end);
        savedForm = savedForm && keyEnd == equals && valueBegin == equals + 1;
      } else {
        line.key.length = kNoKey;
        line.value = refOf(begin, end);
      }
      lines.push_back(line);
      sections.back().end = static_cast<std::uint32_t>(lines.size());
      if (!savedForm) sections.back().saved = false;
    }
    closeSection(p);
  }

  // Writes the saved form in pieces. Lines that the loaded bytes already hold in their
  // saved form, one after another (as in a file this store saved), are written straight
  // from those bytes; the rest is put together in a buffer. Both give the same text.
  void SaveTo(void (*write)(void*, const char*, std::size_t), void* context) const {
    constexpr std::size_t kChunk = 256 * 1024;
    // Shorter runs are copied into the buffer rather than written alone, so that a file
    // whose lines alternate between kept and rewritten costs no write per line.
    constexpr std::size_t kMinSpan = 16 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    std::size_t used = 0;
    const char* const text = source.data();
    const char* spanBegin = nullptr;  // loaded bytes due after the buffer's
    const char* spanEnd = nullptr;

    auto flush = [&] {
      if (used > 0) write(context, buffer.get(), used);
      used = 0;
    };
    // An empty view's data() may be null, which memcpy must not be given even for 0 bytes.
    auto put = [&](const char* data, std::size_t size) {
      if (size > kChunk - used) {
        flush();
        if (size >= kChunk) {
          write(context, data, size);
          return;
        }
      }
      if (size > 0) std::memcpy(buffer.get() + used, data, size);
      used += size;
    };
    auto endSpan = [&] {
      const std::size_t size = static_cast<std::size_t>(spanEnd - spanBegin);
      if (size >= kMinSpan) {
        flush();
        write(context, spanBegin, size);
      } else {
        put(spanBegin, size);
      }
      spanBegin = spanEnd = nullptr;
    };
    auto kept = [&](std::size_t begin, std::size_t end) {
      if (spanBegin && text + begin != spanEnd) endSpan();
      if (!spanBegin) spanBegin = text + begin;
      spanEnd = text + end;
    };
    auto loaded = [](Ref ref) { return !(ref.offset & kExtraBit); };
    // Whether the loaded bytes at `end` are CR LF, the end of a line in its saved form.
    auto crlfAt = [&](std::size_t end) { return end + 2 <= textSize && text[end] == '\r' && text[end + 1] == '\n'; };
    auto rebuilt = [&](std::string_view a, std::string_view b, std::string_view c) {
      if (spanBegin) endSpan();
      put(a.data(), a.size());
      put(b.data(), b.size());
      put(c.data(), c.size());
      put("\r\n", 2);
    };
    auto saveLine = [&](const Line& line) {
      const std::size_t valueEnd = std::size_t{line.value.offset} + line.value.length;
      if (line.key.length == kNoKey) {
        if (loaded(line.value) && crlfAt(valueEnd)) return kept(line.value.offset, valueEnd + 2);
        return rebuilt({}, {}, Text(line.value));
      }
      // "key=value" CR LF, nothing around the '='.
      const std::size_t keyEnd = std::size_t{line.key.offset} + line.key.length;
      if (loaded(line.key) && loaded(line.value) && line.value.offset == keyEnd + 1 && text[keyEnd] == '=' &&
          crlfAt(valueEnd))
        return kept(line.key.offset, valueEnd + 2);
      rebuilt(Text(line.key), "=", Text(line.value));
    };

    for (const Section& section : sections) {
      if (section.saved && section.appended().empty()) {
        kept(section.savedBegin, section.savedEnd);
        continue;
      }
      const std::size_t nameEnd = std::size_t{section.name.offset} + section.name.length;
      if (loaded(section.name) && section.name.offset > 0 && text[section.name.offset - 1] == '[' &&
          nameEnd < textSize && text[nameEnd] == ']' && crlfAt(nameEnd + 1))
        kept(section.name.offset - 1, nameEnd + 3);
      else
        rebuilt("[", Text(section.name), "]");
      for (std::uint32_t i = section.begin; i < section.end; ++i) saveLine(lines[i]);
      for (const Line& line : section.appended()) saveLine(line);
      const std::size_t at = spanEnd ? static_cast<std::size_t>(spanEnd - text) : 0;
      if (spanEnd && section.appended().empty() && crlfAt(at))
        kept(at, at + 2);
      else
        rebuilt({}, {}, {});
    }
    if (spanBegin) endSpan();
    flush();
  }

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

IniDocument::IniDocument(const CaseFold& fold) : impl_(std::make_unique<Impl>()) { impl_->fold = &fold; }
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

void IniDocument::Load(std::string bytes) {
  const CaseFold* fold = impl_->fold;
  impl_ = std::make_unique<Impl>();
  impl_->fold = fold;
  if (bytes.size() >= kExtraBit) throw std::length_error("INI text too large");
  impl_->source = std::move(bytes);
  impl_->Parse();
  impl_->scanBudget = 4 * (impl_->lines.size() + impl_->sections.size()) + 256;
}

std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key) const {
  const Line* line = impl_->FindLine(section, key);
  if (!line) return std::nullopt;
  return impl_->Text(line->value);
}

bool IniDocument::SectionExists(std::string_view section) const {
  return impl_->FindSection(section).has_value();
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
  return std::string(Find(section, key).value_or(defaultValue));
}

std::int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t defaultValue) const {
  return StrToIntDef(Find(section, key).value_or(std::string_view()), defaultValue);
}

void IniDocument::WriteString(std::string_view sectionName, std::string_view key, std::string_view value) {
  Impl& d = *impl_;
  auto sectionNumber = d.FindSection(sectionName);
  if (!sectionNumber) {
    Section section;
    section.name = d.Store(sectionName);
    section.begin = section.end = static_cast<std::uint32_t>(d.lines.size());
    d.sections.push_back(std::move(section));
    sectionNumber = static_cast<std::uint32_t>(d.sections.size() - 1);
    if (d.sectionIndexBuilt)
      d.sectionIndex.Insert(sectionName, *sectionNumber, *d.fold,
                            [&d](std::uint32_t i) { return d.SectionName(i); });
  }
  Section& section = d.sections[*sectionNumber];
  const Line fresh{d.Store(key), d.Store(value)};
  if (const auto position = d.FindKey(*sectionNumber, key)) {
    d.LineAt(section, *position) = fresh;
    section.saved = false;
    return;
  }
  section.appendedForWrite().push_back(fresh);
  const auto keys = d.keyIndices.find(*sectionNumber);
  if (keys == d.keyIndices.end()) return;
  auto keyOf = [&d, &section](std::uint32_t position) { return d.Text(d.LineAt(section, position).key); };
  const std::uint32_t position = kExtraBit | static_cast<std::uint32_t>(section.appended().size() - 1);
  keys->second.Insert(key, position, *d.fold, keyOf);
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void IniDocument::SaveChunks(void (*write)(void*, const char*, std::size_t), void* context) const {
  impl_->SaveTo(write, context);
}

std::size_t IniDocument::SavedSize() const {
  std::size_t size = 0;
  impl_->ForEachLine([&](std::string_view a, std::string_view b, std::string_view c) {
    size += a.size() + b.size() + c.size() + 2;
  });
  return size;
}

std::string IniDocument::SaveToString() const {
  std::string text;
  text.reserve(SavedSize());
  impl_->ForEachLine([&](std::string_view a, std::string_view b, std::string_view c) {
    text.append(a).append(b).append(c).append("\r\n");
  });
  return text;
}
