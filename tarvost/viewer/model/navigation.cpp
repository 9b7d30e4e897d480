#include "navigation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "listing_store.h"
#include "ne_reader.h"
#include "open_file.h"  // HexTextToNumber
#include "view_model.h"

namespace {

// The first n characters of `line` into out (zero-terminated) when the line
// is an address line: at least n characters long and beginning with ':'.
bool ReadAddressText(kesdrunState& app, uint32_t line, size_t n, char* out) {
  if (app.lineLengths[line] < n) return false;
  const auto len = static_cast<uint32_t>(n);
  if (ReadListingBytes(app, app.lineEntries[line] & kLineOffsetMask, out, len) != len) return false;
  out[n] = '\0';
  return out[0] == ':';
}

void MarkFound(kesdrunState& app, uint32_t line, uint16_t marker) {
  app.lineMarkers[line] = marker;
  app.lineEntries[line] |= kLineFound;
}

}  // namespace

bool SixteenBitListing(const kesdrunState& app) { return app.isNeFile || app.rawBinary16; }

uint32_t FindPeAddressLine(kesdrunState& app, const char* target) {
  if (!app.lineEntries || app.lineCount <= app.codeStartLine) return 0;
  const int64_t first = app.codeStartLine;
  const int64_t last = int64_t(app.lineCount) - 1;
  char text[kPeAddressTextLength + 1];

  // Binary search over the address lines of [low, high): a probe that
  // meets other lines (notes, blanks, the filler of a listing that
  // stopped at its line limit) takes the first address line after them
  // within the range, and a range that holds none there ends above the
  // probe. However long a run of other lines, the search neither leaves
  // the line it looks for behind nor runs past the listing's end.
  int64_t low = first, high = last + 1, position = first;
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    int64_t probe = middle;
    while (probe < high && !ReadAddressText(app, static_cast<uint32_t>(probe), kPeAddressTextLength, text)) ++probe;
    if (probe == high) {
      high = middle;
      continue;
    }
    position = probe;
    const int order = std::memcmp(text, target, kPeAddressTextLength);
    if (order == 0) break;
    if (order < 0) {
      low = probe + 1;
    } else {
      high = middle;
    }
  }

  // The line itself, near where the search ended (a listing out of
  // address order may hold it a little way off).
  const int64_t from = std::max(first, position - 300);
  const int64_t to = std::min(last, position + 200);
  for (int64_t line = from; line <= to; ++line) {
    const auto l = static_cast<uint32_t>(line);
    if (ReadAddressText(app, l, kPeAddressTextLength, text) &&
        std::memcmp(text, target, kPeAddressTextLength) == 0) {
      MarkFound(app, l, kPeAddressMarker);
      return l + 1;
    }
  }
  return 0;
}

uint32_t FindNeAddressLine(kesdrunState& app, const char* target) {
  if (!app.lineEntries || app.lineCount == 0) return 0;
  const int64_t last = int64_t(app.lineCount) - 1;
  char text[kNeAddressTextLength + 1];
  bool noLowerSeen = true, noHigherSeen = true;
  int64_t position = std::min<int64_t>(app.neGotoEstimate, last);
  int direction = 1;
  bool walkedOut = false;  // past the last line, or before the first
  while (noLowerSeen || noHigherSeen) {
    position += direction;
    if (position > last) {
      walkedOut = true;
      break;
    }
    if (position < 0) {
      // Below every address line: in goto mode the first one is nearest.
      if (!app.gotoMode) return 0;
      for (uint32_t line = 0; line <= last; ++line) {
        if (ReadAddressText(app, line, kNeAddressTextLength, text)) {
          position = line;
          break;
        }
      }
      walkedOut = true;
      break;
    }
    const auto line = static_cast<uint32_t>(position);
    if (!ReadAddressText(app, line, kNeAddressTextLength, text)) continue;
    const int order = std::memcmp(text, target, kNeAddressTextLength);
    if (order == 0) {
      MarkFound(app, line, kNeAddressMarker);
      return line + 1;
    }
    if (order > 0) {
      direction = -1;
      noHigherSeen = false;
    } else {
      direction = 1;
      noLowerSeen = false;
    }
  }
  // Absent, between two neighbouring address lines.
  if (!walkedOut && !app.gotoMode) return 0;

  // The address line where the walk stopped, or the nearest one before it.
  for (int64_t line = std::min(position, last); line >= 0; --line) {
    const auto l = static_cast<uint32_t>(line);
    if (!ReadAddressText(app, l, kNeAddressTextLength, text)) continue;
    MarkFound(app, l, kNeAddressMarker);
    SplitNeAddress(text, &app.neGotoSegment, &app.neGotoOffset);
    return l + 1;
  }
  return 0;
}

