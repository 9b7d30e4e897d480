// The status text of the listing view: position, page(s), the file offset
// of the code on the bar line, and the file name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_state.h"
#include "open_file.h"  // HexTextToNumber

struct ListingPagesShown {
  uint32_t first = 0;   // page of the top line
  uint32_t second = 0;  // the next page when the screen crosses into it, else first
  uint32_t count = 0;   // pages of the listing
  bool twoPages = false;
};

// Printed pages hold linesPerPrintPage - 4 lines; which of them the screen
// shows.
ListingPagesShown PagesOnScreen(const kesdrunState& app);

// The file offset of the code on a listing line that begins with ':'
// (the address column); false for other lines. 16-bit addresses count from
// their segment's place in the file (neSegmentTable, neAlignShift), and
// for raw 16-bit code from the start the user gave.
bool CodeFileOffsetOfLine(const kesdrunState& app, const char* line, char* address, size_t addressSize,
                          uint32_t* fileOffset);

// "Line:%lu Pg %lu of %lu %s File:%s" (or "Pg %lu and %lu of %lu" when the
// screen shows two pages) for the bar line `barLine`.
void FormatListingStatus(const kesdrunState& app, const char* barLine, char* out, size_t size);
