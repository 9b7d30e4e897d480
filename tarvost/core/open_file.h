// Opening a file for disassembly: the examined file's handle and names,
// hexadecimal input, and OpenAndAnalyseFile, which allocates the per-file
// buffers, recognises the format (PE, LE, NE or raw), has the readers fill
// the tables, creates the work file, writes the header report and runs the
// listing pass.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app_state.h"

// Per-file buffer sizes (the jump marks take kJumpMarkMemorySize).
constexpr uint32_t kStringRefTextBytes = 1000000;
constexpr uint32_t kStringRefOffsetBytes = 100000;
// The passes add no string past this many.
constexpr uint32_t kMaxStringRefs = 25000;
constexpr uint32_t kHeaderReadBytes = 65535;
// The code buffer holds at least this much, and always kCodeBufferSlack
// zero bytes after the code.
constexpr uint32_t kCodeBufferMinimum = 65535;
// A .COM file taken as 16-bit code is taken up to this size.
constexpr uint32_t kComFileLimit = 65435;
// Text of the raw-file start offset: 8 hexadecimal digits and the end.
constexpr size_t kOffsetTextSize = 9;
// The status text while no listing is shown.
constexpr const char* kIdleStatusText = "Select a File for Disassembly";

// The file's name ends in ".com" (in any case): a raw binary of that name
// is a DOS program, whose code starts at 100h.
bool HasComExtension(const char* path);

// Opens path read-only as an input file and copies it into inputFileName.
// Returns nullptr for an empty path or a file that cannot be opened.
std::unique_ptr<HostFile> OpenInputFile(kesdrunState& app, const char* path);

// The file name of path without its folder.
const char* FileTitle(const char* path);

// Sets displayFileName to the file title of path (no folder) and
// fileExtension to the text after its last "." (empty without one).
void SetExaminedFileNames(kesdrunState& app, const char* path);

// Converts at most the first 8 characters of a hexadecimal text, the last
// being the least significant; an empty text gives 0. A character that is
// not a hex digit counts as 0 and sets *bad (when given).
uint32_t HexTextToNumber(const char* text, bool* bad = nullptr);

// HexTextToNumber that clears hexParseError first and sets it when a
// converted character is not a digit.
uint32_t ParseHex(kesdrunState& app, const char* text);

// Asks the user where a raw binary starts (the Binary File Disassembler
// dialog): offsetText (kOffsetTextSize) holds the text to show and receives
// the user's; *use16 holds the 16-bit box's state and receives the user's.
// Returns false when the user cancelled.
using RawStartPrompt = std::function<bool(char* offsetText, int32_t* use16)>;

struct OpenRequest {
  // 1 only when a project is reopened: the tables are read again, the line
  // writers write nothing (projectFlag is set), no dialog, no pass.
  int reopen = 0;
  // Shown for a file in no known format; may be empty in reopen mode.
  RawStartPrompt askRawStart;
  // Reopen mode: the line arrays hold this many lines (the project's line
  // count and the filler after it; 0: sized as for a new listing), and a
  // raw binary is taken as the project says: its code starts at
  // reopenRawStart, as 16-bit code when reopenRaw16 is set. It is taken as
  // a .COM file when its name says so, as the open command takes it (the
  // project's own word for that must agree).
  uint32_t reopenLines = 0;
  uint32_t reopenRawStart = 0;
  int32_t reopenRaw16 = 0;
};

// Before calling, the caller has opened the file with OpenInputFile into
// inputFile, set the names with SetExaminedFileNames and, in reopen mode,
// opened the project's listing text file as listingTextFile. Messages,
// status texts, files and allocations go through app.host.
// Returns 1 when the listing (in reopen mode: the tables) is ready and 0
// otherwise (after the message, if the failure has one); the caller then
// closes inputFile.
int OpenAndAnalyseFile(kesdrunState& app, const OpenRequest& request);

// Raw binaries taken as 16-bit code are listed in pseudo-segments of 64 KB
// (in units of 512 bytes): segment i starts at i x 64 KB (sector i x 128)
// and, but for a shorter last one, has the length field 0, which stands
// for 65,536 bytes. RawSegmentCount is their number for codeBytes bytes, at
// most kMaxSegments; MakeRawSegments cuts the code read into them (the
// segment table, neSegmentCount, neAlignShift, segmentCount and
// lastCodeSegment). The 16-bit pass cuts them before it lists such code; a
// reopened project cuts them again.
uint32_t RawSegmentCount(uint32_t codeBytes);
void MakeRawSegments(kesdrunState& app);

// The capacity probe: the total for the three per-line arrays (maxLines is
// an eighth of it), or 0 when not even a small listing fits in memory. It
// starts from a total with a line for every byte of code, and goes below
// that only when memory is short.
uint32_t ProbeLineCapacity(kesdrunState& app, uint64_t codeBytes);
