#include "bench/Families.h"

#include <cstdio>

namespace {

constexpr const char* kPendingSection =
    "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=BST_Update_5.2.1.exe\r\n\r\n";

void AppendLine(std::string& text, const char* format, unsigned a, unsigned b = 0) {
  char line[128];
  const int length = std::snprintf(line, sizeof line, format, a, b);
  text.append(line, static_cast<std::size_t>(length));
}

std::string UpdateState(std::size_t) { return kPendingSection; }

// What the updater writes, times many products: sections of four keys each.
std::string ManySections(std::size_t size) {
  std::string text = kPendingSection;
  for (unsigned section = 0; text.size() < size; ++section) {
    AppendLine(text, "[Product%07u]\r\n", section);
    for (unsigned key = 0; key < 4; ++key)
      AppendLine(text, "Setting%u=value %u of this product\r\n", key, section * 4 + key);
    text += "\r\n";
  }
  return text;
}

// One section of up to millions of keys; the two keys the work sets come last, so that
// finding them goes through the whole section.
std::string OneSection(std::size_t size) {
  std::string text = "[UpdateState]\r\n";
  const std::size_t tail = 48;
  for (unsigned key = 0; text.size() + tail < size; ++key) AppendLine(text, "Key%08u=%u\r\n", key, key);
  text += "PendingFlag=1\r\nPendingFN=BST_Update_5.2.1.exe\r\n\r\n";
  return text;
}

// Repeated sections and repeated keys: the last occurrence is the one that counts.
std::string Duplicates(std::size_t size) {
  std::string text = kPendingSection;
  for (unsigned section = 0; text.size() < size; ++section) {
    if (section % 100 == 99) {
      text += kPendingSection;
      continue;
    }
    AppendLine(text, "[Group%u]\r\n", section % 64);
    for (unsigned key = 0; key < 6; ++key) AppendLine(text, "Key%u=%u\r\n", key % 3, section);
    text += "\r\n";
  }
  return text;
}

// Values of 8 KiB (shorter in small files, which hold at least one long line).
std::string LongLines(std::size_t size) {
  std::string text = kPendingSection;
  const std::size_t valueLength = size / 2 < 8192 ? size / 2 : 8192;
  for (unsigned section = 0; text.size() < size; ++section) {
    AppendLine(text, "[Blob%u]\r\n", section);
    for (unsigned key = 0; key < 2 && text.size() < size; ++key) {
      AppendLine(text, "Data%u=", key);
      for (std::size_t i = 0; i < valueLength; ++i) text += static_cast<char>('A' + (i + section + key) % 26);
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace

const std::vector<FileFamily>& FileFamilies() {
  static const std::vector<FileFamily> families = {
      {"update-state", UpdateState, true},  // the real small update-state file
      {"many-sections", ManySections, false},  // many sections of four keys
      {"one-section", OneSection, false},  // one section of up to millions of keys
      {"duplicates", Duplicates, false},  // repeated sections and duplicate keys
      {"long-lines", LongLines, false},  // values of up to 8 KiB
  };
  return families;
}
