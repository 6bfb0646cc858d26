#include "ini/IniText.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "core/IntText.h"
#include "ini/IniDocumentImpl.h"
#include "ini/TextScan.h"

using initext::kExtraBit;
using initext::Line;
using initext::Section;

// One pass over the bytes, which finds the sections and learns which hold their saved form
// already; it keeps nothing per line. Most of a file this store saved goes 64 bytes at a
// time, whole lines each (below); the rest a line at a time.
void IniDocument::Impl::Parse() {
  const char* const text = source.data();
  const char* const nul = static_cast<const char*>(std::memchr(text, '\0', source.size()));
  textSize = nul ? static_cast<std::size_t>(nul - text) : source.size();
  const auto size = static_cast<std::uint32_t>(textSize);
  bool saved = false;      // the current section, so far
  bool blankSeen = false;  // its one empty line, last in its saved form
  auto closeSection = [&](std::uint32_t at) {
    if (sections.empty()) return;
    sections.back().saved = saved && blankSeen;
    sections.back().end = at;
  };
  // A header line [lineStart, ...) whose trimmed text is [begin, end).
  auto openSection = [&](std::uint32_t lineStart, std::uint32_t begin, std::uint32_t end, bool untrimmed) {
    std::uint32_t nameBegin = begin + 1;
    std::uint32_t nameEnd = end - 1;
    while (nameBegin < nameEnd && IsBlank(text[nameBegin])) ++nameBegin;
    while (nameEnd > nameBegin && IsBlank(text[nameEnd - 1])) --nameEnd;
    closeSection(lineStart);
    Section section;
    section.name = {nameBegin, nameEnd - nameBegin};
    section.begin = lineStart;
    sections.push_back(section);
    saved = untrimmed && nameBegin == begin + 1 && nameEnd == end - 1;
    blankSeen = false;
  };
  // The line at `at`, by the rules; gives where the next one starts.
  auto readLine = [&](std::uint32_t at) {
    const LoadedLine line = initext::ReadLine(text, at, size);
    // In its saved form: nothing trimmed, CR LF at the end, not after the empty line.
    const bool untrimmed = line.crlf && line.begin == at && line.end == line.next - 2;
    const bool savedForm = untrimmed && !blankSeen;
    if (line.begin == line.end || text[line.begin] == ';') {
      if (line.begin == line.end && savedForm)
        blankSeen = true;
      else
        saved = false;
    } else if (text[line.begin] == '[' && text[line.end - 1] == ']' && line.end - line.begin >= 2) {
      openSection(at, line.begin, line.end, untrimmed);
    } else if (!savedForm) {
      saved = false;
    } else if (line.equals != kNoKey) {
      // "key=value": nothing around the '='.
      saved = saved && (line.equals + 1 == line.end || !IsBlank(text[line.equals + 1])) &&
              (line.equals == line.begin || !IsBlank(text[line.equals - 1]));
    }
    return line.next;
  };

  // 64 bytes at a time, where every line ends in CR LF and nothing is to be trimmed: the
  // rules then need only the lines that open a header, a comment or the empty line, and
  // a first '=' beside a blank. Elsewhere the lines are read one by one. Whether a section
  // is in its saved form may be denied wrongly here, which costs its save some speed; it
  // is never granted wrongly.
  static const ClassifyFunction classify = BestClassifier();
  std::uint32_t block = 0;
  bool atLineStart = true;         // a line starts at `block`
  std::uint32_t lastStart = 0;     // the last line start before `block`
  std::uint32_t headerEnd = 0;     // the end of the last header line
  std::uint32_t checkedLine = kNoKey;  // the line whose first '=' was last looked for
  char tail[64];
  while (block < size) {
    const std::uint32_t count = std::min<std::uint32_t>(64, size - block);
    const char* bytes = text + block;
    if (count < 64) {  // the last bytes, padded with bytes of no class
      std::memset(tail, 'x', sizeof tail);
      std::memcpy(tail, bytes, count);
      bytes = tail;
    }
    const std::uint64_t valid = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    const ByteClasses c = classify(bytes);
    const bool lfNext = block + 64 < size && text[block + 64] == '\n';
    const bool crNext = block + 64 < size && text[block + 64] == '\r';
    const bool crBefore = block > 0 && text[block - 1] == '\r';
    const std::uint64_t blanks = c.blank & ~c.cr & ~c.lf & valid;
    const std::uint64_t starts = ((c.lf << 1) | atLineStart) & valid;
    auto blankAt = [&](std::uint32_t at) {
      return at < size && IsBlank(text[at]) && text[at] != '\r' && text[at] != '\n';
    };
    // Only a CR or '=' first in these bytes asks about the byte before them.
    const bool blankBefore = ((c.cr | c.equals) & 1) && block > 0 && blankAt(block - 1);
    const bool dirty = (c.lf & ~((c.cr << 1) | crBefore)) | (c.cr & ~((c.lf >> 1) | (std::uint64_t{lfNext} << 63))) |
                       (starts & blanks) | (((c.cr >> 1) | (std::uint64_t{crNext} << 63)) & blanks) |
                       (c.cr & blankBefore);
    if (dirty) {
      std::uint32_t at = block;
      if (!atLineStart) {  // past the end of the line that runs into these bytes
        if (crBefore && text[block] == '\n') {
          at = block + 1;
        } else {
          at = static_cast<std::uint32_t>(FindLineEnd(text + block, text + size) - text);
          if (at < size) at += text[at] == '\r' && at + 1 < size && text[at + 1] == '\n' ? 2 : 1;
        }
        saved = false;
      }
      while (at < block + count) at = readLine(at);
      block = at;
      atLineStart = true;
      lastStart = at;
      continue;
    }
    const std::uint64_t empties = starts & c.cr;
    // Beside a blank, here or in the bytes on either side of these.
    const std::uint64_t loose =
        c.equals & valid & ((blanks << 1) | (blanks >> 1) | blankBefore | (std::uint64_t{(c.equals >> 63) && blankAt(block + 64)} << 63));
    // The current section's lines that start in bits [from, to).
    auto lines = [&](int from, int to) {
      if (sections.empty() || from >= to) return;
      const std::uint64_t range = (to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1) &
                                  ~((std::uint64_t{1} << from) - 1);
      const std::uint64_t lineStarts = starts & range;
      if (blankSeen && lineStarts) saved = false;  // a line after the empty one
      if (const std::uint64_t empty = empties & range) {
        if (lineStarts >> std::countr_zero(empty) >> 1) saved = false;
        blankSeen = true;
      }
      for (std::uint64_t candidates = loose & range; candidates && saved; candidates &= candidates - 1) {
        const int bit = std::countr_zero(candidates);
        const std::uint32_t at = block + static_cast<std::uint32_t>(bit);
        const std::uint64_t before = starts & ((std::uint64_t{2} << bit) - 1);
        const std::uint32_t lineBegin = before ? block + 63 - static_cast<std::uint32_t>(std::countl_zero(before)) : lastStart;
        if (at < headerEnd || lineBegin == checkedLine) continue;
        checkedLine = lineBegin;
        if (!std::memchr(text + lineBegin, '=', at - lineBegin)) saved = false;  // the line's first '='
      }
    };
    int from = 0;
    for (std::uint64_t special = starts & c.special; special; special &= special - 1) {
      const int bit = std::countr_zero(special);
      const std::uint32_t begin = block + static_cast<std::uint32_t>(bit);
      if (text[begin] == ';') {
        lines(from, bit);
        from = bit;
        if (!sections.empty()) saved = false;  // a comment, dropped from the saved text
        continue;
      }
      const auto lineEnd = static_cast<std::uint32_t>(FindLineEnd(text + begin, text + size) - text);
      std::uint32_t end = lineEnd;
      while (end > begin && IsBlank(text[end - 1])) --end;
      if (text[end - 1] != ']' || end - begin < 2) continue;  // a plain line
      lines(from, bit);
      openSection(begin, begin, end, end == lineEnd);
      headerEnd = lineEnd;
      from = bit + 1;
    }
    lines(from, 64);
    if (starts) lastStart = block + 63 - static_cast<std::uint32_t>(std::countl_zero(starts));
    atLineStart = (c.lf >> 63) != 0;
    if ((c.lf | c.cr) == 0 && count == 64) {
      // Within a long line: on to its end, minding only its first '='.
      std::uint32_t onward = block + 64;
      if (!sections.empty() && saved && lastStart >= headerEnd &&
          !std::memchr(text + lastStart, '=', onward - lastStart)) {
        const char* const found = FindLineEndOr(text + onward, text + size, '=');
        if (found < text + size && *found == '=') {
          onward = static_cast<std::uint32_t>(found - text);
          if (blankAt(onward - 1) || blankAt(onward + 1)) saved = false;
          ++onward;
        }
      }
      block = static_cast<std::uint32_t>(FindLineEnd(text + onward, text + size) - text);
      continue;
    }
    block += count;
  }
  closeSection(size);
}

