// The segment loop of the 16-bit listing pass: reading the code, the raw
// pseudo-segments, the two passes over each segment with their setup
// (jump marks, relocation index, imported names), the step loop with its
// prefixes and dispatch, the item line, the stops, cancel and the end of
// the listing.
#include "listing_pass16.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "decoder.h"
#include "listing_format.h"
#include "ne_reader.h"
#include "open_file.h"
#include "pass16_internal.h"
#include "pass_common.h"

using pass16::Pass;

namespace {

// A relocation chain longer than this is taken for a damaged one: the
// segment is listed as if it had no relocations.
constexpr uint32_t kMaxChainLinks = 1500;
// A .COM program's offsets start here.
constexpr uint32_t kComStart = 0x100;
constexpr uint32_t kRelocationIndexBytes = kJumpMarkMemorySize * sizeof(uint32_t);
constexpr uint32_t kClearedTail = 4096;

enum class PassEnd { Listed, Stopped, Cancelled, NoMemory };

constexpr const char* kListingStatus = "Disassembling Code Seg %lu of %lu in File: %s - Processing Line: %lu";

// The status texts name the segment, the last code segment and the file;
// the listing's also the line count.
void FormatStatus(const Pass& pass, const char* format, char* text, size_t size) {
  const kesdrunState& app = pass.app;
  std::snprintf(text, size, format, static_cast<unsigned long>(pass.Number()),
                static_cast<unsigned long>(app.lastCodeSegment), app.displayFileName,
                static_cast<unsigned long>(app.lineCount));
}

void ShowStatus(const Pass& pass, const char* format) {
  char text[kPathMax + 128];
  FormatStatus(pass, format, text, sizeof text);
  pass.app.host->PassStatus(text);
}

void StopAtCapacity(const Pass& pass) {
  char text[kPathMax + 128];
  FormatStatus(pass, kListingStatus, text, sizeof text);
  ::StopAtCapacity(pass.app, text);
}

// The file's bytes from codeFileOffset, as many as the open asked for and
// the buffer holds before its slack; what lies behind them reads as zero.
void ReadCode(Pass& pass) {
  kesdrunState& app = pass.app;
  uint32_t got = 0;
  if (app.codeBuffer && app.codeBufferSize > kCodeBufferSlack) {
    uint32_t want = app.codeReadLength;
    if (want > app.codeBufferSize - kCodeBufferSlack) want = app.codeBufferSize - kCodeBufferSlack;
    if (want && app.inputFile && app.inputFile->Seek(app.codeFileOffset)) {
      uint32_t read = 0;
      app.inputFile->Read(app.codeBuffer, want, &read);
      got = read < want ? read : want;
    }
    uint32_t clear = app.codeBufferSize - got;
    if (clear > kClearedTail) clear = kClearedTail;
    std::memset(app.codeBuffer + got, 0, clear);
  }
  pass.bytesRead = got;
  app.codeEndIndex = got;
}

// The bytes of segment s and where they start in codeBuffer. A raw
// pseudo-segment's sector is its place in the code read (the first one's
// is 0); an NE segment is placed by its sector in the file and listed as
// far as the code read holds it.
void PlaceSegment(Pass& pass, uint32_t s) {
  kesdrunState& app = pass.app;
  const NeSegmentEntry& entry = app.neSegmentTable[s];
  uint64_t start, length;
  if (app.rawBinary16) {
    start = NeSectorOffset(entry.sector, app.neAlignShift);
    length = NeLengthBytes(entry.length);
  } else {
    const uint64_t offset = NeSegmentFileOffset(app, s);
    length = NeSegmentByteLength(entry);
    start = offset >= app.codeFileOffset ? offset - app.codeFileOffset : UINT64_MAX;
  }
  pass.segmentLength = static_cast<uint32_t>(length);
  if (start >= pass.bytesRead) {
    start = 0;
    length = 0;
  } else if (length > pass.bytesRead - start) {
    length = pass.bytesRead - start;
  }
  app.segmentBufferOffset = static_cast<uint32_t>(start);
  pass.length = app.codeEndIndex = static_cast<uint32_t>(length);
  // The loader fills an NE segment it has whole with zeros up to its
  // minimum allocation (0: 64 KB).
  pass.fillEnd = pass.length;
  if (!app.rawBinary16 && pass.length == pass.segmentLength) {
    const uint32_t minimum = entry.minAlloc == 0 ? 0x10000 : entry.minAlloc;
    if (minimum > pass.fillEnd) pass.fillEnd = minimum;
  }
}

// While a segment is listed the decoder reads nothing past its bytes (it
// reads no further than codeBufferSize): what follows them reads as zero,
// the loader's fill, never the relocation records or the next segment.
class SegmentBytesOnly {
 public:
  explicit SegmentBytesOnly(kesdrunState& app) : app_(app), size_(app.codeBufferSize) {
    const uint64_t end = uint64_t(app.segmentBufferOffset) + app.codeEndIndex;
    if (end < size_) app.codeBufferSize = static_cast<uint32_t>(end);
  }
  ~SegmentBytesOnly() { app_.codeBufferSize = size_; }
  SegmentBytesOnly(const SegmentBytesOnly&) = delete;
  SegmentBytesOnly& operator=(const SegmentBytesOnly&) = delete;

