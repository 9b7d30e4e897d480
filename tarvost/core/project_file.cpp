#include "project_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "byte_view.h"
#include "listing_store.h"
#include "open_file.h"
#include "text_copy.h"

namespace {

// The fixed part: the header fields, the reserved words and the segment
// lines; the import records start after it.
constexpr uint32_t kReservedWords = 19;
constexpr uint32_t kReservedWordsUsed = 6;
constexpr uint32_t kHeaderBytes = 50;
constexpr uint32_t kFixedBytes = kHeaderBytes + 4 * kReservedWords + 8 * kMaxSegments;
static_assert(kFixedBytes == 2526, "the import records start at 2526");
constexpr uint32_t kMarkerRecordBytes = 7;
constexpr uint32_t kSegmentRecordBytes = 8;
// Counts of the NE part.
constexpr uint32_t kMaxModuleRefs = kMaxImportModules;
// A line takes at least its CR LF in the listing text, whose offsets have
// 28 bits: no listing holds more lines than this.
constexpr uint32_t kMaxProjectLines = (kLineOffsetMask + 1) / 2 - kProjectLinesPastEnd;
// How far the text copy has come: the bar reaches its end 600 bytes before
// the end of the text.
constexpr uint64_t kCopyBarShortfall = 600;

// Sequential reads of a project file through a buffer; a read that the
// file cannot satisfy fails, and so does every read after it.
class ProjectReader {
 public:
  explicit ProjectReader(HostFile& file) : file_(file), size_(file.Size()) { ok_ = file.Seek(0); }

  uint64_t Left() const { return size_ - consumed_; }

  bool Read(void* out, uint64_t len) {
    if (!ok_ || len > Left()) return ok_ = false;
    auto* p = static_cast<uint8_t*>(out);
    while (len > 0) {
      if (at_ == used_ && !Fill()) return ok_ = false;
      uint32_t n = used_ - at_;
      if (n > len) n = static_cast<uint32_t>(len);
      std::memcpy(p, buffer_ + at_, n);
      p += n;
      at_ += n;
      len -= n;
      consumed_ += n;
    }
    return true;
  }
  bool U16(uint16_t* v) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    *v = GetU16(b);
    return true;
  }
  bool U32(uint32_t* v) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    *v = GetU32(b);
    return true;
  }

 private:
  bool Fill() {
    uint32_t got = 0;
    if (!file_.Read(buffer_, sizeof buffer_, &got) || got == 0) return false;
    at_ = 0;
    used_ = got;
    return true;
  }

  HostFile& file_;
  uint64_t size_;
  uint64_t consumed_ = 0;
  bool ok_;
  uint8_t buffer_[32768];
  uint32_t at_ = 0, used_ = 0;
};

// Writes a project file through a buffer, from offset 0.
class ProjectWriter {
 public:
  explicit ProjectWriter(HostFile& file) : file_(file) { ok_ = file.Seek(0); }

  void Put(const void* data, size_t len) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (len > 0) {
      if (used_ == sizeof buffer_) Flush();
      size_t n = sizeof buffer_ - used_;
      if (n > len) n = len;
      std::memcpy(buffer_ + used_, p, n);
      used_ += static_cast<uint32_t>(n);
      p += n;
      len -= n;
    }
  }
  void U8(uint8_t v) { Put(&v, 1); }
  void U16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Put(b, 2);
  }
  void U32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Put(b, 4);
  }
  void Zeros(size_t len) {
    static const uint8_t kZeros[64] = {};
    while (len > 0) {
      size_t n = len < sizeof kZeros ? len : sizeof kZeros;
      Put(kZeros, n);
      len -= n;
    }
  }
  // A text in a field of `field` bytes: its characters, then zeros.
  void Text(const char* text, size_t field) {
    size_t n = strnlen(text, field - 1);
    Put(text, n);
    Zeros(field - n);
  }
  bool Finish() {
    Flush();
    return ok_;
  }

 private:
  void Flush() {
    if (used_ && ok_) ok_ = file_.Write(buffer_, used_);
    used_ = 0;
  }

  HostFile& file_;
  bool ok_;
  uint8_t buffer_[32768];
  uint32_t used_ = 0;
};

void Status(kesdrunState& app, const char* format, const char* arg) {
  char text[kPathMax + 64];
  std::snprintf(text, sizeof text, format, arg);
  app.host->SetStatusText(text);
}

