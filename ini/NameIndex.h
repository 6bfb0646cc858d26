#pragma once
// The hash index behind name lookups in a large INI text. It holds positions only; the
// caller's nameOf(position) gives the name at a position, so the index copies no text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ini/CaseFold.h"

// Open-addressing hash index from a folded name to a position; later inserts of an equal
// name replace earlier ones, so the last occurrence wins.
class NameIndex {
public:
  // Empties the index, sized for `expected` names.
  void Reset(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, kEmpty);
    used_ = 0;
  }

  template <class NameOf>
  void Build(std::uint32_t count, const CaseFold& fold, NameOf nameOf) {
    Reset(count);
    for (std::uint32_t i = 0; i < count; ++i) Insert(nameOf(i), i, fold, nameOf);
  }

  template <class NameOf>
  void Insert(std::string_view name, std::uint32_t position, const CaseFold& fold, NameOf nameOf) {
    if ((used_ + 1) * 2 > slots_.size()) Grow(fold, nameOf);
    std::size_t slot = Hash(name, fold) & (slots_.size() - 1);
    while (slots_[slot] != kEmpty) {
      if (Equal(nameOf(slots_[slot]), name, fold)) {
        slots_[slot] = position;
        return;
      }
      slot = (slot + 1) & (slots_.size() - 1);
    }
    slots_[slot] = position;
    ++used_;
  }

  template <class NameOf>
  std::optional<std::uint32_t> Find(std::string_view name, const CaseFold& fold, NameOf nameOf) const {
    if (slots_.empty()) return std::nullopt;
    std::size_t slot = Hash(name, fold) & (slots_.size() - 1);
    while (slots_[slot] != kEmpty) {
      if (Equal(nameOf(slots_[slot]), name, fold)) return slots_[slot];
      slot = (slot + 1) & (slots_.size() - 1);
    }
    return std::nullopt;
  }

  static bool Equal(std::string_view a, std::string_view b, const CaseFold& fold) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (fold.upper[static_cast<unsigned char>(a[i])] != fold.upper[static_cast<unsigned char>(b[i])])
        return false;
    }
    return true;
  }

private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  static std::size_t Hash(std::string_view name, const CaseFold& fold) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the folded bytes
    for (const char c : name) {
      hash ^= fold.upper[static_cast<unsigned char>(c)];
      hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash ^ (hash >> 29));
  }

  template <class NameOf>
  void Grow(const CaseFold& fold, NameOf nameOf) {
    std::vector<std::uint32_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, kEmpty);
    used_ = 0;
    for (const std::uint32_t position : old) {
      if (position == kEmpty) continue;
      std::size_t slot = Hash(nameOf(position), fold) & (slots_.size() - 1);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = position;
      ++used_;
    }
  }

  std::vector<std::uint32_t> slots_;
  std::size_t used_ = 0;
};
