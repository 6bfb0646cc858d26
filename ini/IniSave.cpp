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
  constexpr std::size_t kMinSpan = std::size_t{16} * 1024;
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
    const auto size = static_cast<std::size_t>(spanEnd - spanBegin);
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
    if (line.key.length == kNoKey) return rebuilt({}, {}, Text(line.value));
    rebuilt(Text(line.key), "=", Text(line.value));
  };

  for (std::uint32_t n = 0; n < sections.size(); ++n) {
    const Section& section = sections[n];
    const initext::Written* const writes = WrittenTo(n);
    if (section.loaded() && section.saved) {
      // The loaded bytes as they are, with the lines written since in their places.
      std::uint32_t at = section.begin;
      if (writes) {
        for (const auto& [position, line] : writes->replaced) {
          kept(at, position);
          saveLine(line);
          at = ReadLine(position).next;
        }
      }
      if (writes && !writes->appended.empty()) {
        kept(at, section.end - 2);
        for (const Line& line : writes->appended) saveLine(line);
        at = section.end - 2;
      }
      kept(at, section.end);
      continue;
    }
    const std::size_t nameEnd = std::size_t{section.name.offset} + section.name.length;
    if (section.loaded() && section.name.offset > 0 && text[section.name.offset - 1] == '[' &&
        nameEnd < textSize && text[nameEnd] == ']' && crlfAt(nameEnd + 1))
      kept(section.name.offset - 1, nameEnd + 3);
    else
      rebuilt("[", Text(section.name), "]");
    if (section.loaded()) {
      ForEachLoadedLine(section, [&](const LoadedLine& line, std::uint32_t) {
        if (line.begin == line.end || text[line.begin] == ';') return;
        if (line.equals != kNoKey && writes) {
          const auto it = writes->replaced.find(line.begin);
          if (it != writes->replaced.end()) return saveLine(it->second);
        }
        // In its saved form, "key=value" with nothing around the '=', CR LF after it.
        const bool tight = line.equals == kNoKey ||
                           ((line.equals == line.begin || !IsBlank(text[line.equals - 1])) &&
                            (line.equals + 1 == line.end || !IsBlank(text[line.equals + 1])));
        if (tight && crlfAt(line.end)) return kept(line.begin, line.end + 2);
        if (line.equals == kNoKey) return rebuilt({}, {}, Text({line.begin, line.end - line.begin}));
        const Line parsed = LineAt(n, line.begin);
        rebuilt(Text(parsed.key), "=", Text(parsed.value));
      });
    }
    const bool appended = writes && !writes->appended.empty();
    if (appended)
      for (const Line& line : writes->appended) saveLine(line);
    const std::size_t at = spanEnd ? static_cast<std::size_t>(spanEnd - text) : 0;
    if (spanEnd && !appended && crlfAt(at))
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
