/*
 * Builds the rows of both hex displays from bytes of the examined file. The code display turns the
 * top line's address into a file position, and does nothing while that address equals the one
 * remembered from the last call. The data display works from the page and segment numbers kept in
 * the state. The step functions only move those numbers, so DataHexForPage has to run after them
 * to produce the rows, and it also brings the page back into range.
 */
#include "hex_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image_io.h"
#include "ne_reader.h"
#include "navigation.h"
#include "open_file.h"  // ParseHex

namespace {

constexpr uint32_t kDataHexMaxRows = kDataHexPageBytes / kHexRowBytes;

char Shown(uint8_t b) { return b < 0x20 || b > 0x7D ? '.' : static_cast<char>(b); }

}  // namespace

// Callers pass all the bytes that remain, so the count is cut to one row first. Each cell's
// terminator is overwritten by the next cell and the last one lands in hex[24]. With 3 bytes,
// three cells hold digits, five hold blanks, and the text part is 3 characters long.
std::string HexRow(const char* address, const uint8_t* bytes, uint32_t count, const char* separator) {
  count = std::min(count, kHexRowBytes);
  char hex[kHexRowBytes * 3 + 1];
  char text[kHexRowBytes + 1];
  for (uint32_t i = 0; i < kHexRowBytes; ++i) {
    if (i < count) {
      std::snprintf(hex + 3 * i, 4, "%02X ", bytes[i]);
      text[i] = Shown(bytes[i]);
    } else {
      std::snprintf(hex + 3 * i, 4, "   ");
    }
  }
  text[count] = '\0';
  return std::string(address) + hex + separator + text;
}

namespace {

// Where the code of a listing address lies in the file and how many of its
// bytes to show; false when it lies beyond the code.
bool CodeBytesAt(const kesdrunState& app, uint32_t segment, uint32_t value, uint64_t* position,
                 uint32_t* count) {
  uint32_t a = value - app.imageBase - app.codeRva;
  if (SixteenBitListing(app)) {
    if (!IsCodeSegment(app, segment)) return false;
    const uint32_t length = CodeSegmentLength(app, segment);
    // An offset equal to the length passes with a count of 0, which gives no rows.
    if (a > length) return false;
    *count = std::min(length - a, kCodeHexBytes);
    *position = a + NeSegmentFileOffset(app, segment - 1) + (app.rawBinary16 ? app.codeFileOffset : 0);
    return true;
  }
  // An offset past the first code object is taken to lie in the second; subtracting the delta lets
  // one file offset serve both.
  if (a >= app.codeLength) a -= app.secondObjectDelta;
  *position = uint64_t(a) + app.codeFileOffset;
  *count = kCodeHexBytes;
  return *position <= uint64_t(app.codeFileOffset) + app.codeEndIndex;
}

}  // namespace

CodeHexUpdate CodeHexForTopLine(kesdrunState& app, const char* topLine) {
  CodeHexUpdate update;
  if (!topLine || topLine[0] != ':') return update;
  // 16-bit lines: segment and offset (both must match what is shown).
  const bool sixteen = SixteenBitListing(app);
  uint32_t segment = 0, value;
  if (sixteen) {
    if (std::strlen(topLine) < kNeAddressTextLength) return update;
    SplitNeAddress(topLine, &segment, &value);
  } else {
    value = ParseHex(app, topLine + 1);
  }
  if (value == app.lastHexAddress && segment == app.lastHexSegment) return update;
  update.changed = true;
  // Stored before the position is checked, so an address beyond the code reports a change once and
  // not again when the same line is asked for next.
  app.lastHexAddress = value;
  app.lastHexSegment = segment;

  uint64_t position;
  uint32_t count;
  if (!CodeBytesAt(app, segment, value, &position, &count)) return update;
  uint8_t bytes[kCodeHexBytes + kHexRowBytes];
  const uint32_t got = ReadInputFilled(app, position, bytes, count);
  for (uint32_t at = 0; at < got; at += kHexRowBytes) {
    char address[24];
    if (sixteen) {
      std::snprintf(address, sizeof address, ":%04lu.%04X    ", static_cast<unsigned long>(segment), value + at);
    } else {
      std::snprintf(address, sizeof address, ":%08X    ", value + at);
    }
    update.rows.push_back(HexRow(address, bytes + at, got - at, "  "));
  }
  return update;
}

