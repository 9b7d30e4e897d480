#include "print_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "listing_store.h"

namespace {

// The page text is read in blocks of at most this many bytes.
constexpr uint32_t kPrintBlock = 65535;

// Lines of a printed page; pages shorter than the frame and one line are
// taken as that long.
uint32_t PageLines(const kesdrunState& app) {
  return std::max(app.linesPerPrintPage, kPrintPageFrameLines + 1);
}

// The work file's bytes from `offset` on, read a block at a time into the
// page buffer: the block is read again from a line that does not lie in it
// whole.
class BlockReader {
 public:
  BlockReader(kesdrunState& app, uint32_t capacity) : app_(app), capacity_(capacity) {}
  // The line's bytes that could be read (*length of them, at most `want`).
  const char* Line(uint32_t offset, uint32_t want, uint32_t* length) {
    if (!read_ || offset < start_ || offset + uint64_t(want) > start_ + uint64_t(got_)) {
      start_ = offset;
      got_ = ReadListingBytes(app_, offset, app_.codeBuffer, capacity_);
      read_ = true;
    }
    const uint32_t at = offset - start_;
    *length = at < got_ ? std::min(want, got_ - at) : 0;
    return reinterpret_cast<const char*>(app_.codeBuffer) + at;
  }

 private:
  kesdrunState& app_;
  uint32_t capacity_;
  bool read_ = false;
  uint32_t start_ = 0;
  uint32_t got_ = 0;
};

void Write(PageSink& sink, int32_t x, uint32_t row, const char* text) {
  sink.Text(x, row, text, static_cast<uint32_t>(std::strlen(text)));
}

}  // namespace

uint32_t ListingLinesPerPage(uint32_t linesPerPrintPage) {
  return linesPerPrintPage > kPrintPageFrameLines ? linesPerPrintPage - kPrintPageFrameLines : 1;
}

uint32_t PrintedPageCount(uint32_t lines, uint32_t linesPerPrintPage) {
  const uint32_t per = ListingLinesPerPage(linesPerPrintPage);
  return lines / per + (lines % per ? 1 : 0);
}

bool SelectionWithin(uint32_t start, uint32_t end, uint32_t lineCount, PrintSelection* selection) {
  if (start == kNoSelection || start >= lineCount) return false;
  selection->first = start;
  selection->last = std::min(std::max(end, start), lineCount - 1);
  return true;
}

bool SelectedPrintLines(const kesdrunState& app, PrintSelection* selection) {
  return SelectionWithin(app.selectionStart, app.selectionEnd, app.lineCount, selection);
}

bool PreparePrintedPage(kesdrunState& app, uint32_t page) {
  if (page == 0) return false;
  const uint32_t lines = PageLines(app);
  const uint64_t first = uint64_t(page - 1) * ListingLinesPerPage(lines);
  app.printPageLines = lines;
  if (app.printSelectionMode) {
    PrintSelection selection;
    if (!SelectedPrintLines(app, &selection) || first >= selection.Count()) return false;
    app.printPageFirstLine = selection.first + static_cast<uint32_t>(first);
    const uint64_t left = selection.Count() - first + kPrintPageFrameLines;
    app.printPageLines = static_cast<uint32_t>(std::min<uint64_t>(left, lines));
    app.printSelectionPage = page;
    return true;
  }
  if (first >= app.lineCount) return false;
  app.printPageFirstLine = static_cast<uint32_t>(first);
  return true;
}

int PrintListingPage(kesdrunState& app, HostFile* file, PageSink& sink, uint32_t page) {
  if (!file) return 0;
  if (!app.codeBuffer) {
    app.codeBuffer = static_cast<uint8_t*>(app.host->Allocate(kPrintBlock));
    if (!app.codeBuffer) return 0;
    app.codeBufferSize = kPrintBlock;
  }
  char text[kPathMax + 96];
  PrintSelection selection;
  const bool selectionJob = app.printSelectionMode && SelectedPrintLines(app, &selection);
  if (selectionJob) {
    std::snprintf(text, sizeof text, "Ondavi Tarvost PrintOut of File: %s, Lines %lu to %lu",
                  app.displayFileName, static_cast<unsigned long>(selection.first),
                  static_cast<unsigned long>(selection.last));
  } else {
    std::snprintf(text, sizeof text, "Ondavi Tarvost Disassembler Listing of File: %s",
                  app.displayFileName);
  }
  Write(sink, kPrintTitleX, 0, text);

  // The page's lines from row 2 on, up to its budget and the listing's end.
  const uint32_t budget = app.printPageLines > kPrintPageFrameLines
                              ? app.printPageLines - kPrintPageFrameLines : 0;
  const uint64_t end = std::min<uint64_t>(uint64_t(app.printPageFirstLine) + budget, app.lineCount);
  BlockReader reader(app, std::min(kPrintBlock, app.codeBufferSize));
  uint32_t row = 2;
  for (uint64_t line = app.printPageFirstLine; line < end; ++line, ++row) {
    uint32_t length = 0;
    const char* bytes = reader.Line(app.lineEntries[line] & kLineOffsetMask,
                                    app.lineLengths[line], &length);
    sink.Text(kPrintTextX, row, bytes, length);
  }

  const uint32_t lines = PageLines(app);
  const uint32_t pages = PrintedPageCount(selectionJob ? selection.Count() : app.lineCount, lines);
  std::snprintf(text, sizeof text, "                              Page %lu of %lu",
                static_cast<unsigned long>(page), static_cast<unsigned long>(pages));
  Write(sink, kPrintTextX, lines - 1, text);
  return 1;
}
