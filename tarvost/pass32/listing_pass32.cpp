// The step loop of the 32-bit listing pass: reading the code, prefixes,
// dispatch, LE object starts, the second code object, the item line, the
// stops at the line capacity and on a failed write, cancel, and the end of
// the listing.
#include "listing_pass32.h"

#include <cstdio>
#include <cstring>

#include "decoder.h"
#include "decoder_util.h"
#include "listing_format.h"
#include "listing_store.h"
#include "pass32_internal.h"
#include "pass_common.h"

using pass32::Pass;

namespace {

constexpr const char* kProcessingStatus = "Disassembling File: %s - Processing Line: %lu";

enum class PassEnd { Listed, Stopped, Cancelled };

// Step 2 of the start: the file's bytes from codeFileOffset, as far as the
// pass can look: the code and the data object (the first pass32::kDataReach
// bytes past it, where a text may run on), at most codeReadLength and what
// the buffer holds before its slack. Sections beyond both (debug data, say)
// are not read: the pass never looks at them.
void ReadCode(Pass& pass) {
  kesdrunState& app = pass.app;
  uint32_t got = 0;
  if (app.codeBuffer && app.codeBufferSize > kCodeBufferSlack) {
    uint64_t want = uint64_t(app.codeLength) + app.codeExtraLength + kCodeBufferSlack;
    int64_t dataEnd = int64_t(app.dataFileOffset) - int64_t(app.codeFileOffset) + app.dataSize;
    if (app.dataSize && dataEnd > 0 && uint64_t(dataEnd) + pass32::kDataReach > want) {
      want = uint64_t(dataEnd) + pass32::kDataReach;
    }
    if (want > app.codeReadLength) want = app.codeReadLength;
    if (want > app.codeBufferSize - kCodeBufferSlack) want = app.codeBufferSize - kCodeBufferSlack;
    if (want && app.inputFile && app.inputFile->Seek(app.codeFileOffset)) {
      uint32_t read = 0;
      app.inputFile->Read(app.codeBuffer, static_cast<uint32_t>(want), &read);
      got = read < want ? read : static_cast<uint32_t>(want);
    }
    // What lies behind reads as zero; the pass looks no further than the
    // slack past what it read.
    uint32_t clear = app.codeBufferSize - got;
    if (clear > pass32::kClearedTail) clear = pass32::kClearedTail;
    std::memset(app.codeBuffer + got, 0, clear);
  }
  pass.bytesRead = got;
  uint64_t end = uint64_t(app.codeLength) + app.codeExtraLength;
  app.codeEndIndex = end < got ? static_cast<uint32_t>(end) : got;
}

void ResetPassState(kesdrunState& app) {
  std::memset(app.jumpTableStarts, 0, sizeof app.jumpTableStarts);
  app.secondObjectDelta = 0;
  app.entryLineFound = 0;
  ClearReferenceFlags(app);
  app.pendingMenuRefImm = app.pendingDialogRefImm = 0;
  app.stringRefImm16 = app.menuRefImm16 = app.dialogRefImm16 = 0;
  app.jumpTableState = 0;
  app.passNumber = 1;
  app.operandSizePrefix = app.addressSizePrefix = app.segmentPrefixTaken = 0;
  app.segmentOverrideText[0] = '\0';
  app.markReferenceLine = app.markImportLine = app.markExportLine = 0;
  app.menuRefFound = app.dialogRefFound = 0;
  app.stringRefCount = 0;
  app.stringRefBytes = 0;
  app.codeGapStart = app.codeGapEnd = 0;
  app.segmentBufferOffset = 0;
  app.dataLineFlag = 0;
}

void ShowProcessingStatus(kesdrunState& app) {
  char text[kPathMax + 64];
  std::snprintf(text, sizeof text, kProcessingStatus, app.displayFileName,
                static_cast<unsigned long>(app.lineCount));
  app.host->PassStatus(text);
}

void StopAtCapacity(kesdrunState& app) {
  char text[kPathMax + 64];
  std::snprintf(text, sizeof text, kProcessingStatus, app.displayFileName,
                static_cast<unsigned long>(app.lineCount));
  ::StopAtCapacity(app, text);
}

// Takes back every line from the previous item line on (that line and
// whatever followed it).
void DropPreviousItem(Pass& pass) {
  kesdrunState& app = pass.app;
  if (pass.previousItemLine < 0) return;
  while (app.lineCount > pass.previousItemLine) {
    uint32_t before = app.lineCount;
    DropLastListingLine(app);
    if (app.lineCount == before) break;
  }
  pass.previousItemLine = -1;
}

// LE object starts for the item at instructionAddress. Returns true when
// the previous item ran across an object start: its line is replaced by
// one byte line per byte before the start, and the next step begins there.
bool ListLeObjectStarts(Pass& pass) {
  kesdrunState& app = pass.app;
  uint32_t objects = app.leObjectsRead < kMaxLeObjects ? app.leObjectsRead : kMaxLeObjects;
  for (uint32_t o = 0; o < objects; ++o) {
    uint32_t start = app.leObjectStart[o];
    // Only an object that starts after the previous item's address can
    // have been run across; one further back (a table out of address
    // order) must not send the pass backwards.
    if (start < app.instructionAddress && !app.leObjectShown[o] && start > pass.previousAddress) {
      DropPreviousItem(pass);
      char line[kPassLineSize];
      for (uint32_t address = pass.previousAddress; address < start; ++address) {
        FormatLeByteLine(line, sizeof line, address, pass.Byte(pass.IndexOf(address)));
        pass.Write(line);
      }
      pass.Blank();
      app.instructionAddress = start - 1;
      pass.index = pass.IndexOf(start);
      return true;
    }
    if (start == app.instructionAddress) {
      app.leObjectShown[o] = 1;
      pass.Blank();
      char line[kPassLineSize];
      const char* name = app.leObjectTable[o].name;
      FormatLeObjectBanner(line, sizeof line, o + 1, name[0] ? name : " n/a");
      pass.Write(line);
      pass.Blank();
    }
  }
  return false;
}

void ListSecondObjectStart(Pass& pass) {
  kesdrunState& app = pass.app;
  if (app.secondObjectDelta == 0 || !app.hasSecondCodeObject || pass.secondBannerWritten) return;
  pass.secondBannerWritten = true;
  char line[kPassLineSize];
  pass.Blank();
  FormatSecondObjectBanner(line, sizeof line, app.secondCodeObjectName);
  pass.Write(line);
  pass.Blank();
  app.codeGapEnd = app.instructionAddress;
  app.codeGapStart = pass.previousAddress;
}

// The longest item line: the address field, the most bytes shown, the
// blank before the text and the longest text.
constexpr uint32_t kItemLineMax = 10 + 2 * pass32::kMaxItemBytes + 1 + kItemTextMax;
static_assert(kItemLineMax <= kMaxLineLength && kItemLineMax <= kPassLineSize, "an item line fits a listing line");

// The item line at `line`: ":%08X ", the bytes from `first` through `last`
// and the item text (PutItemBytesAndText). Returns its length. The line's
// room must hold the longest item line.
uint32_t FormatItemLine(Pass& pass, char* line, uint32_t first, uint32_t last) {
  kesdrunState& app = pass.app;
  line[0] = ':';
  const uint32_t address = app.instructionAddress;
  uint32_t count = last >= first ? last - first + 1 : 0;
  if (count > pass32::kMaxItemBytes) count = pass32::kMaxItemBytes;
  std::memcpy(line + 1, decoder::kHexPairs.text[address >> 24], 2);
  std::memcpy(line + 3, decoder::kHexPairs.text[(address >> 16) & 0xFF], 2);
  std::memcpy(line + 5, decoder::kHexPairs.text[(address >> 8) & 0xFF], 2);
  std::memcpy(line + 7, decoder::kHexPairs.text[address & 0xFF], 2);
  line[9] = ' ';
  if (uint64_t(first) + count <= app.codeBufferSize) {
    return PutItemBytesAndText(line, line + 10, app.codeBuffer + first, count, app.instructionText);
  }
  uint8_t bytes[pass32::kMaxItemBytes];
  for (uint32_t k = 0; k < count; ++k) bytes[k] = pass.Byte(uint64_t(first) + k);
  return PutItemBytesAndText(line, line + 10, bytes, count, app.instructionText);
}

void WriteItemLine(Pass& pass, uint32_t first, uint32_t last) {
  pass.WriteBuilt(kItemLineMax, [&](char* line) { return FormatItemLine(pass, line, first, last); });
}

PassEnd ListCode(Pass& pass) {
  kesdrunState& app = pass.app;
  Host& host = *app.host;
  const DispatchTable& table = CoreDispatchTable();
  ProgressPacer progress;
  progress.Restart(app.codeEndIndex);
  StatusPacer status;
  while (pass.index < app.codeEndIndex) {
    // 1. Line capacity.
    if (AtCapacity(app)) {
      StopAtCapacity(app);
      return PassEnd::Stopped;
    }
    // 2.
    app.segmentOverrideText[0] = '\0';
    app.segmentPrefixTaken = 0;
    app.dataLineFlag = 0;
    pass.previousAddress = app.instructionAddress;
    const uint32_t stepStart = pass.index;

    // 3 to 14, once more after every prefix byte taken.
    int32_t last;
    for (;;) {
      if (pass.writeFailed || !app.lastWriteOk) {
        StopAtFailedWrite(app, PassPercentage(pass.index, app.codeEndIndex));
        return PassEnd::Stopped;
      }
      progress.Update(host, pass.index);
      if (status.Due(app)) ShowProcessingStatus(app);
      if (host.PassPoll()) return PassEnd::Cancelled;

      // 10. The byte, the look-ahead and its address (on every step, so
      // that data at the start of a second code object gets its address).
      const uint32_t i = pass.index;
      pass32::TakeLookAhead(pass, i);
      const uint8_t opcode = static_cast<uint8_t>(pass.y);
      app.opcodeByte = opcode;
      app.instructionAddress = pass.Address(i);
      if (app.hasSecondCodeObject && app.secondObjectDelta == 0) UpdateCodeObjectGap(app);

      // 11. (The prefix follower test is taken where a segment prefix
      // needs it.)
      if (opcode != 0) pass.zeroRun = false;

      // 12. Jump-table entries (PE files).
      if (app.isPeFile && pass32::ListTableEntry(pass)) {
        last = static_cast<int32_t>(i + 3);
        break;
      }

      // 13. Dispatch.
      pass32::CloseTableRun(pass);
      switch (opcode) {
        case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
          if (SegmentPrefixIsData(pass.B1(), pass.B2())) {
            FormatSegmentPrefixByte(app.instructionText, sizeof app.instructionText, opcode);
            app.dataLineFlag = 1;
            last = static_cast<int32_t>(i);
            break;
          }
          std::strcpy(app.segmentOverrideText, SegmentOverrideText(opcode));
          app.segmentPrefixTaken = 1;
          ++pass.index;
          continue;
        case 0x66: case 0x67:
          if (pass.B1() == opcode) {
            FormatSizePrefixByte(app.instructionText, sizeof app.instructionText, opcode, false);
            last = static_cast<int32_t>(i);
            break;
          }
          (opcode == 0x66 ? app.operandSizePrefix : app.addressSizePrefix) = 1;
          ++pass.index;
          continue;
        case 0x00:
          if (!pass32::ListZeroBytes(pass, &last)) last = HandleOp00(app, opcode, static_cast<int32_t>(i));
          break;
        case 0xFF:
          if (!pass32::ListFfBytes(pass, &last)) last = HandleOpFF(app, opcode, static_cast<int32_t>(i));
          break;
        case 0xC2: case 0xC3: case 0xCA: case 0xCB: case 0xCF:
          last = table[opcode](app, opcode, static_cast<int32_t>(i));
          // 14. A return ends a block and opens the zero run.
          app.dataLineFlag = 1;
          pass.zeroRun = true;
          break;
        default:
          last = table[opcode](app, opcode, static_cast<int32_t>(i));
          break;
      }
      break;
    }

    // 15. (A pending start above the item is looked at only when the item
    // reaches it.)
    if (app.jumpTableState == 2 && app.jumpTableStarts[0] > app.instructionAddress &&
        app.jumpTableStarts[0] - app.instructionAddress <= static_cast<uint32_t>(last) - pass.index) {
      pass32::CutAtTableStart(pass, pass.index, &last);
    }
    uint32_t lastIndex = static_cast<uint32_t>(last);
    if (lastIndex < pass.index) lastIndex = pass.index;

    // 16. Prefix bytes move the line's start back: every byte taken as a
    // prefix, also one whose kind was already taken for this item (66h 67h
    // 66h), so that no byte is left out of the listing.
    uint32_t first = pass.index;
    if (app.segmentPrefixTaken | app.operandSizePrefix | app.addressSizePrefix) {
      const uint32_t prefixes = pass.index - stepStart;
      app.segmentPrefixTaken = 0;
      if (!PassesSizePrefixesOn(app.opcodeByte, lastIndex == pass.index)) {
        app.operandSizePrefix = app.addressSizePrefix = 0;
      }
      app.instructionAddress -= prefixes;
      first -= prefixes;
    }
    if (lastIndex > first) pass32::CutAtEntries(pass, first, &lastIndex);
    pass32::CutAtTheCodeEnd(pass, first, &lastIndex);

    // 17.
    if (app.isLeFile && ListLeObjectStarts(pass)) {
      ClearReferenceFlags(app);
      pass.importNote = false;
      continue;
    }
    ListSecondObjectStart(pass);

    // 18 to 21. The notes come before the item line, which is built where
    // it is written.
    const bool flagged = pass32::HasReferenceFlags(app);
    if (flagged) pass32::WriteReferenceNotes(pass, lastIndex);
    if (app.workFile) {
      if (app.hasExports && !pass32::NoExportsHere(pass)) pass32::WriteExportLines(pass);
      if (pass.importNote) pass32::WriteImportNote(pass);
      if (app.instructionAddress == app.entryPointAddress) pass32::WriteEntryBanner(pass);
      const uint32_t line = app.lineCount;
      WriteItemLine(pass, first, lastIndex);
      if (app.isLeFile) pass.previousItemLine = app.lastWriteOk ? line : -1;
      if (app.dataLineFlag) {
        pass.Blank();
        pass.Blank();
      }
    }
    app.dataLineFlag = 0;
    if (flagged || app.indirectBranchFlag) ClearReferenceFlags(app);
    pass.importNote = false;

    // 22.
    pass.index = lastIndex + 1;
  }
  // The last step may have left no room for the end of the listing, or
  // failed a write.
  if (EndDoesNotFit(app)) {
    StopAtCapacity(app);
    return PassEnd::Stopped;
  }
  if (pass.writeFailed || !app.lastWriteOk) {
    StopAtFailedWrite(app, PassPercentage(pass.index, app.codeEndIndex));
    return PassEnd::Stopped;
  }
  return PassEnd::Listed;
}

}  // namespace