 private:
  kesdrunState& app_;
  uint32_t size_;
};

// The relocation records after the segment's bytes: a count word, then
// 8 bytes a record, as many as were read.
void PlaceRelocations(Pass& pass, uint32_t s) {
  kesdrunState& app = pass.app;
  pass.relocationCount = 0;
  pass.relocationStart = 0;
  if (app.rawBinary16 || !(app.neSegmentTable[s].flags & kNeSegmentRelocations)) return;
  // The count follows the segment's bytes in the file (a 64 KB segment's
  // after all of them), not the bytes listed.
  const uint64_t countAt = uint64_t(app.segmentBufferOffset) + NeSegmentByteLength(app.neSegmentTable[s]);
  if (countAt + 2 > pass.bytesRead) return;
  uint32_t count = pass.BufferByte(countAt) | (pass.BufferByte(countAt + 1) << 8);
  const uint64_t room = (pass.bytesRead - (countAt + 2)) / pass16::kRelocationRecordSize;
  if (count > room) count = static_cast<uint32_t>(room);
  pass.relocationCount = count;
  pass.relocationStart = countAt + 2;
}

// The relocation index: for each offset the number (from 1) of the record
// that patches the word there. A record that is not additive patches a
// chain of places, each holding the offset of the next, up to FFFFh.
void BuildRelocationIndex(Pass& pass) {
  kesdrunState& app = pass.app;
  uint32_t* index = app.relocationIndexTable;
  for (uint32_t k = 0; k < pass.relocationCount; ++k) {
    const pass16::Relocation r = pass.Record(k);
    if (r.flags > 3) {
      index[r.offset] = k + 1;
      continue;
    }
    uint32_t links = 0;
    for (uint16_t at = r.offset; at != 0xFFFF; at = pass.Word(at)) {
      if (++links > kMaxChainLinks) {
        // A chain this long (or one that loops) is damage.
        pass.relocationCount = 0;
        return;
      }
      index[at] = k + 1;
    }
  }
}

// The per-pass state of a segment.
void ResetSegmentPass(Pass& pass) {
  kesdrunState& app = pass.app;
  pass.zeroRun = pass.stringRun = pass.longRun = pass.tableJustEnded = false;
  pass.previousStart = pass16::kNoItem;
  for (pass16::TableRun& t : pass.tables) t = pass16::TableRun();
  pass.tableOpen = false;
  app.operandSizePrefix = app.addressSizePrefix = 0;
  app.lastBxValue = 0;
  app.dataLineFlag = 0;
  app.hasWordOperand = 0;
  ClearReferenceFlags(app);
  app.stringRefImm16 = app.menuRefImm16 = app.dialogRefImm16 = 0;
  app.pendingMenuRefImm = app.pendingDialogRefImm = 0;
  app.markImportLine = app.markReferenceLine = app.markExportLine = 0;
}

// Setup of pass 0: fresh jump marks, the candidates cleared, the
// relocation index and the imported names. False when memory is short
// (the message is shown). The marks and the index are allocated for the
// first segment and cleared for each one after it: allocated anew, a
// block that the heap hands back would be cleared in full all the same.
bool PrepareSegment(Pass& pass, uint32_t s) {
  kesdrunState& app = pass.app;
  if (app.jumpMarkMemory) {
    std::memset(app.jumpMarkMemory, 0, kJumpMarkMemorySize);
  } else {
    app.jumpMarkMemory = static_cast<uint8_t*>(app.host->Allocate(kJumpMarkMemorySize));
    if (!app.jumpMarkMemory) {
      app.host->ShowMessage("Could Not Allocate J Memory", "Notice", kMbOk);
      return false;
    }
  }
  std::memset(app.jumpTableCandidates16, 0, sizeof app.jumpTableCandidates16);
  std::memset(app.jumpTableCandidateState16, 0, sizeof app.jumpTableCandidateState16);
  app.jumpTableCandidateCount16 = 0;
  pass16::ForgetTableStarts(pass);

  PlaceSegment(pass, s);
  PlaceRelocations(pass, s);
  if (app.relocationIndexTable) {
    // Only a segment with relocation records wrote to it.
    if (pass.relocationIndexUsed) std::memset(app.relocationIndexTable, 0, kRelocationIndexBytes);
  } else {
    app.relocationIndexTable = static_cast<uint32_t*>(app.host->Allocate(kRelocationIndexBytes));
    if (!app.relocationIndexTable) {
      app.host->ShowMessage("Could Not Allocate Relocation Data Memory", "Notice", kMbOk);
      return false;
    }
  }
  pass.relocationIndexUsed = pass.relocationCount != 0;
  BuildRelocationIndex(pass);
  if (pass.relocationCount != 0) {
    ShowStatus(pass, "Processing DLL Data for Code Seg %lu of %lu in File: %s");
    pass16::NameImportedFunctions(pass);
  }
  app.neSegmentStartLine[s] = app.lineCount;
  pass16::MarkEntryOffsets(pass);
  return true;
}

// Pass 1 lists the candidates pass 0 recorded.
void ArmCandidates(kesdrunState& app) {
  int32_t count = app.jumpTableCandidateCount16;
  if (count > kMaxJumpTableCandidates16) count = kMaxJumpTableCandidates16;
  for (int32_t i = 0; i < count; ++i) app.jumpTableCandidateState16[i] = pass16::kCandidateArmed;
}

void WriteSegmentBanner(Pass& pass) {
  char line[kLineBufferSize];
  pass.Blank();
  FormatSegmentBanner(line, sizeof line, pass.Number());
  pass.Write(line);
  pass.Blank();
}

// The entry banner stands before the item at the program entry, once.
void WriteEntryBanner(Pass& pass, uint32_t offset) {
  kesdrunState& app = pass.app;
  if (app.passNumber == 0 || app.entryLineFound || !app.isNeFile || !pass16::IsEntry(pass, offset)) return;
  pass.Blank();
  app.entryLineFound = 1;
  app.entryLine = app.lineCount;
  pass.Write(kEntryPointBanner);
}

// The longest item line: the address field, the most bytes shown, the
// blank before the text and the longest text.
constexpr uint32_t kAddressField = 11;
constexpr uint32_t kItemLineMax = kAddressField + 2 * pass16::kMaxItemBytes + 1 + kItemTextMax;
static_assert(kItemLineMax <= kMaxLineLength && kItemLineMax <= kPassLineSize, "an item line fits a listing line");
static_assert(kMaxSegments <= 9999, "a segment number has four digits");

// The item line at `line`: ":%04lu.%04X " with the segment's number and
// the item's offset, the bytes from `first` through `last` and the item
// text. Returns its length. The line's room must hold the longest item
// line.
uint32_t FormatItemLine(Pass& pass, char* line, uint32_t first, uint32_t last) {
  kesdrunState& app = pass.app;
  const uint32_t offset = app.instructionAddress & 0xFFFF;
  line[0] = ':';
  std::memcpy(line + 1, pass.numberText, 4);
  line[5] = '.';
  std::memcpy(line + 6, decoder::kHexPairs.text[offset >> 8], 2);
  std::memcpy(line + 8, decoder::kHexPairs.text[offset & 0xFF], 2);
  line[10] = ' ';
  uint32_t count = last >= first ? last - first + 1 : 0;
  if (count > pass16::kMaxItemBytes) count = pass16::kMaxItemBytes;
  const uint64_t at = uint64_t(app.segmentBufferOffset) + first;
  // (Bytes past the segment's are its zero fill.)
  if (uint64_t(first) + count <= pass.length) {
    return PutItemBytesAndText(line, line + kAddressField, app.codeBuffer + at, count, app.instructionText);
  }
  uint8_t bytes[pass16::kMaxItemBytes];
  for (uint32_t k = 0; k < count; ++k) bytes[k] = pass.Byte(uint64_t(first) + k);
  return PutItemBytesAndText(line, line + kAddressField, bytes, count, app.instructionText);
}

void WriteItemLine(Pass& pass, uint32_t first, uint32_t last) {
  pass.WriteBuilt(kItemLineMax, [&](char* line) { return FormatItemLine(pass, line, first, last); });
}

// What the dispatch does with a byte besides calling its handler. Most
// bytes are plain: one look-up in this table sends them straight to their
// handler.
enum ByteKind : uint8_t { kPlainByte, kSegmentPrefix, kSizePrefix, kZeroByte, kFfByte, kBlockEnd };
struct ByteKinds {
  uint8_t kind[256];
  constexpr ByteKinds() : kind() {
    for (int b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65}) kind[b] = kSegmentPrefix;
    kind[0x66] = kind[0x67] = kSizePrefix;
    kind[0x00] = kZeroByte;
    kind[0xFF] = kFfByte;
    // Returns and unconditional jumps end a block; zeros after them are
    // filler.
    for (int b : {0xC2, 0xC3, 0xCA, 0xCB, 0xCF, 0xE9, 0xEA, 0xEB}) kind[b] = kBlockEnd;
  }
};
constexpr ByteKinds kByteKinds;

