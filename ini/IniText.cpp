#include "ini/IniText.h"

#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/IntText.h"

namespace {

// An offset with this bit set is in the text written since the load. Loaded texts stay
// below 2 GiB, so that this bit is free and every offset fits 32 bits.
constexpr std::uint32_t kWritten = 0x80000000u;
constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::uint32_t Size32(std::size_t size) { return static_cast<std::uint32_t>(size); }

// A line of a section, [begin, end) with its first '=' at `equals` (kNoKey: none). A
// loaded line is its trimmed bytes in the loaded text. A written line is "key=value" in
// the written text, exactly as the writer gave it. Only its begin carries kWritten.
struct Line {
  std::uint32_t begin;
  std::uint32_t end;
  std::uint32_t equals;
};

struct Section {
  std::uint32_t name;  // kWritten set for a section written after the load
  std::uint32_t nameSize;
  std::uint32_t first;  // its loaded lines, [first, end) in Impl::lines
  std::uint32_t end;
};

}  // namespace

struct IniDocument::Impl {
  const CaseFold* fold = nullptr;
  std::string source;   // the loaded bytes
  std::string written;  // the texts written since
  // Deques grow without moving what they hold, which keeps the peak memory near their size.
  std::deque<Section> sections;
  std::deque<Line> lines;  // the loaded lines, in the order of the text
  std::map<std::size_t, std::vector<Line>> appended;  // by section: keys that writes added

  std::string_view Text(std::uint32_t offset, std::size_t size) const {
    const std::string& store = offset & kWritten ? written : source;
    return {store.data() + (offset & ~kWritten), size};
  }
  std::string_view Name(const Section& section) const { return Text(section.name, section.nameSize); }
  std::string_view Whole(const Line& line) const { return Text(line.begin, line.end - (line.begin & ~kWritten)); }
  // The key and the value of a line with '='; a loaded line's are trimmed.
  std::string_view Key(const Line& line) const {
    const std::string_view key = Whole(line).substr(0, line.equals - (line.begin & ~kWritten));
    return line.begin & kWritten ? key : Trim(key);
  }
  std::string_view Value(const Line& line) const {
    const std::string_view value = Whole(line).substr(line.equals + 1 - (line.begin & ~kWritten));
    return line.begin & kWritten ? value : Trim(value);
  }

  // Appends `text` to the written texts; gives its offset there.
  std::uint32_t Keep(std::string_view text) {
    if (written.size() + text.size() >= kWritten) throw std::length_error("INI text too large");
    const std::uint32_t offset = Size32(written.size()) | kWritten;
    written.append(text);
    return offset;
  }

  bool Same(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (fold->upper[static_cast<unsigned char>(a[i])] != fold->upper[static_cast<unsigned char>(b[i])]) return false;
    return true;
  }

  std::optional<std::size_t> FindSection(std::string_view name) const {
    for (std::size_t n = sections.size(); n-- > 0;)
      if (Same(Name(sections[n]), name)) return n;
    return std::nullopt;
  }

  // The last line of `key` in section n. The lines that writes added come last.
  const Line* FindKey(std::size_t n, std::string_view key) const {
    if (const auto added = appended.find(n); added != appended.end())
      for (std::size_t i = added->second.size(); i-- > 0;)
        if (Same(Key(added->second[i]), key)) return &added->second[i];
    for (std::uint32_t i = sections[n].end; i-- > sections[n].first;)
      if (lines[i].equals != kNoKey && Same(Key(lines[i]), key)) return &lines[i];
    return nullptr;
  }
  Line* FindKey(std::size_t n, std::string_view key) {
    return const_cast<Line*>(std::as_const(*this).FindKey(n, key));
  }

  const Line* FindLine(std::string_view section, std::string_view key) const {
    const std::optional<std::size_t> n = FindSection(section);
    return n ? FindKey(*n, key) : nullptr;
  }

  void Parse();

  // Calls emit(text) for each piece of the saved form, in order.
  template <class Emit>
  void ForEachPiece(Emit emit) const {
    auto emitLine = [&](const Line& line) {
      const std::string_view whole = Whole(line);
      if (line.equals == kNoKey || Key(line).size() + 1 + Value(line).size() == whole.size()) {
        emit(whole);  // nothing trimmed around its '=': the line is in its saved form
      } else {
        emit(Key(line));
        emit("=");
        emit(Value(line));
      }
      emit("\r\n");
    };
    for (std::size_t n = 0; n < sections.size(); ++n) {
      emit("[");
      emit(Name(sections[n]));
      emit("]\r\n");
      for (std::uint32_t i = sections[n].first; i < sections[n].end; ++i) emitLine(lines[i]);
      if (const auto added = appended.find(n); added != appended.end())
        for (const Line& line : added->second) emitLine(line);
      emit("\r\n");
    }
  }
};

