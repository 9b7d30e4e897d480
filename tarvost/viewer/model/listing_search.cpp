/*
 * Searches the listing's lines for a text and brings a hit into view. DoFindNext sets the
 * direction and start line from the bar line, runs SearchListing and reports the outcome through
 * the SearchUi. SearchListing filters lines by their entry flags, reads the remaining texts
 * through LineBlocks and marks the first match in the line tables. Its result is the line number
 * plus 1, so 0 can mean no hit; searchCancelled tells a cancelled scan from a failed one.
 */
#include "listing_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "listing_store.h"
#include "navigation.h"
#include "view_model.h"

namespace {

// Folds the letters A to Z only; other bytes, accented letters included, compare as they are.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lines are read from the work file in blocks: a scan meets the lines one
// after another, and their texts lie one after another in the file.
class LineBlocks {
 public:
  explicit LineBlocks(kesdrunState& app) : app_(app), block_(kBlockSize) {}

  // The text of line i (lineLengths[i] characters, not terminated), or
  // nullptr when it cannot be read. A scan going up reads the block that
  // ends with the line.
  const char* Line(uint32_t i, bool down) {
    const uint64_t offset = app_.lineEntries[i] & kLineOffsetMask;
    const uint64_t end = offset + app_.lineLengths[i];
    // A new block is read only when the line is not wholly inside the current one, and it
    // overwrites the text that earlier returned pointers refer to. Going up, a line ending at
    // 100000 loads from 34464, so the lines before it are already in the block.
    if (offset < start_ || end > start_ + length_) {
      if (down) {
        start_ = offset;
      } else {
        start_ = end > kBlockSize ? end - kBlockSize : 0;
      }
      length_ = ReadListingBytes(app_, static_cast<uint32_t>(start_), block_.data(), kBlockSize);
      // After a short read the line may still be incomplete; the search then passes over it.
      if (offset < start_ || end > start_ + length_) return nullptr;
    }
    return block_.data() + (offset - start_);
  }

 private:
  static constexpr uint32_t kBlockSize = 64 * 1024;
  kesdrunState& app_;
  std::vector<char> block_;
  uint64_t start_ = 0;
  uint64_t length_ = 0;
};

// The column at which `text` (n characters, already folded unless
// matchCase) starts in the line, or -1.
int FindInLine(const char* line, uint32_t length, const std::string& text, bool matchCase) {
  const char* end = line + length;
  const char* at =
      matchCase ? std::search(line, end, text.begin(), text.end())
                : std::search(line, end, text.begin(), text.end(),
                              [](char a, char b) { return Fold(a) == b; });
  return at == end ? -1 : static_cast<int>(at - line);
}

void MarkHit(kesdrunState& app, uint32_t line, uint32_t column, uint32_t length) {
  // Both columns fit in a byte because lines hold at most 255 characters. A hit at column 34 of
  // length 4 ends at 37 and is stored as 2522h.
  const uint32_t last = column + length - 1;
  app.lineMarkers[line] = static_cast<uint16_t>((last << 8) | column);
  app.lineEntries[line] |= kLineFound;
}

}  // namespace

uint32_t ReferenceLineFlag(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::Import: return kLineImport;
    case ReferenceKind::Export: return kLineExport;
    // These three share one flag, so a search filtered for one of them also stops at lines of the
    // others. None gives 0, which lets every line through.
    case ReferenceKind::Data:
    case ReferenceKind::Menu:
    case ReferenceKind::Dialog: return kLineReference;
    case ReferenceKind::None: break;
  }
  return 0;
}