// The byte at pass.index through the dispatch: prefixes, the zero and
// 0FFh rules, the handlers. Returns false after a prefix byte was taken
// (the step goes on with the next byte).
bool Dispatch(Pass& pass, const DispatchTable& table, int32_t* last) {
  kesdrunState& app = pass.app;
  const uint32_t i = pass.index;
  const uint8_t opcode = app.opcodeByte;
  const uint8_t kind = kByteKinds.kind[opcode];
  if (kind == kPlainByte || kind == kBlockEnd) {
    *last = table[opcode](app, opcode, static_cast<int32_t>(i));
    if (kind == kBlockEnd) {
      app.dataLineFlag = 1;
      pass.zeroRun = true;
    }
    return true;
  }
  switch (kind) {
    case kSegmentPrefix:
      if (SegmentPrefixIsData(pass.Byte(uint64_t(i) + 1), pass.Byte(uint64_t(i) + 2))) {
        FormatSegmentPrefixByte(app.instructionText, sizeof app.instructionText, opcode);
        app.dataLineFlag = 1;
        *last = static_cast<int32_t>(i);
        return true;
      }
      std::strcpy(app.segmentOverrideText, SegmentOverrideText(opcode));
      app.segmentPrefixTaken = 1;
      ++pass.index;
      return false;
    case kSizePrefix:
      if (pass.Byte(uint64_t(i) + 1) == opcode) {
        FormatSizePrefixByte(app.instructionText, sizeof app.instructionText, opcode, true);
        *last = static_cast<int32_t>(i);
        return true;
      }
      (opcode == 0x66 ? app.operandSizePrefix : app.addressSizePrefix) = 1;
      ++pass.index;
      return false;
    case kZeroByte:
      if (!pass16::ListZeroBytes(pass, last)) *last = HandleOp00Use16(app, opcode, static_cast<int32_t>(i));
      return true;
    default:
      if (!pass16::ListFfBytes(pass, last)) *last = HandleOpFFUse16(app, opcode, static_cast<int32_t>(i));
      return true;
  }
}

