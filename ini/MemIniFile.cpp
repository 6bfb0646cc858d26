#include "ini/MemIniFile.h"

#include <windows.h>

#include "core/IntText.h"

namespace {

// The document's saved text, as the replace takes it.
class DocumentText final : public NewText {
public:
  explicit DocumentText(const IniDocument& doc) : doc_(doc) {}
  std::uint64_t Size() const override { return doc_.SavedSize(); }
  void HandOutPieces(const std::function<void(std::string_view)>& take) const override {
    doc_.Save([&take](const char* data, std::size_t size) { take(std::string_view(data, size)); });
  }

private:
  const IniDocument& doc_;
};

}  // namespace

const CaseFold& AnsiCaseFold() {
  static const CaseFold fold = [] {
    CaseFold f{};
    char bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
    CharUpperBuffA(bytes + 1, 255);  // the NUL byte stays itself
    for (int i = 0; i < 256; ++i) f.upper[i] = static_cast<unsigned char>(bytes[i]);
    return f;
  }();
  return fold;
}

TMemIniFile::TMemIniFile(std::string fileName) : fileName_(std::move(fileName)), doc_(AnsiCaseFold()) {
  Load(ReadSharedFile(fileName_, budget_));
}

void TMemIniFile::Load(const FileContent& content) {
  loaded_ = {content.exists, {}, content.size, content.lastWrite};
  doc_.Load(content.bytes);
  for (const Write& write : writes_) doc_.WriteString(write.section, write.key, write.value);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  doc_.WriteString(section, key, value);
  writes_.push_back({std::string(section), std::string(key), std::string(value)});
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void TMemIniFile::UpdateFile() {
  FileContent read = loaded_;
  read.bytes = doc_.LoadedBytes();
  const DocumentText text(doc_);
  ReplaceSharedFile(fileName_, std::move(read), budget_, [this, &text](const FileContent& current) -> const NewText& {
    if (current.exists != loaded_.exists || current.bytes != doc_.LoadedBytes()) Load(current);
    return text;
  });
}
