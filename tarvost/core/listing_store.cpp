#include "listing_store.h"

#include <cstdio>
#include <cstring>

namespace {

// Room for one more line of `bytes` bytes (CR LF included)?
bool HasRoom(const kesdrunState& app, uint32_t bytes) {
  if (!app.workFile || !app.lineEntries || app.lineCount >= app.maxLines) return false;
  return ListingWritePosition(app) + bytes <= kLineOffsetMask;
}

// Makes room in a full write buffer: writes it up to the last block
// boundary of the file and keeps the rest at its front.
bool MakeRoom(kesdrunState& app) {
  const uint64_t blockEnd = ListingWritePosition(app) / kWorkWriteBlock * kWorkWriteBlock;
  if (blockEnd <= app.workBufferStart) return FlushListing(app);
  const uint32_t written = static_cast<uint32_t>(blockEnd - app.workBufferStart);
  bool ok = app.workFile && app.workFile->Seek(app.workBufferStart) &&
            app.workFile->Write(app.workWriteBuffer, written);
  // Offsets already handed out stay valid even when the bytes were lost.
  std::memmove(app.workWriteBuffer, app.workWriteBuffer + written, app.workBufferUsed - written);
  app.workBufferStart = blockEnd;
  app.workBufferUsed -= written;
  return ok;
}

// Appends bytes to the write buffer, making room when it is full.
bool Append(kesdrunState& app, const char* bytes, uint32_t len) {
  if (app.workBufferUsed + len > kWorkWriteBufferSize && !MakeRoom(app)) {
    return false;
  }
  std::memcpy(app.workWriteBuffer + app.workBufferUsed, bytes, len);
  app.workBufferUsed += len;
  return true;
}

// Leaves no half-allocated arrays behind.
bool AllocationFailed(kesdrunState& app, int* failed, int which) {
  FreeLineArrays(app);
  app.lineArrayTotal = 0;
  if (failed) *failed = which;
  return false;
}

}  // namespace

HostFile* CreateListingWorkFile(kesdrunState& app) {
  app.diskFreeAtStart = app.host->DiskFreeBytes();
  app.host->CurrentDirNoSeparator(app.workDirectory, sizeof app.workDirectory);
  std::snprintf(app.workFilePath, sizeof app.workFilePath, "%s\\winsys", app.workDirectory);
  app.workFile = app.host->OpenFile(app.workFilePath, FileMode::CreateWorkFile);
  app.workBufferStart = 0;
  app.workBufferUsed = 0;
  return app.workFile.get();
}

void CloseListingWorkFile(kesdrunState& app) {
  if (!app.workFile) return;
  // Lines still in the write buffer are dropped, not written: the work
  // file is deleted with them (a project's listing text is only read).
  app.workFile.reset();
  app.workBufferStart = 0;
  app.workBufferUsed = 0;
  if (!app.projectFlag) app.host->DeleteFile(app.workFilePath);
}

bool FlushListing(kesdrunState& app) {
  if (app.workBufferUsed == 0) return true;
  bool ok = app.workFile && app.workFile->Seek(app.workBufferStart) &&
            app.workFile->Write(app.workWriteBuffer, app.workBufferUsed);
  // Offsets already handed out stay valid even when the bytes were lost.
  app.workBufferStart += app.workBufferUsed;
  app.workBufferUsed = 0;
  return ok;
}

void WriteListingLine(kesdrunState& app, const char* text) {
  if (app.passNumber == 0 || app.projectFlag) return;
  WriteListingLine(app, text, std::strlen(text));
}