// One pass over the segment placed in pass.
PassEnd ListSegment(Pass& pass) {
  kesdrunState& app = pass.app;
  Host& host = *app.host;
  const bool listing = app.passNumber == 1;
  const DispatchTable& table = Use16DispatchTable();
  ProgressPacer progress;
  progress.Restart(pass.length);
  StatusPacer status;
  bool preProcessingShown = false;
  const SegmentBytesOnly segmentBytesOnly(app);
  pass.index = 0;
  while (pass.index < pass.length) {
    if (AtCapacity(app)) {
      StopAtCapacity(pass);
      return PassEnd::Stopped;
    }
    app.segmentOverrideText[0] = '\0';
    app.segmentPrefixTaken = 0;
    app.dataLineFlag = 0;
    const uint32_t stepStart = pass.index;

    int32_t last = 0;
    for (;;) {
      if (pass.writeFailed || !app.lastWriteOk) {
        StopAtFailedWrite(app, PassPercentage(pass.index, pass.length));
        return PassEnd::Stopped;
      }
      if (listing) {
        progress.Update(host, pass.index);
        if (status.Due(app)) ShowStatus(pass, kListingStatus);
      } else if (!preProcessingShown) {
        preProcessingShown = true;
        ShowStatus(pass, "Pre-Processing Seg %lu of %lu in File: %s");
      }
      if (host.PassPoll()) return PassEnd::Cancelled;

      const uint32_t i = pass.index;
      app.opcodeByte = pass.Byte(i);
      app.instructionAddress = pass.Offset(i);
      app.byteSourceFlag = app.wordSourceFlag = 0;
      pass.zeroRun = pass.zeroRun && app.opcodeByte == 0;
      // (Most steps meet no relocation and no jump table: the look-ups are
      // made only where there are some.)
      if ((pass.relocationCount != 0 && pass16::ListRelocatedWord(pass, &last)) ||
          (pass16::MayBeTableEntry(pass) && pass16::ListTableEntry(pass, &last)) ||
          (app.isNeFile && pass16::ListText(pass, &last))) {
        break;
      }
      if (Dispatch(pass, table, &last)) break;
    }

    // After the item: the cuts, the previous start, the entry banner. The
    // item starts at its first prefix byte.
    const uint32_t opIndex = pass.index;
    if (last > static_cast<int32_t>(opIndex) && app.jumpTableCandidateCount16 > 0) {
      pass16::CutAtTableStart(pass, opIndex, &last);
    }
    pass.previousStart = app.instructionAddress;
    uint32_t lastIndex = static_cast<uint32_t>(last);
    if (lastIndex < opIndex) lastIndex = opIndex;
    if (lastIndex > stepStart) pass16::CutAtEntries(pass, stepStart, &lastIndex);
    WriteEntryBanner(pass, pass.Offset(stepStart));

    // Prefix bytes move the line's start back.
    uint32_t first = opIndex;
    if (app.segmentPrefixTaken | app.operandSizePrefix | app.addressSizePrefix) {
      const uint32_t prefixes = opIndex - stepStart;
      app.segmentPrefixTaken = 0;
      if (!PassesSizePrefixesOn(app.opcodeByte, lastIndex == opIndex)) {
        app.operandSizePrefix = app.addressSizePrefix = 0;
      }
      app.instructionAddress = (app.instructionAddress - prefixes) & 0xFFFF;
      first -= prefixes;
    }
    pass16::CutAtSegmentEnd(pass, first, &lastIndex);

    if (listing) {
      if (pass16::HasItemNotes(pass)) pass16::WriteItemNotes(pass, pass.previousStart, lastIndex);
      if (app.workFile) {
        if (app.hasExports) pass16::WriteExportLines(pass);
        WriteItemLine(pass, first, lastIndex);
        if (app.dataLineFlag) {
          pass.Blank();
          pass.Blank();
        }
      }
    }
    app.markImportLine = 0;
    app.hasWordOperand = 0;
    app.dataLineFlag = 0;
    ClearReferenceFlags(app);
    app.stringRefImm16 = app.menuRefImm16 = app.dialogRefImm16 = 0;
    pass.index = lastIndex + 1;
  }
  if (pass.writeFailed || !app.lastWriteOk) {
    StopAtFailedWrite(app, PassPercentage(pass.index, pass.length));
    return PassEnd::Stopped;
  }
  return PassEnd::Listed;
}