void Message(kesdrunState& app, const char* format, const char* arg, const char* caption) {
  char text[kPathMax + 160];
  std::snprintf(text, sizeof text, format, arg);
  app.host->ShowMessage(text, caption, kMbOk);
}

// A raw binary: neither PE, NE nor LE (those keep their start in their
// headers).
bool IsRawBinary(const kesdrunState& app) { return app.flatImage && !app.isLeFile; }

// A name field of 80 bytes holds its terminator.
bool Terminated(const char* field) { return std::memchr(field, '\0', kNameField) != nullptr; }

// The extension as stored: at most 3 characters that may stand in a file
// name's extension, then zeros.
bool ValidExtension(const char (&ext)[4]) {
  size_t n = strnlen(ext, sizeof ext);
  if (n > kProjectExtensionMax) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(ext[i]);
    if (c < 0x20 || std::strchr("\\/:.*?\"<>|", c)) return false;
  }
  for (size_t i = n; i < sizeof ext; ++i) {
    if (ext[i] != '\0') return false;
  }
  return true;
}

// --- Writing

void WriteHeader(kesdrunState& app, ProjectWriter& w) {
  char ext[4] = {};
  std::memcpy(ext, app.fileExtension, strnlen(app.fileExtension, kProjectExtensionMax));
  w.Put(ext, sizeof ext);
  for (uint32_t v : {app.lineCount, app.codeStartLine, app.entryLine, app.codeEndAddress,
                     static_cast<uint32_t>(app.entryLineFound), app.stringRefCount, app.neGotoSegment,
                     app.neGotoOffset, app.lastCodeSegment, app.codeStartAddress}) {
    w.U32(v);
  }
  w.U16(app.neAlignShift);
  w.U16(static_cast<uint16_t>(app.segmentCount));
  w.U16(static_cast<uint16_t>(app.codeReadLength));
  // What reopening a raw binary needs: where its code starts and how it
  // was taken.
  const bool raw = IsRawBinary(app);
  w.U32(raw ? app.codeFileOffset : 0);
  w.U32(raw ? (app.dosStyleFile ? kProjectRawDosStyle : 0) | (app.rawBinary16 ? kProjectRaw16 : 0) : 0);
  // What the viewer needs of the pass's run over the code objects.
  for (uint32_t v : {app.secondObjectDelta, app.codeEndIndex, app.codeGapStart, app.codeGapEnd}) w.U32(v);
  w.Zeros(4 * (kReservedWords - kReservedWordsUsed));
  for (int i = 0; i < kMaxSegments; ++i) {
    w.U32(app.neSegmentStartLine[i]);
    w.U32(app.neSegmentEndLine[i]);
  }
}

void WriteImports(kesdrunState& app, ProjectWriter& w) {
  const uint32_t modules = app.importModuleCount < kMaxImportModules ? app.importModuleCount : kMaxImportModules;
  for (uint32_t m = 0; m < modules; ++m) {
    const ImportModuleRecord& module = app.importModules[m];
    const uint16_t count = module.functionCount < kMaxImportFunctions ? module.functionCount : kMaxImportFunctions;
    w.Text(module.name, kNameField);
    w.U16(count);
    for (uint16_t f = 0; f < count; ++f) {
      const ImportFunctionRecord& function = module.functions[f];
      w.U32(function.slotAddress);
      w.U16(function.hint);
      w.Text(function.name, kNameField);
      w.U32(function.slotValue);
    }
  }
}

// The module references of an NE file (its import modules).
uint32_t ModuleRefCount(const kesdrunState& app) {
  if (!app.isNeFile) return 0;
  return app.importModuleCount < kMaxModuleRefs ? app.importModuleCount : kMaxModuleRefs;
}

uint32_t NeSegmentCount(const kesdrunState& app) {
  return app.neSegmentCount < kMaxSegments ? app.neSegmentCount : kMaxSegments;
}

