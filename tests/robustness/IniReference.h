#pragma once
// A deliberately plain model of the INI text rules (see ini/IniText.h): a list of
// sections holding a list of lines, searched from the end, saved by concatenation. Slow
// and obvious, so that the real store can be checked against it on any input.
// Names fold as ASCII does (the store's CaseFold::Ascii()).

#include <string>
#include <string_view>
#include <vector>

class IniReference {
public:
  explicit IniReference(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = Trim(text.substr(pos, end - pos));
      pos = end;
      if (pos < text.size() && text[pos] == '\r') ++pos, pos += pos < text.size() && text[pos] == '\n';
      else if (pos < text.size()) ++pos;

      if (line.empty() || line[0] == ';') continue;
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        sections_.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
        continue;
      }
      if (sections_.empty()) continue;
      const std::size_t equals = line.find('=');
      if (equals == std::string_view::npos)
        sections_.back().lines.push_back({false, "", std::string(line)});
      else
        sections_.back().lines.push_back(
            {true, std::string(Trim(line.substr(0, equals))), std::string(Trim(line.substr(equals + 1)))});
    }
  }

  const std::string* Find(std::string_view section, std::string_view key) const {
    const Section* s = LastSection(section);
    if (!s) return nullptr;
    for (auto line = s->lines.rbegin(); line != s->lines.rend(); ++line)
      if (line->hasKey && Same(line->key, key)) return &line->value;
    return nullptr;
  }

  // Calls f(section, key, value) for every key a read can reach: those of the last
  // section of each name, the last of each key name in it.
  template <class F>
  void ForEachReadableKey(F f) const {
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (LastSection(sections_[i].name) != &sections_[i]) continue;
      for (const Line& line : sections_[i].lines)
        if (line.hasKey && Find(sections_[i].name, line.key) == &line.value) f(sections_[i].name, line.key, line.value);
    }
  }

  void Write(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = const_cast<Section*>(LastSection(section));
    if (!s) {
      sections_.push_back({std::string(section), {}});
      s = &sections_.back();
    }
    for (auto line = s->lines.rbegin(); line != s->lines.rend(); ++line) {
      if (line->hasKey && Same(line->key, key)) {
        *line = {true, std::string(key), std::string(value)};
        return;
      }
    }
    s->lines.push_back({true, std::string(key), std::string(value)});
  }

  std::string Save() const {
    std::string text;
    for (const Section& s : sections_) {
      text += "[" + s.name + "]\r\n";
      for (const Line& line : s.lines) text += (line.hasKey ? line.key + "=" : "") + line.value + "\r\n";
      text += "\r\n";
    }
    return text;
  }

private:
  struct Line {
    bool hasKey;
    std::string key;
    std::string value;  // the whole line when there is no key
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };

  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
    return s;
  }
  static bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
      const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
      if (x != y) return false;
    }
    return true;
  }
  const Section* LastSection(std::string_view name) const {
    for (auto s = sections_.rbegin(); s != sections_.rend(); ++s)
      if (Same(s->name, name)) return &*s;
    return nullptr;
  }

  std::vector<Section> sections_;
};