// Both passes over segment s.
PassEnd ListSegmentTwice(Pass& pass, uint32_t s) {
  kesdrunState& app = pass.app;
  Host& host = *app.host;
  pass.segment = s;
  const uint32_t number = pass.Number();
  for (int k = 3, v = static_cast<int>(number); k >= 0; --k, v /= 10) pass.numberText[k] = static_cast<char>('0' + v % 10);
  app.currentSegment = static_cast<int32_t>(s);
  for (int32_t number = 0; number < 2; ++number) {
    app.passNumber = number;
    if (app.neSegmentTable[s].flags & kNeSegmentData) {
      // A data segment gets its bar and its end line and nothing else.
      host.PassNewBar();
      host.PassEndBar();
      app.neSegmentEndLine[s] = app.lineCount;
      return PassEnd::Listed;
    }
    if (number == 0 && !PrepareSegment(pass, s)) return PassEnd::NoMemory;
    if (number == 1) ArmCandidates(app);
    ResetSegmentPass(pass);
    host.PassNewBar();
    if (number == 1) WriteSegmentBanner(pass);
    PlaceSegment(pass, s);
    const PassEnd end = ListSegment(pass);
    host.PassEndBar();
    app.neSegmentEndLine[s] = app.lineCount;
    if (end != PassEnd::Listed) return end;
    if (AtCapacity(app)) break;
  }
  return PassEnd::Listed;
}

}  // namespace