namespace {

// The data segment an NE file's display shows (its number from 1), or 0
// when there is none to show.
uint32_t ShownDataSegment(const kesdrunState& app) {
  // Two bounded lookups: datahSegment picks an entry of neDataSegments, and that entry is itself a
  // segment number from 1 that must lie within the section table.
  const int32_t count = std::min<int32_t>(app.datahSegmentCount, kMaxSections);
  if (app.datahSegment < 1 || app.datahSegment > count) return 0;
  const uint32_t segment = app.neDataSegments[app.datahSegment];
  return segment >= 1 && segment <= std::min<uint32_t>(app.segmentCount, kMaxSections) ? segment : 0;
}

}  // namespace

DataHexPage DataHexForPage(kesdrunState& app) {
  DataHexPage page;
  uint32_t size = app.dataSize;
  uint64_t base = app.dataFileOffset;
  const uint32_t segment = app.isNeFile ? ShownDataSegment(app) : 0;
  if (app.isNeFile) {
    // A file without data segments has nothing to show.
    if (segment == 0) return page;
    size = app.sectionTable[segment - 1].rawSize;
    base = app.sectionTable[segment - 1].rawOffset;
    page.previousSegment = app.datahSegment != 1;
    page.nextSegment = app.datahSegment != app.datahSegmentCount;
  }
  // The + 1 counts the page that holds the rest: 20000 bytes give 3 pages, the last with 3616
  // bytes; 16384 bytes also give 3, the last one empty.
  app.datahPageCount = static_cast<int32_t>(size / kDataHexPageBytes + 1);
  app.datahPage = std::clamp(app.datahPage, 1, app.datahPageCount);
  page.previousPage = app.datahPage != 1;
  page.nextPage = app.datahPage != app.datahPageCount;

  const uint32_t pageOffset = static_cast<uint32_t>(app.datahPage - 1) * kDataHexPageBytes;
  const uint32_t count = app.datahPage == app.datahPageCount ? size % kDataHexPageBytes : kDataHexPageBytes;
  uint8_t bytes[kDataHexPageBytes];
  const uint32_t got = ReadInputFilled(app, base + pageOffset, bytes, count);
  // A page without bytes shows one row of zeros.
  const uint32_t shown = got == 0 ? kHexRowBytes : got;
  if (got == 0) std::fill(bytes, bytes + kHexRowBytes, 0);
  // Rounded up so that a part row counts: 10 bytes make 2 rows.
  const uint32_t rows = std::min((shown + kHexRowBytes - 1) / kHexRowBytes, kDataHexMaxRows);
  for (uint32_t r = 0; r < rows; ++r) {
    // Counted from the start of the object or segment, not of the page: page 2 begins at 2000h.
    const uint32_t offset = pageOffset + r * kHexRowBytes;
    char address[24];
    if (segment) {
      std::snprintf(address, sizeof address, ":%04d.%04X ", static_cast<int>(segment), offset);
    } else {
      std::snprintf(address, sizeof address, ":%08X ", app.imageBase + app.dataRva + offset);
    }
    page.rows.push_back(HexRow(address, bytes + r * kHexRowBytes, shown - r * kHexRowBytes, " "));
  }
  char caption[96];
  if (segment) {
    std::snprintf(caption, sizeof caption, "Data Seg %d Size = %lu Bytes,  Page %d of %d", static_cast<int>(segment),
                  static_cast<unsigned long>(size), app.datahPage, app.datahPageCount);
  } else {
    std::snprintf(caption, sizeof caption, "Data Object Size = %lu Bytes,  Page %d of %d",
                  static_cast<unsigned long>(size), app.datahPage, app.datahPageCount);
  }
  page.caption = caption;
  return page;
}

bool StepDataPage(kesdrunState& app, int delta) {
  const int32_t wanted = app.datahPage + delta;
  // std::clamp needs its bounds in order, so the upper one is at least 1 even while the page count
  // is 0. On page 3 of 3, a step of +1 wants 4, gets 3 and returns false.
  app.datahPage = std::clamp(wanted, 1, std::max(1, app.datahPageCount));
  return app.datahPage == wanted;
}

bool StepDataSegment(kesdrunState& app, int delta) {
  // Without this check a segment count of 0 would give the clamp below reversed bounds.
  if (!app.isNeFile || app.datahSegmentCount < 1) return false;
  const int32_t wanted = app.datahSegment + delta;
  app.datahSegment = std::clamp(wanted, 1, app.datahSegmentCount);
  return app.datahSegment == wanted;
}