void WriteListingLine(kesdrunState& app, const char* text, size_t length) {
  uint32_t len = length > kMaxLineLength ? kMaxLineLength : static_cast<uint32_t>(length);
  // The usual case: text and CR LF fit the buffer as they are.
  if (char* room = ListingLineRoom(app, len)) {
    std::memcpy(room, text, len);
    BlankControlBytes(room, len);
    CommitListingLine(app, len);
    return;
  }
  if (app.passNumber == 0 || app.projectFlag) return;
  app.lastWriteOk = 1;
  if (!HasRoom(app, len + 2)) {
    app.lastWriteOk = 0;
    return;
  }
  RecordListingLine(app, len);
  char shown[kMaxLineLength];
  std::memcpy(shown, text, len);
  BlankControlBytes(shown, len);
  // The buffer must reach the file first. A failure while buffering the
  // text must not be hidden by the CR LF that follows it.
  bool ok = Append(app, shown, len);
  ok = Append(app, app.lineTerminator, 2) && ok;
  app.lastWriteOk = ok ? 1 : 0;
  app.markReferenceLine = 0;
}

void WriteBlankListingLine(kesdrunState& app) {
  if (app.passNumber == 0 || app.projectFlag) return;
  app.lastWriteOk = 1;
  if (!HasRoom(app, 2)) {
    app.lastWriteOk = 0;
    return;
  }
  uint32_t i = app.lineCount;
  app.lineEntries[i] = static_cast<uint32_t>(ListingWritePosition(app));
  app.lineLengths[i] = 0;
  app.lineCount++;
  app.lastWriteOk = Append(app, app.lineTerminator, 2) ? 1 : 0;
}

void DropLastListingLine(kesdrunState& app) {
  if (app.lineCount == 0 || !app.workFile) return;
  uint32_t i = --app.lineCount;
  uint64_t offset = app.lineEntries[i] & kLineOffsetMask;
  app.lineEntries[i] = 0;
  app.lineLengths[i] = 0;
  app.lineMarkers[i] = 0;
  if (offset >= app.workBufferStart) {
    app.workBufferUsed = static_cast<uint32_t>(offset - app.workBufferStart);
  } else {
    // The line already reached the file: later lines start at its offset,
    // and the file is cut there so nothing of it stays behind.
    FlushListing(app);
    if (app.workFile->Seek(offset)) app.workFile->Truncate();
    app.workBufferStart = offset;
  }
}

uint32_t ReadListingBytes(kesdrunState& app, uint32_t offset, void* out, uint32_t len) {
  if (!app.workFile) return 0;
  if (app.workBufferUsed && !app.projectFlag) FlushListing(app);
  uint32_t got = 0;
  if (!app.workFile->Seek(offset) || !app.workFile->Read(out, len, &got)) {
    app.lastReadOk = 0;
    return 0;
  }
  app.lastReadOk = 1;
  return got;
}

int ReadListingLine(kesdrunState& app, uint32_t line, char* out) {
  out[0] = '\0';
  if (!app.lineEntries || line >= app.maxLines) return -1;
  uint32_t len = app.lineLengths[line];
  uint32_t got = ReadListingBytes(app, app.lineEntries[line] & kLineOffsetMask, out, len);
  out[got] = '\0';
  return got == len ? static_cast<int>(len) : -1;
}

bool AllocateLineArrays(kesdrunState& app, uint32_t total, int* failed) {
  FreeLineArrays(app);
  app.lineArrayTotal = total;
  app.maxLines = total / 8;
  // Each array holds maxLines elements (entries: 4 bytes, lengths: 1,
  // markers: 2), which is total / 2, total / 8 and total / 4 bytes.
  app.lineEntries = static_cast<uint32_t*>(app.host->Allocate(size_t(app.maxLines) * 4));
  if (!app.lineEntries) return AllocationFailed(app, failed, 0);
  app.lineLengths = static_cast<uint8_t*>(app.host->Allocate(app.maxLines));
  if (!app.lineLengths) return AllocationFailed(app, failed, 1);
  app.lineMarkers = static_cast<uint16_t*>(app.host->Allocate(size_t(app.maxLines) * 2));
  if (!app.lineMarkers) return AllocationFailed(app, failed, 2);
  return true;
}

void FreeLineArrays(kesdrunState& app) {
  FreeHostBuffer(app, app.lineEntries);
  FreeHostBuffer(app, app.lineLengths);
  FreeHostBuffer(app, app.lineMarkers);
  app.maxLines = 0;
}
