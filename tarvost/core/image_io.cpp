/*
 * Reads pieces of the examined file without going past its end. ReadInputAt does the clipping and
 * the other readers build on it: the whole-value readers fail on a short count, and
 * ReadInputFilled pads with zeros. FileBlock clips beforehand as well, so that it allocates no
 * more than the file can supply.
 */
#include "image_io.h"

#include <cstring>

#include "byte_view.h"

uint32_t ReadInputAt(kesdrunState& app, uint64_t offset, void* out, uint32_t len) {
  if (!app.inputFile || len == 0) return 0;
  // While no size is recorded, the open file is asked for it.
  uint64_t size = app.inputFileSize ? app.inputFileSize : app.inputFile->Size();
  if (offset >= size) return 0;
  // Compared as a difference, since offset + len could wrap near the 64-bit limit.
  if (len > size - offset) len = static_cast<uint32_t>(size - offset);
  uint32_t got = 0;
  if (!app.inputFile->Seek(offset) || !app.inputFile->Read(out, len, &got)) return 0;
  return got;
}

uint32_t ReadInputFilled(kesdrunState& app, uint64_t offset, void* out, uint32_t len) {
  uint32_t got = ReadInputAt(app, offset, out, len);
  if (got < len) std::memset(static_cast<uint8_t*>(out) + got, 0, len - got);
  return got;
}

bool ReadInputU16(kesdrunState& app, uint64_t offset, uint16_t* value) {
  uint8_t b[2];
  if (ReadInputAt(app, offset, b, 2) != 2) return false;
  *value = GetU16(b);
  return true;
}

bool ReadInputU32(kesdrunState& app, uint64_t offset, uint32_t* value) {
  uint8_t b[4];
  if (ReadInputAt(app, offset, b, 4) != 4) return false;
  *value = GetU32(b);
  return true;
}

uint32_t CodeReadLength(const kesdrunState& app, uint64_t sum) {
  constexpr uint64_t kMost = UINT32_MAX - kCodeBufferSlack;
  if (sum > app.inputFileSize) sum = app.inputFileSize;
  return static_cast<uint32_t>(sum < kMost ? sum : kMost);
}

FileBlock::FileBlock(kesdrunState& app, uint64_t offset, uint64_t size) : app_(app) {
  const uint64_t fileSize = app.inputFileSize;
  // Nothing to read counts as success with an empty view.
  if (offset >= fileSize || size == 0) {
    ok_ = true;
    return;
  }
  if (size > fileSize - offset) size = fileSize - offset;
  if (size > UINT32_MAX) size = UINT32_MAX;
  const uint32_t len = static_cast<uint32_t>(size);
  buffer_ = static_cast<uint8_t*>(app.host->Allocate(len));
  if (!buffer_) return;
  ok_ = true;
  view.data = buffer_;
  view.size = ReadInputAt(app, offset, buffer_, len);
  view.fileBase = static_cast<uint32_t>(offset);
}

FileBlock::~FileBlock() {
  if (buffer_) app_.host->Free(buffer_);
}