std::optional<std::uint32_t> IniDocument::Impl::FindLoadedKey(std::uint32_t from, std::uint32_t to,
                                                                std::string_view key) const {
  const char* const text = source.data();
  std::uint32_t scanned = 0;
  std::optional<std::uint32_t> found;
  // `to` is where a line starts, or the text's end, after a line that may have no end.
  for (std::uint32_t at = to; at > from && !found;) {
    std::uint32_t end = at;
    if (text[end - 1] == '\n') {
      --end;
      if (end > from && text[end - 1] == '\r') --end;
    } else if (text[end - 1] == '\r') {
      --end;
    }
    std::uint32_t begin = end;
    while (begin > from && text[begin - 1] != '\n' && text[begin - 1] != '\r') --begin;
    scanned += at - begin;
    at = begin;
    while (begin < end && IsBlank(text[begin])) ++begin;
    if (begin == end || text[begin] == ';') continue;
    const char* equals = static_cast<const char*>(std::memchr(text + begin, '=', end - begin));
    if (!equals) continue;
    const char* keyEnd = equals;
    while (keyEnd > text + begin && IsBlank(keyEnd[-1])) --keyEnd;
    const std::string_view name(text + begin, static_cast<std::size_t>(keyEnd - (text + begin)));
    if (name.size() == key.size() && NameIndex::Equal(name, key, *fold)) found = begin;
  }
  Pay(scanned);
  return found;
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
  impl_->scanBudget = 4 * (impl_->textSize + impl_->sections.size()) + 256;
}