int DisassembleSegments16(kesdrunState& app) {
  Host& host = *app.host;
  host.PassBegin();
  auto pass = std::make_unique<Pass>(app);
  FreeHostBuffer(app, app.relocationIndexTable);
  FreeHostBuffer(app, app.jumpMarkMemory);
  ReadCode(*pass);
  app.entryLineFound = 0;
  app.ForgetUnreadableNames();
  ClearReferencedMarks(app);
  app.stringRefCount = 0;
  app.stringRefBytes = 0;
  app.codeGapStart = app.codeGapEnd = 0;
  app.menuRefFound = app.dialogRefFound = 0;
  // Goto Code Location offers the start of the first segment.
  app.neGotoSegment = 1;
  app.neGotoOffset = app.dosStyleFile ? kComStart : 0;
  if (app.rawBinary16) MakeRawSegments(app);
  pass16::BuildIdBitmaps(*pass);
  pass16::IndexExports(*pass);

  PassEnd end = PassEnd::Listed;
  const uint32_t segments = app.neSegmentCount < kMaxSegments ? app.neSegmentCount : kMaxSegments;
  for (uint32_t s = 0; s < segments && end == PassEnd::Listed; ++s) end = ListSegmentTwice(*pass, s);
  app.passNumber = 1;
  app.markReferenceLine = app.markImportLine = app.markExportLine = 0;
  if (end == PassEnd::Listed && EndDoesNotFit(app)) {
    StopAtCapacity(*pass);
    end = PassEnd::Stopped;
  }
  if (end == PassEnd::Listed) WriteEndOfListing16(app);

  // The common end, also after a stop, a cancel or a failed allocation:
  // the bar and the button go and the frame gets its style back.
  host.PassEnd();
  FreeHostBuffer(app, app.relocationIndexTable);
  FreeHostBuffer(app, app.jumpMarkMemory);
  return end == PassEnd::Cancelled || end == PassEnd::NoMemory ? 0 : 1;
}
