#include "update/IniText.h"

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
  std::vector<Line> appended;  // keys written after loading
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
    return (position & kExtraBit) ? section.appended[position & ~kExtraBit] : lines[position];
  }
  Line& LineAt(Section& section, std::uint32_t position) {
    return (position & kExtraBit) ? section.appended[position & ~kExtraBit] : lines[position];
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
      index.Reset(section.end - section.begin + section.appended.size());
      for (std::uint32_t i = section.begin; i < section.end; ++i)
        if (lines[i].key.length != kNoKey) index.Insert(Text(lines[i].key), i, *fold, keyOf);
      for (std::uint32_t i = 0; i < section.appended.size(); ++i)
        index.Insert(Text(section.appended[i].key), kExtraBit | i, *fold, keyOf);
    }
    return it->second;
  }

  // The position of the last line of `key` in the section, as a key index holds it.
  std::optional<std::uint32_t> FindKey(std::uint32_t sectionNumber, std::string_view key) const {
    const Section& section = sections[sectionNumber];
    if (!keyIndices.count(sectionNumber) && Scan(section.end - section.begin + section.appended.size())) {
      auto matches = [&](const Line& line) {
        return line.key.length == key.size() && NameIndex::Equal(Text(line.key), key, *fold);
      };
      for (std::uint32_t i = static_cast<std::uint32_t>(section.appended.size()); i-- > 0;)
        if (matches(section.appended[i])) return kExtraBit | i;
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
    const void* nul = std::memchr(text, '\0', source.size());
    const std::size_t size = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : source.size();
    auto refOf = [text](const char* begin, const char* end) {
      return Ref{static_cast<std::uint32_t>(begin - text), static_cast<std::uint32_t>(end - begin)};
    };
    const char* p = text;
    const char* const limit = text + size;
    while (p < limit) {
      const char* lineEnd = p;
      while (lineEnd < limit && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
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
      while (begin < end && IsBlank(*begin)) ++begin;
      while (end > begin && IsBlank(end[-1])) --end;
      if (begin == end || *begin == ';') continue;

      if (*begin == '[' && end[-1] == ']' && end - begin >= 2) {
        const char* nameBegin = begin + 1;
        const char* nameEnd = end - 1;
        while (nameBegin < nameEnd && IsBlank(*nameBegin)) ++nameBegin;
        while (nameEnd > nameBegin && IsBlank(nameEnd[-1])) --nameEnd;
        Section section;
        section.name = refOf(nameBegin, nameEnd);
        section.begin = section.end = static_cast<std::uint32_t>(lines.size());
        sections.push_back(std::move(section));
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
      } else {
        line.key.length = kNoKey;
        line.value = refOf(begin, end);
      }
      lines.push_back(line);
      sections.back().end = static_cast<std::uint32_t>(lines.size());
    }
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
      for (const Line& line : section.appended) emitLine(line);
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
    return;
  }
  section.appended.push_back(fresh);
  const auto keys = d.keyIndices.find(*sectionNumber);
  if (keys == d.keyIndices.end()) return;
  auto keyOf = [&d, &section](std::uint32_t position) { return d.Text(d.LineAt(section, position).key); };
  const std::uint32_t position = kExtraBit | static_cast<std::uint32_t>(section.appended.size() - 1);
  keys->second.Insert(key, position, *d.fold, keyOf);
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void IniDocument::SaveChunks(void (*write)(void*, const char*, std::size_t), void* context) const {
  constexpr std::size_t kChunk = 256 * 1024;
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  std::size_t used = 0;
  auto flush = [&] {
    if (used > 0) write(context, buffer.get(), used);
    used = 0;
  };
  auto put = [&](std::string_view piece) {
    if (piece.size() > kChunk - used) {
      flush();
      if (piece.size() >= kChunk) {
        write(context, piece.data(), piece.size());
        return;
      }
    }
    std::memcpy(buffer.get() + used, piece.data(), piece.size());
    used += piece.size();
  };
  // Lines are copied whole into the buffer while they fit: a save is mostly short lines,
  // and this is what makes it run at the speed of a copy.
  impl_->ForEachLine([&](std::string_view a, std::string_view b, std::string_view c) {
    if (a.size() + b.size() + c.size() + 2 > kChunk - used) {
      put(a);
      put(b);
      put(c);
      put("\r\n");
      return;
    }
    char* out = buffer.get() + used;
    std::memcpy(out, a.data(), a.size());
    out += a.size();
    std::memcpy(out, b.data(), b.size());
    out += b.size();
    std::memcpy(out, c.data(), c.size());
    out += c.size();
    out[0] = '\r';
    out[1] = '\n';
    used = static_cast<std::size_t>(out + 2 - buffer.get());
  });
  flush();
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