bool IsCodeSegment(const kesdrunState& app, uint32_t segment) {
  const uint32_t count = std::min<uint32_t>(app.segmentCount, kMaxSections);
  return segment >= 1 && segment <= count && !(app.neSegmentTable[segment - 1].flags & kNeSegmentData);
}

uint32_t CodeSegmentLength(const kesdrunState& app, uint32_t segment) {
  const NeSegmentEntry& e = app.neSegmentTable[segment - 1];
  return app.rawBinary16 ? NeLengthBytes(e.length) : NeSegmentByteLength(e);
}

void SplitNeAddress(const char* text, uint32_t* segment, uint32_t* offset) {
  char digits[5] = {};
  std::memcpy(digits, text + 1, 4);
  *segment = static_cast<uint32_t>(std::strtoul(digits, nullptr, 10));
  std::memcpy(digits, text + 6, 4);
  *offset = HexTextToNumber(digits);
}

namespace {

// The address of an address line of the 32-bit listing (not the end line).
bool ListedAddress(kesdrunState& app, uint32_t line, uint32_t* address) {
  char text[kPeAddressTextLength + 1];
  if (!ReadAddressText(app, line, kPeAddressTextLength, text) || std::strcmp(text, ":FFFFFFFF") == 0) return false;
  bool bad = false;
  *address = HexTextToNumber(text + 1, &bad);
  return !bad;
}

// The count down of a goto address goes one address a step. Above the last
// address line (a damaged project's code end can lie far past the listing)
// it starts at that line's address, and below the first one it goes straight
// to the code start: the steps in between can find nothing.
void SkipUnlistedAddresses(kesdrunState& app) {
  if (!app.lineEntries) return;
  uint32_t lowest = 0, highest = 0;
  int64_t line = app.codeStartLine;
  while (line < int64_t(app.lineCount) && !ListedAddress(app, static_cast<uint32_t>(line), &lowest)) ++line;
  if (line >= int64_t(app.lineCount)) return;
  for (line = int64_t(app.lineCount) - 1; !ListedAddress(app, static_cast<uint32_t>(line), &highest); --line) {
  }
  if (app.gotoAddress > highest && highest < UINT32_MAX) {
    app.gotoAddress = highest + 1;
  } else if (app.gotoAddress < lowest && app.gotoAddress > app.codeStartAddress) {
    app.gotoAddress = app.codeStartAddress + 1;
  }
}

uint32_t LocateNeAddress(kesdrunState& app, const char* target) {
  if (std::strlen(target) < kNeAddressTextLength) return 0;
  uint32_t segment, offset;
  SplitNeAddress(target, &segment, &offset);
  // Only a code segment of the table has lines to estimate from.
  if (!IsCodeSegment(app, segment)) return 0;
  const double span = double(CodeSegmentLength(app, segment)) + app.codeRva;
  const double fraction = span > 0 ? offset / span : 0;
  const double start = app.neSegmentStartLine[segment - 1];
  const double end = app.neSegmentEndLine[segment - 1];
  double estimate = start + (end - start) * fraction;
  estimate = std::clamp(estimate, 0.0, double(app.lineCount ? app.lineCount - 1 : 0));
  app.neGotoEstimate = static_cast<uint32_t>(estimate);
  return FindNeAddressLine(app, target);
}

}  // namespace