// The NE part: segment count, module-reference count, the raw 16-bit
// choice and the segment entries (length, flags, sector, minimum
// allocation) with their spare record.
void WriteSegments(kesdrunState& app, ProjectWriter& w) {
  const uint32_t segments = NeSegmentCount(app);
  w.U16(static_cast<uint16_t>(segments));
  w.U16(static_cast<uint16_t>(ModuleRefCount(app)));
  w.U32(static_cast<uint32_t>(app.rawBinary16));
  for (uint32_t i = 0; i < segments; ++i) {
    const NeSegmentEntry& segment = app.neSegmentTable[i];
    for (uint16_t v : {segment.length, segment.flags, segment.sector, segment.minAlloc}) w.U16(v);
  }
  w.Zeros(kSegmentRecordBytes);
}

// Lengths and markers of lines 0 .. L + 99: a line past the arrays' end
// was never written and is stored as blank and unmarked.
void WriteLines(kesdrunState& app, ProjectWriter& w) {
  const uint64_t stored = uint64_t(app.lineCount) + kProjectLinesPastEnd;
  const uint32_t held = app.lineLengths ? app.maxLines : 0;
  const uint32_t present = stored < held ? static_cast<uint32_t>(stored) : held;
  if (present) w.Put(app.lineLengths, present);
  w.Zeros(static_cast<size_t>(stored - present));
  for (uint32_t i = 1; i < present; ++i) {
    if (app.lineMarkers[i] == 0) continue;
    w.U32(i);
    w.U8(static_cast<uint8_t>(app.lineEntries[i] >> 24));
    w.U16(app.lineMarkers[i]);
  }
  w.Zeros(kMarkerRecordBytes);
}

void WriteStrings(kesdrunState& app, ProjectWriter& w) {
  const uint32_t count = app.stringRefCount;
  if (count == 0 || !app.stringRefOffsets || !app.stringRefText) return;
  for (uint32_t i = 0; i < count; ++i) w.U32(app.stringRefOffsets[i]);
  const uint64_t block = uint64_t(app.stringRefOffsets[count - 1]) + kProjectStringTail;
  const uint32_t held = block < kStringRefTextBytes ? static_cast<uint32_t>(block) : kStringRefTextBytes;
  w.Put(app.stringRefText, held);
  w.Zeros(static_cast<size_t>(block - held));
}

// --- Copying the listing text

bool CopyFailed(kesdrunState& app, uint64_t position, uint64_t size) {
  char text[320];
  std::snprintf(text, sizeof text,
                "Could not complete disassembly textfile creation.\nFile is only %lu out of %lu bytes "
                "complete.\n\nCheck that you have enough free disk space.",
                static_cast<unsigned long>(position), static_cast<unsigned long>(size));
  app.host->ShowMessage(text, "Error", kMbOk);
  Status(app, "Text Save To File %s Incomplete", app.listingTextFileName);
  return false;
}

// Copies the work file into listingTextFile; the message and the status
// text tell how it went.
bool CopyListingText(kesdrunState& app) {
  Host& host = *app.host;
  FlushListing(app);
  // The listing ends where its next line would start. A work file that ends
  // before that lost lines when they were written out (a full disk): their
  // text cannot be copied, and the project would not fit what is.
  const uint64_t size = std::max(app.workFile->Size(), ListingWritePosition(app));
  // The bar runs over all but the last 600 bytes (over all of a smaller
  // text).
  const uint64_t barTotal = size > kCopyBarShortfall ? size - kCopyBarShortfall : size;
  host.CopyBegin();
  uint64_t position = 0;
  bool ok = true;
  for (;;) {
    uint32_t got = ReadListingBytes(app, static_cast<uint32_t>(position), app.copyBuffer, kCopyBufferSize);
    if (!app.lastReadOk || (got == 0 && position < size)) {
      ok = CopyFailed(app, position, size);
      break;
    }
    if (got == 0) {
      Status(app, "Text Save To File %s Completed", app.listingTextFileName);
      break;
    }
    app.lastWriteOk = app.listingTextFile->Seek(position) && app.listingTextFile->Write(app.copyBuffer, got);
    if (!app.lastWriteOk) {
      ok = CopyFailed(app, position, size);
      break;
    }
    position += got;
    const uint64_t percent = barTotal ? position * 100 / barTotal : 100;
    host.CopyProgress(percent > 100 ? 100 : static_cast<unsigned>(percent));
  }
  host.CopyEnd();
  return ok;
}

// --- Reading

