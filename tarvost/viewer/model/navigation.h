// Navigation over the listing text: the line of a code address (a binary
// search over the 32-bit address lines, an interpolated walk over the
// 16-bit segment-and-offset lines), the clamps of Goto Code Location and
// Goto Page, and where the view goes for a line that was found. The address
// column is the interface with the listing passes: ":%08X" (9 characters)
// in 32-bit listings, ":%04lu.%04X" (10 characters) in 16-bit ones.
//
// Line searches return the line number + 1, and 0 for "not found".
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_state.h"

constexpr size_t kPeAddressTextLength = 9;
constexpr size_t kNeAddressTextLength = 10;
// The marks a found address line gets: columns 0 to 9 (32-bit), 0 to 10
// (16-bit).
constexpr uint16_t kPeAddressMarker = 0x0900;
constexpr uint16_t kNeAddressMarker = 0x0A00;

// NE files and raw 16-bit code have 16-bit listings.
bool SixteenBitListing(const kesdrunState& app);

// The line whose first 9 characters are `target`, searched from
// codeStartLine on. The line found is marked.
uint32_t FindPeAddressLine(kesdrunState& app, const char* target);

// The line whose first 10 characters are `target`, walked to from
// neGotoEstimate. In goto mode, or when the walk runs past the last line,
// an absent address gives the address line the walk stopped next to (and
// neGotoSegment and neGotoOffset take its address); an address below every
// line gives the first address line in goto mode. The line found is
// marked.
uint32_t FindNeAddressLine(kesdrunState& app, const char* target);

// A code segment of a 16-bit listing (numbered from 1): true when the
// number names a segment of the table (and not a data segment).
bool IsCodeSegment(const kesdrunState& app, uint32_t segment);
// Its length in bytes: the NE reader's rule for NE segments (a length
// field of 0 is 65,536 bytes); a raw file's pseudo-segments all lie in the
// file, the first one at its start.
uint32_t CodeSegmentLength(const kesdrunState& app, uint32_t segment);
// The segment number and offset of a 16-bit address text (":SSSS.OOOO").
void SplitNeAddress(const char* text, uint32_t* segment, uint32_t* offset);

// The search of a code address: the line of `target` (":" and the address
// as the listing writes it). In goto mode (gotoMode) a 32-bit address
// without a line of its own falls back, one address at a time, to the next
// lower one that has a line (gotoAddress follows), never below the code's
// start. 0 when not found.
uint32_t LocateCodeAddress(kesdrunState& app, const char* target);

// The top line that shows a line found (hit = line + 1) on the highlight
// bar. In the last screen of the listing the bar cannot always reach it:
// the line then stands low on the screen, but always on it.
uint32_t TopLineForHit(const kesdrunState& app, uint32_t hit);
// A goto's end: the hit becomes the last hit and the start of the next
// search, and the view moves to it.
void ShowHit(kesdrunState& app, uint32_t hit);

// The top line that puts `line` on the bar (0 when the bar lies lower).
uint32_t TopLineForBarLine(const kesdrunState& app, uint32_t line);

// Goto Page: the first line of the page typed (a decimal number; 0 or no
// number is page 1, a page beyond the last is the last).
uint32_t TopLineOfPage(const kesdrunState& app, const char* pageText);

// Goto Code Location's clamps of a 32-bit address: into the code, and an
// address between two code objects to the last item before the gap.
uint32_t ClampGotoAddress(const kesdrunState& app, uint32_t address);

// Goto Code Location in a 16-bit listing: the offset (hexadecimal) and
// segment (decimal) texts typed become neGotoOffset and neGotoSegment; a
// segment above the last is the last, an offset outside the segment is
// clamped into it, both texts are written again, and `target` (11
// characters) is the address to go to. The checks in order:
enum class NeGotoCheck {
  Ok,
  BadOffset,      // "Code Offset Entry %s Is An Invalid Hex Number"
  NoSegment,      // "Code Segment Entry %s Is Not a Valid Code Segment Number"
  DataSegment,    // "Code Segment Entry %s Is An Invalid Code Segment Number"
};
NeGotoCheck CheckNeGoto(kesdrunState& app, char* offsetText, size_t offsetSize, char* segmentText,
                        size_t segmentSize, char* target, size_t targetSize);