std::string_view IniDocument::LoadedBytes() const { return impl_->source; }

std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key) const {
  const std::optional<Line> line = impl_->FindLine(section, key);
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
    d.sections.push_back(section);
    sectionNumber = static_cast<std::uint32_t>(d.sections.size() - 1);
    if (d.sectionIndexBuilt)
      d.sectionIndex.Insert(sectionName, *sectionNumber, *d.fold,
                            [&d](std::uint32_t i) { return d.SectionName(i); });
  }
  const Line fresh{d.Store(key), d.Store(value)};
  const auto position = d.FindKey(*sectionNumber, key);
  initext::Written& written = d.written[*sectionNumber];
  if (position && (*position & kExtraBit)) {
    written.appended[*position & ~kExtraBit] = fresh;
  } else if (position) {
    written.replaced[*position] = fresh;
  } else {
    written.appended.push_back(fresh);
    const auto keys = d.keyIndices.find(*sectionNumber);
    if (keys == d.keyIndices.end()) return;
    const std::uint32_t appended = kExtraBit | static_cast<std::uint32_t>(written.appended.size() - 1);
    keys->second.Insert(key, appended, *d.fold,
                        [&d, n = *sectionNumber](std::uint32_t at) { return d.KeyOf(n, at); });
  }
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, IntToStr(value));
}
