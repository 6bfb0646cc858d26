#include "ini/IniText.h"

#include <cstring>
#include <memory>

#include "ini/IniDocumentImpl.h"

// Writes the saved form in pieces. Lines that the loaded bytes already hold in their
// saved form, one after another (as in a file this store saved), are written straight
// from those bytes; the rest is put together in a buffer. Both give the same text.
void IniDocument::Impl::SaveTo(void (*write)(void*, const char*, std::size_t), void* context) const {
  constexpr std::size_t kChunk = initext::kSaveChunk;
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
