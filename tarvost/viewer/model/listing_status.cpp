/*
 * Composes one status line for the listing from the scroll position, the bar row and the text of
 * the bar line. FormatListingStatus asks CodeFileOffsetOfLine for the code part and PagesOnScreen
 * for the page part, then joins them with the file name. The app state is only read.
 */
#include "listing_status.h"

#include <cstdio>
#include <cstring>

#include "ne_reader.h"
#include "print_layout.h"

ListingPagesShown PagesOnScreen(const kesdrunState& app) {
  ListingPagesShown p;
  const int64_t perPrinted = app.linesPerPrintPage;
  const int64_t per = ListingLinesPerPage(app.linesPerPrintPage);
  const int64_t top = app.topLine;
  p.first = PrintedPageCount(app.topLine + 1, app.linesPerPrintPage);
  p.count = PrintedPageCount(app.lineCount, app.linesPerPrintPage);
  // Signed arithmetic lets the limit go negative when the screen has more rows than a page; two
  // pages are then reported for every top line.
  p.twoPages = !(top % per < perPrinted - static_cast<int64_t>(app.rowsOnScreen) - 2);
  p.second = p.twoPages ? p.first + 1 : p.first;
  return p;
}

bool CodeFileOffsetOfLine(const kesdrunState& app, const char* line, char* address, size_t addressSize,
                          uint32_t* fileOffset) {
  if (!line || line[0] != ':') return false;
  const bool sixteen = app.isNeFile || app.rawBinary16;
  const size_t len = sixteen ? 9 : 8;
  char text[10] = {};
  std::strncpy(text, line + 1, len);
  std::snprintf(address, addressSize, "%s", text);
  if (sixteen) {
    // "SSSS.OOOO": decimal segment number, hexadecimal offset.
    uint32_t segment = 0;
    for (int i = 0; i < 4 && text[i] >= '0' && text[i] <= '9'; ++i) {
      segment = segment * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    uint32_t offset = std::strlen(text) > 5 ? HexTextToNumber(text + 5) : 0;
    // A segment the table does not hold counts from the file's start.
    uint64_t at = offset;
    // Segment numbers count from 1, the table from 0.
    if (segment >= 1 && segment <= app.neSegmentCount) at += NeSegmentFileOffset(app, segment - 1);
    if (app.rawBinary16) at += app.codeFileOffset;
    if (app.dosStyleFile) at -= 256;
    *fileOffset = static_cast<uint32_t>(at);
  } else {
    // With image base 400000h, code RVA 1000h and code file offset 400h, address 00401010 gives
    // 10h here and file offset 410h.
    uint32_t at = HexTextToNumber(text) - app.imageBase - app.codeRva;
    if (at >= app.codeLength) at -= app.secondObjectDelta;
    *fileOffset = at + app.codeFileOffset;
  }
  return true;
}

void FormatListingStatus(const kesdrunState& app, const char* barLine, char* out, size_t size) {
  // Stays empty when the bar line has no code address.
  char middle[64] = "";
  char address[16];
  uint32_t fileOffset = 0;
  if (CodeFileOffsetOfLine(app, barLine, address, sizeof address, &fileOffset)) {
    std::snprintf(middle, sizeof middle, "Code Data @: %s @Offset %08Xh in", address, fileOffset);
  }
  ListingPagesShown pages = PagesOnScreen(app);
  unsigned long line = static_cast<unsigned long>(app.topLine) + app.barRow;
  if (pages.twoPages) {
    std::snprintf(out, size, "Line:%lu Pg %lu and %lu of %lu %s File:%s", line,
                  static_cast<unsigned long>(pages.first), static_cast<unsigned long>(pages.second),
                  static_cast<unsigned long>(pages.count), middle, app.displayFileName);
  } else {
    std::snprintf(out, size, "Line:%lu Pg %lu of %lu %s File:%s", line,
                  static_cast<unsigned long>(pages.first), static_cast<unsigned long>(pages.count),
                  middle, app.displayFileName);
  }
}