// The fixed part, checked on its own and against the listing text's size.
ProjectFault ReadProjectHeader(ProjectReader& r, uint64_t textSize, ProjectHeader* h) {
  uint8_t fixed[kFixedBytes];
  if (!r.Read(fixed, sizeof fixed)) return ProjectFault::Incomplete;
  ByteView v{fixed, sizeof fixed, 0};
  std::memcpy(h->extension, fixed, 4);
  uint32_t* words[] = {&h->lineCount, &h->codeStartLine, &h->entryLine, &h->codeEndAddress,
                       reinterpret_cast<uint32_t*>(&h->entryLineFound), &h->stringRefCount, &h->neGotoSegment,
                       &h->neGotoOffset, &h->lastCodeSegment, &h->codeStartAddress};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) v.U32(4 + 4 * i, words[i]);
  v.U16(44, &h->neAlignShift);
  v.U16(46, &h->segmentCount);
  v.U16(48, &h->codeReadLengthLow);
  uint32_t* reserved[] = {&h->rawStart,     &h->rawFlags,     &h->secondObjectDelta,
                          &h->codeEndIndex, &h->codeGapStart, &h->codeGapEnd};
  static_assert(sizeof reserved / sizeof reserved[0] == kReservedWordsUsed, "every word used is read");
  for (size_t i = 0; i < kReservedWordsUsed; ++i) v.U32(kHeaderBytes + 4 * i, reserved[i]);
  for (int i = 0; i < kMaxSegments; ++i) {
    v.U32(kHeaderBytes + 4 * kReservedWords + 8 * i, &h->segmentStartLine[i]);
    v.U32(kHeaderBytes + 4 * kReservedWords + 8 * i + 4, &h->segmentEndLine[i]);
  }

  if (!ValidExtension(h->extension)) return ProjectFault::Damaged;
  if (h->rawFlags & ~(kProjectRawDosStyle | kProjectRaw16)) return ProjectFault::Damaged;
  for (uint32_t i = kReservedWordsUsed; i < kReservedWords; ++i) {
    if (GetU32(fixed + kHeaderBytes + 4 * i) != 0) return ProjectFault::Damaged;
  }
  if (h->lineCount > kMaxProjectLines || h->stringRefCount > kMaxStringRefs ||
      h->lastCodeSegment > kMaxSegments) {
    return ProjectFault::Damaged;
  }
  const uint32_t stored = h->lineCount + kProjectLinesPastEnd;
  if (h->codeStartLine >= stored || h->entryLine >= stored) return ProjectFault::Damaged;
  for (int i = 0; i < kMaxSegments; ++i) {
    if (h->segmentStartLine[i] > stored || h->segmentEndLine[i] > stored) return ProjectFault::Damaged;
  }
  // What follows holds at least the NE counts, the raw choice, the spare
  // segment record, the lengths and the end record.
  if (r.Left() < 4 + 4 + kSegmentRecordBytes + uint64_t(stored) + kMarkerRecordBytes) {
    return ProjectFault::Incomplete;
  }
  // Each line takes at least its CR LF in the listing text.
  if (textSize > kLineOffsetMask || 2 * uint64_t(h->lineCount) > textSize) return ProjectFault::StaleText;
  return ProjectFault::None;
}

// Record 17: the import records, over the modules the examined file names.
ProjectFault ReadImports(kesdrunState& app, ProjectReader& r) {
  char name[kNameField];
  for (uint32_t m = 0; m < app.importModuleCount && m < kMaxImportModules; ++m) {
    ImportModuleRecord& module = app.importModules[m];
    uint16_t count;
    if (!r.Read(name, sizeof name) || !r.U16(&count)) return ProjectFault::Incomplete;
    if (!Terminated(name) || count > kMaxImportFunctions) return ProjectFault::Damaged;
    if (std::strcmp(name, module.name) != 0) return ProjectFault::StaleSource;
    if (r.Left() < uint64_t(count) * (4 + 2 + kNameField + 4)) return ProjectFault::Incomplete;
    for (uint16_t f = 0; f < count; ++f) {
      ImportFunctionRecord& function = module.functions[f];
      r.U32(&function.slotAddress);
      r.U16(&function.hint);
      r.Read(function.name, kNameField);
      r.U32(&function.slotValue);
      if (!Terminated(function.name)) {
        function.name[0] = '\0';
        return ProjectFault::Damaged;
      }
    }
    module.functionCount = count;
  }
  return ProjectFault::None;
}

