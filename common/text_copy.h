// Text into fixed-size buffers: the record fields, paths and captions that
// the programs keep in arrays of char.
#pragma once

#include <cstddef>
#include <cstring>

// Copies src into out (size bytes), cut to fit, and always terminates it
// (nothing is written when size is 0).
inline void CopyText(char* out, size_t size, const char* src) {
  if (size == 0) return;
  size_t n = std::strlen(src);
  if (n >= size) n = size - 1;
  std::memcpy(out, src, n);
  out[n] = '\0';
}
