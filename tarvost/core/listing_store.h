// The listing store: the listing's text lives in the hidden work file
// "winsys", one CR LF record per line; per line the state keeps a
// LineEntry (file offset in bits 0-27, flag bits 28-31), a length byte and a
// marker word (first marked column in the low byte, last in the high byte).
// WriteListingLine and WriteBlankListingLine are the only writers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_state.h"

constexpr uint32_t kLineOffsetMask = 0x0FFFFFFFu;
constexpr uint32_t kLineFound = 0x10000000u;
constexpr uint32_t kLineImport = 0x20000000u;
constexpr uint32_t kLineExport = 0x40000000u;
constexpr uint32_t kLineReference = 0x80000000u;
constexpr uint32_t kMaxLineLength = 255;

// Creates (or truncates) the work file in the current directory, records the
// free disk space and makes it app.workFile. Returns the file or nullptr.
HostFile* CreateListingWorkFile(kesdrunState& app);

// Closes the work file; unless a project is loaded, resets its attributes
// and deletes it. The per-line arrays are left as they are.
void CloseListingWorkFile(kesdrunState& app);

// A listing line holds no byte below 20h. The texts that a line takes from
// the examined file (names, a tab in a menu item, a line feed in a control
// text) show such a byte as a blank: WriteListingLine does it for every
// line it writes, a writer that builds its line in place does it for the
// file's texts in it, and the reference searches look for their texts the
// same way.
inline void BlankControlBytes(char* text, size_t length) {
  // (Written as a select, which the compiler does many bytes at a time:
  // every line the listing writes passes here.)
  for (size_t k = 0; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    text[k] = c < 0x20 ? ' ' : static_cast<char>(c);
  }
}

// Appends one line (cut to 255 characters) with the flags the pass asked
// for. A line that would not fit the arrays or the 28-bit offsets is not
// written and leaves lastWriteOk = 0, as a failed write does.
void WriteListingLine(kesdrunState& app, const char* text);
// The same for a text of known length (its first `length` characters).
void WriteListingLine(kesdrunState& app, const char* text, size_t length);
void WriteBlankListingLine(kesdrunState& app);

// Takes back the last line written: the arrays and the work file both lose
// it, so later lines are written over its bytes.
void DropLastListingLine(kesdrunState& app);

// Writes whatever the store holds back to the work file. Readers need not
// call it: the read functions below do.
bool FlushListing(kesdrunState& app);

// Reads line `line` into out (room for kMaxLineLength + 1 characters),
// zero-terminated. Returns the length, or -1 when it cannot be read.
int ReadListingLine(kesdrunState& app, uint32_t line, char* out);

// Reads up to len bytes of the work file from offset; returns the count.
uint32_t ReadListingBytes(kesdrunState& app, uint32_t offset, void* out, uint32_t len);

// Logical end of the work file (where the next line will start).
inline uint64_t ListingWritePosition(const kesdrunState& app) {
  return app.workBufferStart + app.workBufferUsed;
}

// Writing a line in place, for a writer that builds many lines: the room
// for one more line of up to `length` characters (at most 255) at the end
// of the write buffer, or nullptr when the line must go through
// WriteListingLine instead (nothing is written now, the store is full, or
// the buffer must reach the file first). The caller builds the line there
// and commits it; until then nothing has changed.
inline char* ListingLineRoom(kesdrunState& app, uint32_t length) {
  if (app.passNumber == 0 || app.projectFlag || !app.workFile || !app.lineEntries ||
      app.lineCount >= app.maxLines || app.workBufferUsed + length + 2 > kWorkWriteBufferSize ||
      ListingWritePosition(app) + length + 2 > kLineOffsetMask) {
    return nullptr;
  }
  return app.workWriteBuffer + app.workBufferUsed;
}
// Records the next line of `length` characters, starting at the write
// position: its entry with the flags the writer asked for, its length and,
// when flagged, its marker. The caller has checked there is room.
inline void RecordListingLine(kesdrunState& app, uint32_t length) {
  uint32_t flags = 0;
  if (app.markImportLine) flags |= kLineImport;
  if (app.markExportLine) flags |= kLineExport;
  if (app.markReferenceLine) flags |= kLineReference;
  const uint32_t i = app.lineCount;
  app.lineEntries[i] = static_cast<uint32_t>(ListingWritePosition(app)) | flags;
  app.lineLengths[i] = static_cast<uint8_t>(length);
  if (flags) app.lineMarkers[i] = static_cast<uint16_t>(length << 8);
  app.lineCount = i + 1;
}

// Commits the line of `length` characters built at ListingLineRoom's
// pointer (no more than the room asked for): the same record, flags and
// marker as WriteListingLine gives.
inline void CommitListingLine(kesdrunState& app, uint32_t length) {
  RecordListingLine(app, length);
  char* end = app.workWriteBuffer + app.workBufferUsed + length;
  end[0] = app.lineTerminator[0];
  end[1] = app.lineTerminator[1];
  app.workBufferUsed += length + 2;
  app.lastWriteOk = 1;
  app.markReferenceLine = 0;
}

// The three per-line arrays, sized from one total: maxLines = total / 8,
// lineEntries total / 2 bytes, lineLengths total / 8, lineMarkers total / 4.
// Each returns false when its allocation failed (0 = entries, 1 = lengths,
// 2 = markers in *failed).
bool AllocateLineArrays(kesdrunState& app, uint32_t total, int* failed);
void FreeLineArrays(kesdrunState& app);
