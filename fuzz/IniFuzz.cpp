// The INI store on arbitrary bytes. Input: INI text, optionally followed by "\xFF\xFE"
// and a list of writes, fields separated by '\xFF': section, key, value, section, ...
// A value field starting with '\xFD' writes the integer in its next four bytes instead.
//
// Checked, besides the absence of sanitizer findings:
//   - saving, loading the result and saving again gives the same bytes;
//   - every key of the loaded text reads as a plain linear reading of the rules says:
//     the last section of a name, the last key of a name in it;
//   - the saved text, before and after the writes, is what the plain model of
//     IniReference.h saves;
//   - after the writes, each written key reads back what was last written to it, and
//     every other key still reads as before;
//   - when the writes hold only texts that a file can carry, the same holds after saving
//     and loading again, and that save is stable too.
//
// Report: INI load and save: no sanitizer finding. Save, load, save gives the same bytes.
// Every key reads as a plain model of the rules says: before and after random writes, and
// after saving and loading again. The saved text equals the model's.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/IntText.h"
#include "ini/IniText.h"
#include "tests/robustness/IniReference.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
  }
}

std::string Upper(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// Folded section name -> folded key -> value, for every key a read can reach.
using Reading = std::map<std::string, std::map<std::string, std::string>>;

Reading ReadByTheRules(std::string_view text) {
  Reading reading;
  IniReference(text).ForEachReadableKey([&reading](const std::string& section, const std::string& key,
                                                   const std::string& value) {
    reading[Upper(section)][Upper(key)] = value;
  });
  return reading;
}

struct Write {
  std::string section, key, value;
  std::optional<std::int32_t> integer;
};

// Whether a file can carry the write: a name or value that the reading rules would trim,
// split or drop cannot come back from disk as it was written.
bool Persists(const Write& w) {
  auto plain = [](std::string_view s) {
    const bool trimmed = s.empty() || (static_cast<unsigned char>(s.front()) > 0x20 &&
                                       static_cast<unsigned char>(s.back()) > 0x20);
    return trimmed && s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  };
  if (!plain(w.section) || !plain(w.key) || !plain(w.value)) return false;
  if (w.key.find('=') != std::string::npos) return false;
  if (!w.key.empty() && w.key[0] == ';') return false;
  // "[k=v]" would read as a section header
  if (!w.key.empty() && w.key[0] == '[' && !w.value.empty() && w.value.back() == ']') return false;
  return true;
}

std::vector<Write> ParseWrites(std::string_view block) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (pos <= block.size()) {
    const std::size_t end = std::min(block.find('\xFF', pos), block.size());
    fields.emplace_back(block.substr(pos, end - pos));
    pos = end + 1;
  }
  std::vector<Write> writes;
  for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
    Write w{fields[i], fields[i + 1], fields[i + 2], std::nullopt};
    if (!w.value.empty() && w.value[0] == '\xFD') {
      unsigned char bytes[4] = {};
      std::memcpy(bytes, w.value.data() + 1, std::min<std::size_t>(4, w.value.size() - 1));
      w.integer = static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                            static_cast<std::uint32_t>(bytes[3]) << 24);
      w.value = IntToStr(*w.integer);
    }
    writes.push_back(std::move(w));
  }
  return writes;
}

std::string Resave(const std::string& text) {
  IniDocument doc;
  doc.Load(text);
  return doc.SaveToString();
}

// Every key of `reading` reads the same from `doc`, except those in `skip`.
void CheckReads(const IniDocument& doc, const Reading& reading, const Reading& skip = {}) {
  for (const auto& [section, keys] : reading) {
    const auto skipped = skip.find(section);
    for (const auto& [key, value] : keys) {
      if (skipped != skip.end() && skipped->second.count(key)) continue;
      const auto found = doc.Find(section, key);
      Check(found && *found == value, "loaded key reads as the rules say");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\xFF\xFE");
  const std::string text(input.substr(0, split));
  const std::vector<Write> writes =
      split == std::string_view::npos ? std::vector<Write>() : ParseWrites(input.substr(split + 2));

  IniDocument doc;
  doc.Load(text);
  const std::string saved = doc.SaveToString();
  Check(doc.SavedSize() == saved.size(), "SavedSize matches the saved text");
  Check(Resave(saved) == saved, "save, load, save gives the same bytes");
  const Reading before = ReadByTheRules(text);
  CheckReads(doc, before);
  Check(ReadByTheRules(saved) == before, "saving keeps what every key reads");
  IniReference model(text);
  Check(saved == model.Save(), "saved text matches the plain model");

  Reading written;  // folded names -> the value last written
  bool persists = true;
  for (const Write& w : writes) {
    if (w.integer) doc.WriteInteger(w.section, w.key, *w.integer);
    else doc.WriteString(w.section, w.key, w.value);
    model.Write(w.section, w.key, w.value);
    written[Upper(w.section)][Upper(w.key)] = w.value;
    persists = persists && Persists(w);
  }
  for (const Write& w : writes) {
    const std::string& last = written[Upper(w.section)][Upper(w.key)];
    const auto found = doc.Find(w.section, w.key);
    Check(found && *found == last, "written key reads back what was written");
    Check(doc.ReadInteger(w.section, w.key, 12345) == StrToIntDef(last, 12345),
          "written key reads back as an integer");
  }
  CheckReads(doc, before, written);

  std::string chunked;
  doc.Save([&chunked](const char* bytes, std::size_t length) { chunked.append(bytes, length); });
  const std::string afterWrites = doc.SaveToString();
  Check(chunked == afterWrites, "saving in pieces gives the same bytes");
  Check(afterWrites == model.Save(), "after writes, saved text matches the plain model");
  if (persists) {
    Check(Resave(afterWrites) == afterWrites, "after writes, save, load, save gives the same bytes");
    IniDocument reloaded;
    reloaded.Load(afterWrites);
    CheckReads(reloaded, written);
    CheckReads(reloaded, before, written);
  }
  return 0;
}
