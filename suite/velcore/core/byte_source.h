// The one way velcore's file parsing reaches a file: reads at an absolute
// offset. The Windows side implements it over a file handle or a mapped
// view; tests implement it over bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace velcore {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to length bytes starting at offset into buffer and returns how
  // many were copied: fewer at the end of the file, 0 past it or on an error.
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t length) = 0;
  virtual uint64_t Size() = 0;
};

// Bytes held by the caller (a mapped view, a test fixture).
class MemorySource : public ByteSource {
 public:
  MemorySource(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  explicit MemorySource(const std::vector<uint8_t>& bytes)
      : MemorySource(bytes.data(), bytes.size()) {}
  size_t ReadAt(uint64_t offset, void* buffer, size_t length) override;
  uint64_t Size() override { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Receives each module or control name a reader finds, in file order.
using NameSink = std::function<void(const char* name)>;

}  // namespace velcore