// One pass over the lines. A loaded line keeps where its trimmed text and its first '='
// are; the save and the lookups trim its key and value again.
void IniDocument::Impl::Parse() {
  // The text ends at its first NUL. A std::string keeps a NUL after its bytes, so there
  // is always one, and strcspn stops there at the latest. With a byte loop in its place,
  // long lines took longer to load, set and save than with Boost.PropertyTree.
  const char* const text = source.c_str();
  auto offset = [text](const char* at) { return Size32(static_cast<std::size_t>(at - text)); };
  for (const char* p = text; *p != '\0';) {
    const char* const start = p;
    p += std::strcspn(p, "=\r\n");
    const char* const equals = *p == '=' ? p : nullptr;
    if (equals) p += std::strcspn(p, "\r\n");
    const std::string_view line = Trim({start, static_cast<std::size_t>(p - start)});
    if (*p != '\0') p += p[0] == '\r' && p[1] == '\n' ? 2 : 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string_view name = Trim(line.substr(1, line.size() - 2));
      sections.push_back({offset(name.data()), Size32(name.size()), Size32(lines.size()), Size32(lines.size())});
    } else if (!sections.empty()) {
      lines.push_back({offset(line.data()), offset(line.data() + line.size()), equals ? offset(equals) : kNoKey});
      sections.back().end = Size32(lines.size());
    }
  }
}

IniDocument::IniDocument(const CaseFold& fold) : impl_(std::make_unique<Impl>()) { impl_->fold = &fold; }
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

void IniDocument::Load(std::string bytes) {
  const CaseFold* fold = impl_->fold;
  impl_ = std::make_unique<Impl>();
  impl_->fold = fold;
  if (bytes.size() >= kWritten) throw std::length_error("INI text too large");
  impl_->source = std::move(bytes);
  impl_->Parse();
}

std::string_view IniDocument::LoadedBytes() const { return impl_->source; }

std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key) const {
  const Line* line = impl_->FindLine(section, key);
  if (!line) return std::nullopt;
  return impl_->Value(*line);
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

void IniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Copied first: the caller's texts may be views of the written text, which grows here.
  const std::string name(section);
  const std::string text = std::string(key).append("=").append(value);
  const std::string_view newKey = std::string_view(text).substr(0, key.size());
  Impl& d = *impl_;
  std::optional<std::size_t> n = d.FindSection(name);
  if (!n) {
    n = d.sections.size();
    const auto none = Size32(d.lines.size());
    d.sections.push_back({d.Keep(name), Size32(name.size()), none, none});
  }
  Line* const line = d.FindKey(*n, newKey);
  const std::uint32_t at = d.Keep(text);
  const Line fresh{at, (at & ~kWritten) + Size32(text.size()), (at & ~kWritten) + Size32(newKey.size())};
  if (line)
    *line = fresh;
  else
    d.appended[*n].push_back(fresh);
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void IniDocument::SaveChunks(void (*write)(void*, const char*, std::size_t), void* context) const {
  const std::unique_ptr<char[]> buffer(new char[kSavePiece]);
  std::size_t used = 0;
  auto flush = [&] {
    if (used > 0) write(context, buffer.get(), used);
    used = 0;
  };
  impl_->ForEachPiece([&](std::string_view piece) {
    if (piece.size() > kSavePiece - used) {
      flush();
      if (piece.size() >= kSavePiece) return write(context, piece.data(), piece.size());
    }
    // An empty view's data() may be null, which memcpy must not be given even for 0 bytes.
    if (!piece.empty()) std::memcpy(buffer.get() + used, piece.data(), piece.size());
    used += piece.size();
  });
  flush();
}

std::size_t IniDocument::SavedSize() const {
  std::size_t size = 0;
  impl_->ForEachPiece([&size](std::string_view piece) { size += piece.size(); });
  return size;
}

std::string IniDocument::SaveToString() const {
  std::string text;
  text.reserve(SavedSize());
  impl_->ForEachPiece([&text](std::string_view piece) { text.append(piece); });
  return text;
}