// Records 18 to 21: the NE part must be the examined file's. The segment
// entries are compared with the table read again, never copied over it.
ProjectFault ReadSegments(kesdrunState& app, ProjectReader& r, const ProjectHeader& h) {
  uint16_t segments, moduleRefs;
  uint32_t raw16;
  if (!r.U16(&segments) || !r.U16(&moduleRefs) || !r.U32(&raw16)) return ProjectFault::Incomplete;
  if (segments > kMaxSegments || moduleRefs > kMaxModuleRefs || raw16 > 1) return ProjectFault::Damaged;
  if (raw16 != ((h.rawFlags & kProjectRaw16) ? 1u : 0u)) return ProjectFault::Damaged;
  if (segments != NeSegmentCount(app) || moduleRefs != ModuleRefCount(app)) return ProjectFault::StaleSource;
  for (uint32_t i = 0; i <= segments; ++i) {
    uint8_t b[kSegmentRecordBytes];
    if (!r.Read(b, sizeof b)) return ProjectFault::Incomplete;
    if (i == segments) break;  // the spare record
    const NeSegmentEntry& segment = app.neSegmentTable[i];
    if (GetU16(b) != segment.length || GetU16(b + 2) != segment.flags || GetU16(b + 4) != segment.sector ||
        GetU16(b + 6) != segment.minAlloc) {
      return ProjectFault::StaleSource;
    }
  }
  app.rawBinary16 = static_cast<int32_t>(raw16);
  return ProjectFault::None;
}

// Records 22 and 23: lengths, offsets rebuilt from them, and the markers.
// The listing text must end where the lengths say: after line L - 1 or a
// line of the filler after it, with nothing but unwritten lines after.
ProjectFault ReadLines(kesdrunState& app, ProjectReader& r, const ProjectHeader& h) {
  const uint32_t stored = h.lineCount + kProjectLinesPastEnd;
  if (!app.lineEntries || app.maxLines < stored) return ProjectFault::Damaged;
  if (!r.Read(app.lineLengths, stored)) return ProjectFault::Incomplete;
  const uint64_t textSize = app.workFile ? app.workFile->Size() : 0;
  uint64_t offset = 0;
  bool ended = false;
  for (uint32_t i = 0; i < stored; ++i) {
    if (!ended && i >= h.lineCount && offset == textSize) ended = true;
    if (ended && app.lineLengths[i] != 0) return ProjectFault::StaleText;
    if (offset > kLineOffsetMask) return ProjectFault::StaleText;
    app.lineEntries[i] = static_cast<uint32_t>(offset);
    app.lineMarkers[i] = 0;
    offset += app.lineLengths[i] + 2u;
  }
  if (!ended && offset != textSize) return ProjectFault::StaleText;

  for (;;) {
    uint32_t line;
    uint8_t flags;
    uint16_t marker;
    if (!r.U32(&line) || !r.Read(&flags, 1) || !r.U16(&marker)) return ProjectFault::Incomplete;
    if (line == 0) break;
    if (line >= stored) return ProjectFault::Damaged;
    // Only the flag nibble: the rest of the byte held offset bits.
    app.lineEntries[line] |= static_cast<uint32_t>(flags & 0xF0) << 24;
    app.lineMarkers[line] = marker;
  }
  return ProjectFault::None;
}

// Records 25 and 26: the string offsets, ascending inside a block that fits
// the pool, and the block, whose last string ends inside it.
ProjectFault ReadStrings(kesdrunState& app, ProjectReader& r, const ProjectHeader& h) {
  const uint32_t count = h.stringRefCount;
  if (count == 0) return ProjectFault::None;
  if (!app.stringRefOffsets || !app.stringRefText) return ProjectFault::Damaged;
  if (r.Left() < uint64_t(count) * 4) return ProjectFault::Incomplete;
  for (uint32_t i = 0; i < count; ++i) {
    r.U32(&app.stringRefOffsets[i]);
    if (i > 0 && app.stringRefOffsets[i] <= app.stringRefOffsets[i - 1]) return ProjectFault::Damaged;
  }
  const uint64_t last = app.stringRefOffsets[count - 1];
  const uint64_t block = last + kProjectStringTail;
  if (block > kStringRefTextBytes) return ProjectFault::Damaged;
  if (!r.Read(app.stringRefText, block)) return ProjectFault::Incomplete;
  if (!std::memchr(app.stringRefText + last, '\0', kProjectStringTail)) return ProjectFault::Damaged;
  app.stringRefBytes = static_cast<uint32_t>(block);
  return ProjectFault::None;
}

