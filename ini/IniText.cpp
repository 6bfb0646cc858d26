#include "ini/IniText.h"

#include <cstring>
#include <stdexcept>

#include "core/IntText.h"
#include "ini/IniDocumentImpl.h"
#include "ini/TextScan.h"

using initext::kExtraBit;
using initext::kNoKey;
using initext::Line;
using initext::Section;

void IniDocument::Impl::Parse() {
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

std::string_view IniDocument::LoadedBytes() const { return impl_->source; }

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
