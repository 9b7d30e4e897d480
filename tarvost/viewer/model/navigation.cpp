#include "navigation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "listing_store.h"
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

  // Binary search over the address lines; other lines are stepped over.
  // Past the last address line there are only blank lines, which count as
  // lying above every address, so the search turns back there (and always
  // ends, also in a listing that stopped at its line limit).
  int64_t step = (int64_t(app.lineCount) - first) / 2;
  int64_t position = first + step;
  while (step > 2) {
    position = std::min(position, last);
    int order;
    if (ReadAddressText(app, static_cast<uint32_t>(position), kPeAddressTextLength, text)) {
      order = std::memcmp(text, target, kPeAddressTextLength);
      if (order == 0) break;
    } else if (position < last) {
      ++position;
      continue;
    } else {
      order = 1;
    }
    step /= 2;
    position = std::max(first, order > 0 ? position - step : position + step);
  }

  // The line itself, near where the search ended.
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

uint32_t LocateCodeAddress(kesdrunState& app, const char* target) {
  char text[kPeAddressTextLength + 1] = {};
  std::strncpy(text, target, kPeAddressTextLength);
  uint32_t hit = FindPeAddressLine(app, text);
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
