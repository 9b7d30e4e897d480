// Text search over the listing. SearchListing scans the listing's lines
// from a start line, up or down, for a text and marks the first line that
// holds it; DoFindNext is one Find Next (the find dialog's button, F3 or
// the tool bar) that puts the hit on the highlight bar or reports the
// miss. The reference searches (reference_search.h) use the same scan,
// restricted to one kind of note line.
//
// The window side supplies what the user sees through SearchUi: the cancel
// control that a scan polls, the cursor, the repaint and the boxes.
#pragma once

#include <cstdint>

#include "app_state.h"

// What a search looks for: plain text (None) or the notes of one
// reference list.
enum class ReferenceKind { None, Import, Export, Data, Menu, Dialog };

// The LineEntry flag of the lines a search of `kind` looks at; 0 (every
// line) for a text search.
uint32_t ReferenceLineFlag(ReferenceKind kind);

// Find-dialog flags read here (the platform's values).
constexpr uint32_t kFindDown = 0x1;
constexpr uint32_t kFindMatchCase = 0x4;

// A scan looks at its cancel control once this many lines have passed
// since the last look (so every 301st line).
constexpr uint32_t kCancelPollLines = 300;

class SearchUi {
 public:
  virtual ~SearchUi() = default;

  // The cancel control of one scan of `kind`: chosen or made before the
  // scan, polled while it runs, removed after it. BeginScan returns true
  // when the control is a search button (a list's "Cancel Search" or the
  // temporary "Cancel Find Next"); CancelPressed takes one pending message
  // of the control and returns true when it was a left-button press.
  virtual bool BeginScan(ReferenceKind kind) = 0;
  virtual bool CancelPressed() = 0;
  virtual void EndScan() = 0;

  // The wait cursor while a search runs, the arrow after it.
  virtual void SetBusy(bool busy) = 0;
  // Repaints the listing, erasing first.
  virtual void Repaint() = 0;
  // The scroller's vertical position.
  virtual int32_t ScrollerPosition() = 0;

  // The find dialog: whether it is open, and its caption.
  virtual bool FindDialogOpen() = 0;
  virtual void SetFindCaption(const char* text) = 0;
  // A Find Next outcome shown while the find dialog is closed: a box
  // captioned "Find Next Message" owned by the listing window.
  virtual void ShowFindMessage(const char* text) = 0;
  // A failed reference search: a box owned by the list of `owner`, or by
  // the frame when owner is None; no caption when caption is null.
  virtual void ShowReferenceMessage(ReferenceKind owner, const char* text,
                                    const char* caption) = 0;
  // The view has moved to a hit on `line`: the search's windows (the find
  // dialog, the reference lists) that cover that line step aside.
  virtual void KeepClearOfHit(uint32_t line) = 0;
};

// A rectangle on the screen in pixels, right and bottom excluded.
struct ScreenBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Where a window at `window` goes so that it leaves a hit's line (`line`)
// in view, as editors move their find dialog: where it is when it does not
// cover the line; otherwise up or down only, just above the line when it
// fits on the screen there, else just below it, else against the edge of
// the side with more room. Returns the window's top.
int32_t TopClearOfLine(const ScreenBox& window, const ScreenBox& line, const ScreenBox& screen);

// Scans the lines from `start` to the last (down) or to line 0 (up) for
// `text` (folding A-Z to a-z unless matchCase), looking only at lines that
// carry the flag of `filter` and are at least as long as the text. The
// first line that holds it gets the found bit and the matched columns as
// its marker. Returns that line + 1, or 0 when no line holds the text or
// the user cancelled (searchCancelled is then set, and
// buttonSearchCancelled too when a search button did it). A start past
// the listing's last line begins an upward scan at the last line and
// leaves a downward one nothing to scan.
uint32_t SearchListing(kesdrunState& app, const char* text, uint32_t start, bool down,
                       bool matchCase, ReferenceKind filter, SearchUi& ui);

// One Find Next with the dialog's text and flags (findFlags takes them):
// the scan starts next to the bar line, in the dialog's direction; a hit
// is put on the bar (near the start of the listing the bar moves up to
// it), a miss is reported with three beeps.
void DoFindNext(kesdrunState& app, const char* findText, uint32_t flags, SearchUi& ui);
