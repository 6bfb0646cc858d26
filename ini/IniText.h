#pragma once
// The product's INI text rules, on byte buffers (no file access here; see MemIniFile.h).
//
// Reading:
//   - Bytes are taken as they are (ANSI, no byte-order mark handling). The first NUL ends
//     the text. Lines end at CR, LF or CR LF.
//   - Each line is trimmed of bytes up to 0x20 at both ends. Empty lines and lines that
//     begin with ';' are dropped:          "  ; note  " -> dropped
//   - "[" ... "]" opens a section named by the trimmed text between the brackets; a
//     repeated header opens another section, it is not merged:   "[ Data ]" -> "Data"
//   - Lines before the first section are dropped.
//   - A line holding '=' splits at the first '='; key and value are trimmed:
//                                          " PfDir =  D:\Prog\ " -> "PfDir=D:\Prog\"
//     A line without '=' stays in its section unchanged and has no key.
//   - Names compare without regard to case (the fold table given). Where a section or a
//     key occurs more than once, the last occurrence is read and written.
// Writing:
//   - An existing key's line is replaced in place, spelled as the writer spells the key;
//     a new key goes to the end of its section; a new section after all sections.
//   - Save: per section "[name]", its lines, one empty line; every line ends CR LF.
//     Comments, blank lines, text before the first section, everything from a NUL on,
//     and blanks around '=' do not survive.
//
// The load is one pass over the text. It keeps the sections in a list, and each line as
// 12 bytes that point into the loaded text. A lookup scans the sections from the last,
// then the lines of the one section found, from its last. Writes keep their text apart.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "ini/CaseFold.h"

class IniDocument {
public:
  explicit IniDocument(const CaseFold& fold = CaseFold::Ascii());
  ~IniDocument();
  IniDocument(IniDocument&&) noexcept;
  IniDocument& operator=(IniDocument&&) noexcept;
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  // Replaces the content with the sections and lines read from `bytes`. Texts of 2 GiB
  // and more are refused with std::length_error, leaving the document empty.
  void Load(std::string bytes);
  // The bytes last loaded, whole, as they were given (a NUL and what follows included).
  std::string_view LoadedBytes() const;

  // The value of the last `key` in the last section `section`, if there is one. The view
  // holds until the next write or load.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
  bool SectionExists(std::string_view section) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // A missing key reads as empty text; unparsable text gives the default.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  // The save gathers the saved text in a buffer of this size. It hands the buffer to the
  // sink when the next text would not fit, and at the end. A name or value this long or
  // longer goes to the sink on its own, straight from where it is kept.
  static constexpr std::size_t kSavePiece = std::size_t{256} * 1024;

  // The saved form, handed to `sink(const char* data, std::size_t size)` in pieces, in
  // order. No second whole copy of the text is made.
  template <class Sink>
  void Save(Sink&& sink) const {
    SaveChunks([](void* context, const char* data, std::size_t size) {
      (*static_cast<std::remove_reference_t<Sink>*>(context))(data, size);
    }, &sink);
  }
  std::string SaveToString() const;
  // The exact size of the saved form.
  std::size_t SavedSize() const;

private:
  struct Impl;
  void SaveChunks(void (*write)(void*, const char*, std::size_t), void* context) const;
  std::unique_ptr<Impl> impl_;
};