ProjectFault ReadProjectData(kesdrunState& app) {
  ProjectReader r(*app.projectFile);
  ProjectHeader h;
  ProjectFault fault = ReadProjectHeader(r, app.workFile ? app.workFile->Size() : 0, &h);
  if (fault != ProjectFault::None) return fault;
  // Records 12 to 14 must be what the examined file gives now.
  if (h.neAlignShift != app.neAlignShift || h.segmentCount != static_cast<uint16_t>(app.segmentCount) ||
      h.codeReadLengthLow != static_cast<uint16_t>(app.codeReadLength)) {
    return ProjectFault::StaleSource;
  }
  // Only a raw binary has a start and a choice of its own: in a project of
  // any other file they would turn its listing into 16-bit code.
  if (!IsRawBinary(app) && (h.rawStart != 0 || h.rawFlags != 0)) return ProjectFault::Damaged;
  // A raw binary is a .COM file (its code at 100h) exactly when its name
  // says so: a project that says otherwise would shift every address.
  if (IsRawBinary(app) && ((h.rawFlags & kProjectRawDosStyle) ? 1 : 0) != app.dosStyleFile) {
    return ProjectFault::Damaged;
  }
  if ((fault = ReadImports(app, r)) != ProjectFault::None) return fault;
  if ((fault = ReadSegments(app, r, h)) != ProjectFault::None) return fault;
  if ((fault = ReadLines(app, r, h)) != ProjectFault::None) return fault;
  if ((fault = ReadStrings(app, r, h)) != ProjectFault::None) return fault;
  if (r.Left() != 0) return ProjectFault::Damaged;

  app.lineCount = h.lineCount;
  app.codeStartLine = h.codeStartLine;
  app.entryLine = h.entryLine;
  app.codeEndAddress = h.codeEndAddress;
  app.entryLineFound = h.entryLineFound;
  app.stringRefCount = h.stringRefCount;
  app.neGotoSegment = h.neGotoSegment;
  app.neGotoOffset = h.neGotoOffset;
  app.lastCodeSegment = h.lastCodeSegment;
  app.codeStartAddress = h.codeStartAddress;
  // Goto Code Location offers the code start, as after the pass.
  app.gotoAddress = h.codeStartAddress;
  app.secondObjectDelta = h.secondObjectDelta;
  app.codeEndIndex = h.codeEndIndex;
  app.codeGapStart = h.codeGapStart;
  app.codeGapEnd = h.codeGapEnd;
  // The marks of referenced menus and dialogs are not kept: none is
  // listed after a reopen, rather than what an earlier listing left.
  app.menuRefFound = app.dialogRefFound = 0;
  std::memcpy(app.neSegmentStartLine, h.segmentStartLine, sizeof app.neSegmentStartLine);
  std::memcpy(app.neSegmentEndLine, h.segmentEndLine, sizeof app.neSegmentEndLine);
  return ProjectFault::None;
}

void ShowProjectFault(kesdrunState& app, ProjectFault fault, const ProjectFiles& files) {
  const char* project = FileTitle(files.projectPath);
  char text[3 * kPathMax];
  switch (fault) {
    case ProjectFault::None:
      return;
    case ProjectFault::Incomplete:
      std::snprintf(text, sizeof text, "Project File %s Is Incomplete", project);
      break;
    case ProjectFault::Damaged:
      std::snprintf(text, sizeof text, "Project File %s Is Damaged", project);
      break;
    case ProjectFault::StaleSource:
      std::snprintf(text, sizeof text, "Project File %s Does Not Match %s", project, FileTitle(files.examinedPath));
      break;
    case ProjectFault::StaleText:
      std::snprintf(text, sizeof text, "Project File %s Does Not Match %s", project,
                    FileTitle(files.listingTextPath));
      break;
  }
  app.host->ShowMessage(text, "Error", kMbOk);
}

// After a failed reopen: no listing, no project, every file of it closed.
void DropFailedProject(kesdrunState& app) {
  CloseListingWorkFile(app);  // the listing text: closed, not deleted
  app.projectFlag = 0;
  app.inputFile.reset();
  app.listingTextFile.reset();
  app.projectFile.reset();
  app.lineCount = 0;
  app.stringRefCount = 0;
  app.listingLoaded = 0;
}

}  // namespace

