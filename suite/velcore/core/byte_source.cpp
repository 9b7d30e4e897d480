/*
 * Copies from bytes the caller must keep alive, clipping each read at their end.
 */
#include "byte_source.h"

#include <cstring>

namespace velcore {

size_t MemorySource::ReadAt(uint64_t offset, void* buffer, size_t length) {
  if (offset >= size_) return 0;
  size_t n = size_ - static_cast<size_t>(offset);
  if (n > length) n = length;
  std::memcpy(buffer, data_ + offset, n);
  return n;
}

}  // namespace velcore
