// Project files: a listing saved once reopens later without a new pass.
// A save of the listing of C:\W\PROG.EXE writes C:\W\PROG.tvp, the project
// file (per-line data, landmarks and tables, layout below), and
// C:\W\PROG.alf, the listing text (the work file's bytes: also the plain
// text listing). Opening PROG.tvp reads the examined file's extension from
// its first bytes, re-reads the header tables of C:\W\PROG.EXE without a
// pass, takes PROG.alf (read-only) as the work file and restores the rest.
//
// The project file, little-endian, no header or version (L = lineCount,
// S = stringRefCount, N = the NE segment count):
//   0     4       the examined file's extension, NUL-padded
//   4     4 x 10  L, codeStartLine, entryLine, codeEndAddress, entryLineFound,
//                 S, neGotoSegment, neGotoOffset, lastCodeSegment,
//                 codeStartAddress
//   44    2 x 3   neAlignShift, segmentCount, low 16 bits of codeReadLength
//   50    4 x 19  reserved words: [0] where a raw binary's code starts,
//                 [1] how it was taken (kProjectRawDosStyle, kProjectRaw16),
//                 [2] to [5] what the pass found of the code objects:
//                 secondObjectDelta, codeEndIndex, codeGapStart,
//                 codeGapEnd; the others 0
//   126   8 x 300 neSegmentStartLine[i], neSegmentEndLine[i]
//   2526  per import module: name (80), function count (u16), then per
//         function: slot address (u32), hint (u16), name (80), slot value
//         (u32). The module count is the examined file's own.
//   then  N (u16), the NE module-reference count (u16), rawBinary16 (u32),
//         N segment entries (length, flags, sector, minimum allocation: u16
//         each) and one of 8 zero bytes, lineLengths[0 .. L + 99], one marker
//         record per marked line i in 1 .. L + 99 (i: u32, the flag nibble
//         of lineEntries[i] in the high half of a byte, lineMarkers[i]: u16)
//         and 7 zero bytes, and when S > 0 the S string offsets (u32) and the
//         first offsets[S - 1] + 60 bytes of the string text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app_state.h"

// Lengths and markers are kept for this many lines past lineCount (the
// filler at the end of a listing).
constexpr uint32_t kProjectLinesPastEnd = 100;
// The string text stored past the last string's offset.
constexpr uint32_t kProjectStringTail = 60;
// The examined file's extension has at most this many characters.
constexpr size_t kProjectExtensionMax = 3;
// Reserved word 1: how a raw binary was taken.
constexpr uint32_t kProjectRawDosStyle = 1;  // as a .COM file (code at 100h)
constexpr uint32_t kProjectRaw16 = 2;        // as 16-bit code
// The text copy's buffer.
constexpr uint32_t kCopyBufferSize = 524287;

// What a project file holds before its import records: the fixed part.
struct ProjectHeader {
  char extension[4];
  uint32_t lineCount, codeStartLine, entryLine, codeEndAddress;
  int32_t entryLineFound;
  uint32_t stringRefCount, neGotoSegment, neGotoOffset, lastCodeSegment, codeStartAddress;
  uint16_t neAlignShift, segmentCount, codeReadLengthLow;
  uint32_t rawStart, rawFlags;
  uint32_t secondObjectDelta, codeEndIndex, codeGapStart, codeGapEnd;
  uint32_t segmentStartLine[kMaxSegments], segmentEndLine[kMaxSegments];
};

// Why a project cannot be opened.
enum class ProjectFault {
  None,
  Incomplete,     // the file ends too early
  Damaged,        // a count, a limit or a name is out of bounds
  StaleSource,    // it does not fit the examined file as it is now
  StaleText,      // the listing text beside it is not the one it was saved with
};

// The path with the last extension of its file name replaced by ext (no
// "." when ext is empty; ".ext" appended when the name has no extension).
// False when the result does not fit out.
bool ReplaceExtension(char* out, size_t size, const char* path, const char* ext);

// --- Saving

// Creates path for writing: no sharing, always anew. Null when it cannot.
std::unique_ptr<HostFile> CreateOutputFile(kesdrunState& app, const char* path);

// True when the examined file's extension fits a project (at most 3
// characters); otherwise shows why not and returns false.
bool CheckProjectExtension(kesdrunState& app);

// Saves the listing shown as the project at projectPath (its extension
// becomes "tvp") and, unless a project is loaded, its listing text beside
// it (extension "alf"). Refuses an examined file whose extension has more
// than 3 characters, reports a file that cannot be created, and returns
// true only when every file it was to write was written.
bool SaveListingProject(kesdrunState& app, const char* projectPath);

// Writes projectFile (the project data) and, unless a project is loaded,
// copies the work file into listingTextFile with a progress bar; both are
// closed afterwards. True when everything was written.
bool SaveProjectAndText(kesdrunState& app);

// Writes the project data of the listing to file from offset 0.
bool WriteProjectFile(kesdrunState& app, HostFile& file);

// --- Opening

// The three files of a project, found and checked before the listing on
// screen is given up.
struct ProjectFiles {
  char projectPath[kPathMax] = {};
  char listingTextPath[kPathMax] = {};
  char examinedPath[kPathMax] = {};
  std::unique_ptr<HostFile> project, listingText, examined;
  ProjectHeader header = {};
};

// Opens the project file at path, reads its fixed part, and opens the
// listing text and the examined file of the same base name. On a failure it
// shows its message and returns false; nothing of the state has changed.
bool FindProjectFiles(kesdrunState& app, const char* path, ProjectFiles* files);

// Gives up the listing on screen and reopens the project: the examined
// file's tables are read again (OpenAndAnalyseFile in reopen mode), the
// listing text becomes the work file and LoadProjectInfo restores the rest.
// Returns 1 with projectFlag set; on a failure it shows its message and
// returns 0 with no listing, projectFlag 0, every file closed and the idle
// status text (or the one of an analysis that failed).
int ReopenProject(kesdrunState& app, ProjectFiles& files);

// Restores the listing from projectFile after the reopen read the tables,
// checking each count, limit and name, and that the project fits the
// examined file and the listing text; closes projectFile. Returns 1, or 0
// with *fault telling why (nothing is read when projectFile is not open).
int LoadProjectInfo(kesdrunState& app, ProjectFault* fault);
