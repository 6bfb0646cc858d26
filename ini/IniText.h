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
// Load, writes and a save are linear in the text's size: the first lookups scan the names
// in order, later ones go through hash indices built once the scans have cost a few
// times the document's size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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

  // The value of the last `key` in the last section `section`, if there is one.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
  bool SectionExists(std::string_view section) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // A missing key reads as empty text; unparsable text gives the default.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  // The saved form, handed to `sink` in pieces, so that a large file needs no second copy
  // in memory: a run of 16 KiB or more of lines that the loaded bytes already hold in their
  // saved form goes whole, straight from those bytes (a file this store saved is one
  // piece, however large); shorter runs are copied into a 256 KiB buffer, the rest is put
  // together there (a name or value of 256 KiB or more goes on its own), and the buffer is
  // handed over when the next piece would not fit in it, before such a long run and at
  // the end.
  template <class Sink>
  void Save(Sink&& sink) const {
    SaveChunks([](void* context, const char* data, std::size_t size) {
      (*static_cast<std::remove_reference_t<Sink>*>(context))(data, size);
    }, &sink);
  }
  std::string SaveToString() const;
  std::size_t SavedSize() const;

private:
  struct Impl;
  void SaveChunks(void (*write)(void*, const char*, std::size_t), void* context) const;
  std::unique_ptr<Impl> impl_;
};