uint32_t LocateCodeAddress(kesdrunState& app, const char* target) {
  if (SixteenBitListing(app)) return LocateNeAddress(app, target);
  char text[kPeAddressTextLength + 1] = {};
  std::strncpy(text, target, kPeAddressTextLength);
  uint32_t hit = FindPeAddressLine(app, text);
  if (hit == 0 && app.gotoMode) SkipUnlistedAddresses(app);
  // Each step down is a full search, which lands on the item that covers
  // the address asked for; the first code address is the floor.
  while (hit == 0 && app.gotoMode && app.gotoAddress > app.codeStartAddress) {
    --app.gotoAddress;
    std::snprintf(text, sizeof text, ":%08X", app.gotoAddress);
    hit = FindPeAddressLine(app, text);
  }
  return hit;
}

uint32_t TopLineForHit(const kesdrunState& app, uint32_t hit) {
  const int64_t line = int64_t(hit) - 1;
  const int64_t rows = app.rowsOnScreen;
  const int64_t bar = app.barRow;
  int64_t top = line - bar;
  if (line > int64_t(app.lineCount) - rows) {
    // The last screen: the line stands second from the bottom (bar on row
    // 0) or at the bottom (row 1). A bar further down would put it below
    // the window, so it then goes on the bar, or as near as the end of the
    // listing lets it.
    top = hit - rows + 1 - bar;
    const int64_t maxTop = MaxTopLine(app);
    const int64_t shown = std::clamp<int64_t>(top, 0, maxTop);  // as the paint keeps it
    if (line - shown >= rows) top = std::min(line - bar, maxTop);
  }
  return top < 0 ? 0u : static_cast<uint32_t>(top);
}

void ShowHit(kesdrunState& app, uint32_t hit) {
  app.lastSearchHit = hit;
  app.searchLine = hit;
  app.topLine = TopLineForHit(app, hit);
}

uint32_t TopLineForBarLine(const kesdrunState& app, uint32_t line) {
  return line > app.barRow ? line - app.barRow : 0;
}

uint32_t TopLineOfPage(const kesdrunState& app, const char* pageText) {
  int64_t page = std::strtol(pageText, nullptr, 10);
  if (page <= 0) page = 1;
  if (page > int64_t(app.printMaxPage)) page = app.printMaxPage;
  const int64_t top = (int64_t(app.linesPerPrintPage) - 4) * (page - 1);
  return top < 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(top, UINT32_MAX));
}

uint32_t ClampGotoAddress(const kesdrunState& app, uint32_t address) {
  if (address < app.codeStartAddress) address = app.codeStartAddress;
  if (address > app.codeEndAddress) address = app.codeEndAddress;
  if (address > app.codeGapStart && address < app.codeGapEnd) address = app.codeGapStart;
  return address;
}

NeGotoCheck CheckNeGoto(kesdrunState& app, char* offsetText, size_t offsetSize, char* segmentText,
                        size_t segmentSize, char* target, size_t targetSize) {
  app.neGotoOffset = ParseHex(app, offsetText);
  if (app.hexParseError) return NeGotoCheck::BadOffset;
  app.neGotoSegment = static_cast<uint32_t>(std::strtoul(segmentText, nullptr, 10));
  const uint32_t count = std::min<uint32_t>(app.segmentCount, kMaxSections);
  if (app.neGotoSegment == 0 || count == 0) return NeGotoCheck::NoSegment;
  app.neGotoSegment = std::min(app.neGotoSegment, count);
  if (!IsCodeSegment(app, app.neGotoSegment)) return NeGotoCheck::DataSegment;
  // Offsets are 16-bit: a segment of 64 KB ends at FFFFh.
  const uint32_t lowest = app.codeRva;
  const uint32_t highest = std::min<uint32_t>(CodeSegmentLength(app, app.neGotoSegment) + app.codeRva, 0xFFFF);
  app.neGotoOffset = std::clamp(app.neGotoOffset, std::min(lowest, highest), highest);
  std::snprintf(offsetText, offsetSize, "%04X", app.neGotoOffset);
  std::snprintf(segmentText, segmentSize, "%04lu", static_cast<unsigned long>(app.neGotoSegment));
  std::snprintf(target, targetSize, ":%s.%s", segmentText, offsetText);
  return NeGotoCheck::Ok;
}