bool ReplaceExtension(char* out, size_t size, const char* path, const char* ext) {
  const char* title = FileTitle(path);
  const char* dot = std::strrchr(title, '.');
  const size_t base = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
  const int n = std::snprintf(out, size, "%.*s%s%s", static_cast<int>(base), path, ext[0] ? "." : "", ext);
  return n >= 0 && static_cast<size_t>(n) < size;
}

std::unique_ptr<HostFile> CreateOutputFile(kesdrunState& app, const char* path) {
  return app.host->OpenFile(path, FileMode::CreateOutput);
}

bool WriteProjectFile(kesdrunState& app, HostFile& file) {
  ProjectWriter w(file);
  WriteHeader(app, w);
  WriteImports(app, w);
  WriteSegments(app, w);
  WriteLines(app, w);
  WriteStrings(app, w);
  return w.Finish();
}

bool SaveProjectAndText(kesdrunState& app) {
  bool ok = true;
  if (app.workFile && app.projectFile) {
    Status(app, "Saving Project Info %s", app.saveDisplayName);
    FlushListing(app);
    if (!WriteProjectFile(app, *app.projectFile)) {
      Message(app, "Could Not Write Project File %s\n\nCheck that you have enough free disk space.",
              app.saveDisplayName, "Error");
      ok = false;
    }
  }
  app.projectFile.reset();
  if (app.projectTempName[0]) {
    if (ok && !app.host->ReplaceFile(app.projectTempName, app.projectSaveName)) {
      Message(app, "Could Not Create File %s", app.projectSaveName, "Error");
      ok = false;
    }
    if (!ok) app.host->DeleteFile(app.projectTempName);
    app.projectTempName[0] = app.projectSaveName[0] = '\0';
  }
  FreeHostBuffer(app, app.copyBuffer);

  if (app.workFile && app.listingTextFile && !app.projectFlag) {
    app.copyBuffer = static_cast<uint8_t*>(app.host->Allocate(kCopyBufferSize));
    if (!app.copyBuffer) {
      app.host->ShowMessage("Cannot Allocate File Buffer Memory", "Error", kMbOk);
      app.listingTextFile.reset();
      return false;
    }
    Status(app, "Saving Text To File %s", app.saveDisplayName);
    ok = CopyListingText(app) && ok;
    app.listingTextFile.reset();
    FreeHostBuffer(app, app.copyBuffer);
  } else {
    app.listingTextFile.reset();
    Status(app, ok ? "Save %s Completed" : "Save %s Incomplete", app.listingTextFileName);
  }
  return ok;
}

bool CheckProjectExtension(kesdrunState& app) {
  if (std::strlen(app.fileExtension) <= kProjectExtensionMax) return true;
  Message(app,
          "Cannot Save a Project for %s:\nIts Extension Has More Than 3 Characters, and a Project "
          "Keeps at Most 3.",
          app.displayFileName, "Error");
  return false;
}

bool SaveListingProject(kesdrunState& app, const char* projectPath) {
  if (!CheckProjectExtension(app)) return false;
  char project[kPathMax], text[kPathMax];
  if (!ReplaceExtension(project, sizeof project, projectPath, "tvp") ||
      !ReplaceExtension(text, sizeof text, projectPath, "alf")) {
    Message(app, "Could Not Create File %s", projectPath, "Error");
    return false;
  }
  // The project being saved over stays whole until the new one is.
  char temp[kPathMax];
  const bool replace = app.host->OpenFile(project, FileMode::ReadOnly) != nullptr &&
                       ReplaceExtension(temp, sizeof temp, projectPath, "tv~");
  app.projectFile = CreateOutputFile(app, replace ? temp : project);
  if (!app.projectFile) {
    Message(app, "Could Not Create File %s", project, "Error");
    return false;
  }
  if (replace) {
    CopyText(app.projectTempName, sizeof app.projectTempName, temp);
    CopyText(app.projectSaveName, sizeof app.projectSaveName, project);
  }
  if (!app.projectFlag) {
    app.listingTextFile = CreateOutputFile(app, text);
    if (!app.listingTextFile) {
      Message(app, "Could Not Create File %s", text, "Error");
      app.projectFile.reset();
      app.host->DeleteFile(replace ? temp : project);
      app.projectTempName[0] = app.projectSaveName[0] = '\0';
      return false;
    }
  }
  const char* title = FileTitle(project);
  CopyText(app.saveDisplayName, sizeof app.saveDisplayName, title);
  if (char* dot = std::strrchr(app.saveDisplayName, '.')) *dot = '\0';
  CopyText(app.listingTextFileName, sizeof app.listingTextFileName, text);
  return SaveProjectAndText(app);
}