void UpdateCodeObjectGap(kesdrunState& app) {
  if (app.isNeFile || app.secondObjectDelta != 0 || !app.hasSecondCodeObject) return;
  // The offset of the running address from the code start (unaffected by
  // addresses that wrap around 4 GB).
  uint32_t offset = app.instructionAddress - app.imageBase - app.codeRva;
  if (offset < app.codeLength) return;
  app.secondObjectDelta = app.secondCodeObjectBase - app.codeLength - app.codeRva;
  app.instructionAddress += app.secondObjectDelta;
}

int DisassembleCode32(kesdrunState& app) {
  Host& host = *app.host;
  host.PassBegin();
  // Jump marks belong to the 16-bit pass; handlers make none here.
  FreeHostBuffer(app, app.jumpMarkMemory);

  Pass pass(app);
  ReadCode(pass);
  ClearReferencedMarks(app);
  ResetPassState(app);
  app.gotoAddress = app.codeStartAddress = app.imageBase + app.codeRva;
  app.instructionAddress = app.codeStartAddress;
  pass32::BuildLookupAids(pass);

  PassEnd end = ListCode(pass);

  pass32::FreeLookupAids(pass);
  app.markReferenceLine = app.markImportLine = app.markExportLine = 0;
  if (end == PassEnd::Listed) WriteEndOfListing32(app);
  host.PassEnd();
  return end == PassEnd::Cancelled ? 0 : 1;
}
