// Printed pages of the listing. A printed page of L lines (L is
// linesPerPrintPage) holds L - 4 listing lines: row 0 is the title (at
// x 40), row 1 is blank, rows 2 to L - 3 hold listing lines (at x 45), and
// the footer "Page n of m" stands on row L - 1 (at x 45), a blank row
// above it. A job prints the whole listing, a range of its pages, or the
// lines selected in the listing's margin, whose pages count from 1.
//
// The window side prints page p by PreparePrintedPage(app, p), which sets
// the page's first line and line budget, and then PrintListingPage, which
// hands each text of the page to a PageSink (row r stands at y = r x the
// printer's line height).
#pragma once

#include <cstdint>

#include "app_state.h"

constexpr int32_t kPrintTitleX = 40;
constexpr int32_t kPrintTextX = 45;
// Lines of a printed page besides the listing lines: title, blank, blank
// and footer.
constexpr uint32_t kPrintPageFrameLines = 4;

// Listing lines on a printed page of `linesPerPrintPage` lines; at least 1.
uint32_t ListingLinesPerPage(uint32_t linesPerPrintPage);
// Printed pages for `lines` listing lines.
uint32_t PrintedPageCount(uint32_t lines, uint32_t linesPerPrintPage);

// The lines selected for printing, within the listing.
struct PrintSelection {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t Count() const { return last - first + 1; }
};
// The selection from `start` to `end` cut to a listing of `lineCount`
// lines; false when there is none (start is kNoSelection or lies past the
// listing).
bool SelectionWithin(uint32_t start, uint32_t end, uint32_t lineCount, PrintSelection* selection);
// The same for the selection marked in the listing's margin.
bool SelectedPrintLines(const kesdrunState& app, PrintSelection* selection);

// Page `page` of the job (printSelectionMode tells which job): sets
// printPageFirstLine, printPageLines and, in a selection job,
// printSelectionPage. False when the job has no such page.
bool PreparePrintedPage(kesdrunState& app, uint32_t page);

// Where the texts of a printed page go.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // `length` characters of `text` at x on row `row`.
  virtual void Text(int32_t x, uint32_t row, const char* text, uint32_t length) = 0;
};

// Writes the page that PreparePrintedPage set up, numbered `page` in its
// footer: the title, the listing lines (read from `file`, the work file,
// never past the listing's last line) and the footer. Returns 1, or 0
// (writing nothing) without a work file.
int PrintListingPage(kesdrunState& app, HostFile* file, PageSink& sink, uint32_t page);
