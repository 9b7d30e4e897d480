#include "hex_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "image_io.h"
#include "navigation.h"
#include "open_file.h"  // ParseHex

namespace {

constexpr uint32_t kDataHexMaxRows = kDataHexPageBytes / kHexRowBytes;

char Shown(uint8_t b) { return b < 0x20 || b > 0x7D ? '.' : static_cast<char>(b); }

}  // namespace

std::string HexRow(const char* address, const uint8_t* bytes, const char* separator) {
  char hex[kHexRowBytes * 3 + 1];
  char text[kHexRowBytes + 1];
  for (uint32_t i = 0; i < kHexRowBytes; ++i) {
    std::snprintf(hex + 3 * i, 4, "%02X ", bytes[i]);
    text[i] = Shown(bytes[i]);
  }
  text[kHexRowBytes] = '\0';
  return std::string(address) + hex + separator + text;
}

CodeHexUpdate CodeHexForTopLine(kesdrunState& app, const char* topLine) {
  CodeHexUpdate update;
  if (!topLine || topLine[0] != ':') return update;
  const uint32_t value = ParseHex(app, topLine + 1);
  if (value == app.lastHexAddress) return update;
  update.changed = true;
  app.lastHexAddress = value;

  uint32_t a = value - app.imageBase - app.codeRva;
  if (a >= app.codeLength) a -= app.secondObjectDelta;
  const uint64_t position = uint64_t(a) + app.codeFileOffset;
  if (position > uint64_t(app.codeFileOffset) + app.codeEndIndex) return update;

  uint8_t bytes[kCodeHexBytes + kHexRowBytes];
  const uint32_t got = ReadInputFilled(app, position, bytes, kCodeHexBytes);
  for (uint32_t at = 0; at + kHexRowBytes <= got; at += kHexRowBytes) {
    char address[24];
    std::snprintf(address, sizeof address, ":%08X    ", value + at);
    update.rows.push_back(HexRow(address, bytes + at, "  "));
  }
  return update;
}

DataHexPage DataHexForPage(kesdrunState& app) {
  DataHexPage page;
  const uint32_t size = app.dataSize;
  const uint64_t base = app.dataFileOffset;
  app.datahPageCount = static_cast<int32_t>(size / kDataHexPageBytes + 1);
  app.datahPage = std::clamp(app.datahPage, 1, app.datahPageCount);
  page.previousPage = app.datahPage != 1;
  page.nextPage = app.datahPage != app.datahPageCount;

  const uint32_t pageOffset = static_cast<uint32_t>(app.datahPage - 1) * kDataHexPageBytes;
  const uint32_t count = app.datahPage == app.datahPageCount ? size % kDataHexPageBytes : kDataHexPageBytes;
  uint8_t bytes[kDataHexPageBytes];
  const uint32_t got = ReadInputFilled(app, base + pageOffset, bytes, count);
  // Less than a row shows as one row padded with zeros; otherwise a part
  // row at the end is left out.
  const uint32_t rows = got < kHexRowBytes ? 1 : std::min(got / kHexRowBytes, kDataHexMaxRows);
  if (got < kHexRowBytes) std::fill(bytes + got, bytes + kHexRowBytes, 0);
  for (uint32_t r = 0; r < rows; ++r) {
    char address[24];
    std::snprintf(address, sizeof address, ":%08X ", app.imageBase + app.dataRva + pageOffset + r * kHexRowBytes);
    page.rows.push_back(HexRow(address, bytes + r * kHexRowBytes, " "));
  }
  char caption[96];
  std::snprintf(caption, sizeof caption, "Data Object Size = %lu Bytes,  Page %d of %d",
                static_cast<unsigned long>(size), app.datahPage, app.datahPageCount);
  page.caption = caption;
  return page;
}

bool StepDataPage(kesdrunState& app, int delta) {
  const int32_t wanted = app.datahPage + delta;
  app.datahPage = std::clamp(wanted, 1, std::max(1, app.datahPageCount));
  return app.datahPage == wanted;
}

bool StepDataSegment(kesdrunState&, int) { return false; }
