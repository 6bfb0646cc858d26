#include "ini/CaseFold.h"

const CaseFold& CaseFold::Ascii() {
  static const CaseFold fold = [] {
    CaseFold f{};
    for (int i = 0; i < 256; ++i) f.upper[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    return f;
  }();
  return fold;
}