uint32_t SearchListing(kesdrunState& app, const char* text, uint32_t start, bool down,
                       bool matchCase, ReferenceKind filter, SearchUi& ui) {
  std::string wanted(text ? text : "");
  if (!matchCase) std::transform(wanted.begin(), wanted.end(), wanted.begin(), Fold);
  const uint32_t n = static_cast<uint32_t>(wanted.size());
  app.searchCancelled = 0;
  app.buttonSearchCancelled = 0;
  const uint32_t lines = app.lineEntries && app.workFile ? std::min(app.lineCount, app.maxLines) : 0;
  // Lines hold at most 255 characters, so a longer text is in none.
  if (n == 0 || n > kMaxLineLength || lines == 0 || (down && start >= lines)) return 0;
  if (start >= lines) start = lines - 1;

  // Comes after the early returns, so each BeginScan is paired with an EndScan.
  const bool searchButton = ui.BeginScan(filter);
  const uint32_t flag = ReferenceLineFlag(filter);
  LineBlocks blocks(app);
  uint32_t sincePoll = 0;
  uint32_t hit = 0;
  // Unsigned line numbers: the upward scan stops after line 0 rather than
  // counting below it.
  for (uint32_t i = start;; i = down ? i + 1 : i - 1) {
    if (++sincePoll > kCancelPollLines) {
      sincePoll = 0;
      if (ui.CancelPressed()) {
        app.host->Beep();
        app.searchCancelled = 1;
        if (searchButton) app.buttonSearchCancelled = 1;
        ui.EndScan();
        return 0;
      }
    }
    const uint32_t length = app.lineLengths[i];
    // The cheap tests come first, so lines of the wrong kind or too short cost no file read.
    if ((app.lineEntries[i] & flag) == flag && length >= n) {
      if (const char* line = blocks.Line(i, down)) {
        const int column = FindInLine(line, length, wanted, matchCase);
        if (column >= 0) {
          MarkHit(app, i, static_cast<uint32_t>(column), n);
          hit = i + 1;
          break;
        }
      }
    }
    if (down ? i + 1 >= lines : i == 0) break;
  }
  ui.EndScan();
  return hit;
}

int32_t TopClearOfLine(const ScreenBox& window, const ScreenBox& line, const ScreenBox& screen) {
  // The edges are exclusive: boxes that merely touch do not overlap, and the window stays put.
  const bool covers = window.left < line.right && line.left < window.right && window.top < line.bottom &&
                      line.top < window.bottom;
  if (!covers) return window.top;
  const int32_t height = window.bottom - window.top;
  const int32_t above = line.top - screen.top;
  const int32_t below = screen.bottom - line.bottom;
  // Above the line is preferred. On a screen from 0 to 600 with the line at 300 to 316, a window
  // 200 high moves to 100; one 400 high fits on neither side and goes to 0, the roomier end, still
  // covering the line.
  if (height <= above) return line.top - height;
  if (height <= below) return line.bottom;
  return above >= below ? screen.top : screen.bottom - height;
}

void DoFindNext(kesdrunState& app, const char* findText, uint32_t flags, SearchUi& ui) {
  ui.SetBusy(true);
  app.host->SetStatusText("Text Search in Progress -- Please Wait.");
  app.findActive = findText && findText[0] ? 1 : 0;
  app.searchLine = app.topLine + app.barRow;
  app.searchCaseSensitive = (flags & kFindMatchCase) ? 1 : 0;
  app.searchCancelled = 0;
  app.findFlags = flags;
  if (flags & kFindDown) {
    app.searchDown = 1;
    // Starts beyond the bar line so that repeating the search does not find the same line again;
    // at the last line there is nowhere to go and that line is searched once more.
    if (app.searchLine + 1 < app.lineCount) ++app.searchLine;
  } else {
    app.searchDown = 0;
    if (app.searchLine > 0) --app.searchLine;
  }

  const uint32_t h = SearchListing(app, findText, app.searchLine, app.searchDown != 0,
                                   app.searchCaseSensitive != 0, ReferenceKind::None, ui);
  app.lastSearchHit = h;
  if (h) {
    ShowHit(app, h);
    if (h - 1 < app.barRowSetting) app.barRowSetting = h - 1;
    ui.KeepClearOfHit(h - 1);
    if (ui.FindDialogOpen()) {
      char caption[48];
      std::snprintf(caption, sizeof caption, "Text Found on Line: %lu",
                    static_cast<unsigned long>(h - 1));
      ui.SetFindCaption(caption);
    }
    ui.SetBusy(false);
    ui.Repaint();
    return;
  }

  ui.SetBusy(false);
  ui.Repaint();
  // With no hit, the search line is taken from the scroller instead of staying where the scan
  // began.
  app.searchLine = LineOfScrollerPosition(app, ui.ScrollerPosition());
  for (int beep = 0; beep < 3; ++beep) app.host->Beep();
  char text[128];
  if (app.searchCancelled) {
    std::snprintf(text, sizeof text, " Search Cancelled by User");
    // Cleared once the message is chosen, so the cancel does not outlast this search.
    app.searchCancelled = 0;
  } else {
    std::snprintf(text, sizeof text, " Text {%s} Not Found", findText ? findText : "");
  }
  if (ui.FindDialogOpen()) {
    ui.SetFindCaption(text);
  } else {
    ui.ShowFindMessage(text);
  }
}