bool FindProjectFiles(kesdrunState& app, const char* path, ProjectFiles* files) {
  Host& host = *app.host;
  CopyText(files->projectPath, sizeof files->projectPath, path);
  files->project = host.OpenFile(path, FileMode::ReadOnly);
  if (!files->project) {
    host.ShowMessage("Could Not Get File Handle", "Error", kMbOk);
    return false;
  }
  // The extension comes first: it names the examined file.
  ProjectHeader& h = files->header;
  ProjectReader first(*files->project);
  if (!first.Read(h.extension, sizeof h.extension)) {
    ShowProjectFault(app, ProjectFault::Incomplete, *files);
    return false;
  }
  if (!ValidExtension(h.extension)) {
    ShowProjectFault(app, ProjectFault::Damaged, *files);
    return false;
  }
  const bool named = ReplaceExtension(files->examinedPath, sizeof files->examinedPath, path, h.extension) &&
                     ReplaceExtension(files->listingTextPath, sizeof files->listingTextPath, path, "alf");
  if (named) files->examined = host.OpenFile(files->examinedPath, FileMode::ReadOnly);
  if (!files->examined) {
    host.ShowMessage("Could Not Find Source File", "Error", kMbOk);
    return false;
  }
  files->listingText = host.OpenFile(files->listingTextPath, FileMode::ReadOnly);
  if (!files->listingText) {
    host.Beep();
    host.ShowMessage(
        "Load File Failed!\n\nCannot open files from Read Only Media such as CDROM or Write Protected Network "
        "Drives",
        "Tarvost Message", kMbOk);
    return false;
  }
  ProjectReader r(*files->project);
  ProjectFault fault = ReadProjectHeader(r, files->listingText->Size(), &h);
  if (fault != ProjectFault::None) {
    ShowProjectFault(app, fault, *files);
    return false;
  }
  return true;
}

int ReopenProject(kesdrunState& app, ProjectFiles& files) {
  // The listing on screen goes, and with it its work file (unless that is
  // the listing text of a project).
  CloseListingWorkFile(app);
  app.inputFile = std::move(files.examined);
  CopyText(app.inputFileName, sizeof app.inputFileName, files.examinedPath);
  app.projectFile = std::move(files.project);
  app.listingTextFile = std::move(files.listingText);
  const ProjectHeader& h = files.header;
  CopyText(app.fileExtension, sizeof app.fileExtension, h.extension);
  app.projectFlag = 1;

  OpenRequest request;
  request.reopen = 1;
  request.reopenLines = h.lineCount + kProjectLinesPastEnd;
  request.reopenRawStart = h.rawStart;
  request.reopenRaw16 = (h.rawFlags & kProjectRaw16) ? 1 : 0;
  ProjectFault fault = ProjectFault::None;
  bool opened = OpenAndAnalyseFile(app, request) == 1;
  // Raw 16-bit code is listed in pseudo-segments that the pass cut.
  if (opened && app.rawBinary16 && IsRawBinary(app)) MakeRawSegments(app);
  if (opened && LoadProjectInfo(app, &fault) == 1) {
    CopyText(app.listingTextFileName, sizeof app.listingTextFileName, files.listingTextPath);
    return 1;
  }
  ShowProjectFault(app, fault, files);
  DropFailedProject(app);
  // An analysis that failed has said so in the status bar; a project
  // refused after it leaves the idle text, as no listing is shown.
  if (opened) app.host->SetStatusText(kIdleStatusText);
  return 0;
}

int LoadProjectInfo(kesdrunState& app, ProjectFault* fault) {
  *fault = ProjectFault::None;
  if (!app.projectFile) return 0;
  ProjectFault f = ReadProjectData(app);
  app.projectFile.reset();
  FreeHostBuffer(app, app.copyBuffer);
  *fault = f;
  return f == ProjectFault::None ? 1 : 0;
}
