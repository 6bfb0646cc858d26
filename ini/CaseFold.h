#pragma once
// How INI names compare: byte by byte through an upper-case table.

// Upper-case mapping of the 256 byte values, used to compare names.
struct CaseFold {
  unsigned char upper[256];
  // Folds 'a'..'z' only; the Windows store uses the code page's own table.
  static const CaseFold& Ascii();
};
