// Data in code for the 16-bit pass: relocated words that hold the address
// of an imported function, tables of near-jump targets, texts between
// functions (NE files), zero and 0FFh filler, and the two cuts of a decoded
// item: before a jump-table start and before the program entry.
#include <cstdio>
#include <cstring>

#include "listing_format.h"
#include "pass_common.h"
#include "pass16_internal.h"

namespace pass16 {

namespace {

// Texts are looked for in this many bytes from the current one.
constexpr uint32_t kTextWindow = 39;
// A text is listed in pieces of this many characters.
constexpr uint32_t kTextPiece = 10;

uint8_t* Marks(Pass& pass) { return pass.app.jumpMarkMemory; }
bool Marked(Pass& pass, uint32_t offset, uint8_t bit) {
  return Marks(pass) && (Marks(pass)[offset & 0xFFFF] & bit) != 0;
}
void Mark(Pass& pass, uint32_t offset, uint8_t bit) {
  if (Marks(pass)) Marks(pass)[offset & 0xFFFF] |= bit;
}

void DataItem(Pass& pass, const char* text, uint32_t bytes, bool endsBlock, int32_t* last) {
  decoder::Put(pass.app.instructionText, text);
  if (endsBlock) pass.app.dataLineFlag = 1;
  *last = static_cast<int32_t>(pass.index + bytes - 1);
}

// The byte `back` bytes before the current one, for i above 2 only.
bool Behind(const Pass& pass, uint32_t back, uint8_t* value) {
  if (pass.index <= 2) return false;
  *value = pass.Byte(pass.index - back);
  return true;
}

// The previous item started `back` bytes before the current byte.
bool PreviousStartedAt(const Pass& pass, uint32_t back) {
  return pass.previousStart != kNoItem && pass.index >= back && pass.previousStart == pass.Offset(pass.index - back);
}

// --- Jump tables

void ListWord(Pass& pass, uint16_t w, int32_t* last) {
  decoder::PutHex4(decoder::Put(pass.app.instructionText, "WORD "), w);
  Mark(pass, w, 1);
  *last = static_cast<int32_t>(pass.index + 1);
}

bool InRange(uint8_t b, uint8_t from, uint8_t to) { return b >= from && b <= to; }

// The words w, w2 at the table's next entry look like code, or like no
// table entry at all.
bool EndsTable(Pass& pass, TableRun& t, uint32_t offset, uint16_t w, uint16_t w2) {
  // A branch lands here: code begins.
  if (Marked(pass, offset, 1)) return true;
  if (!t.below && !t.above) {
    if (w == t.limit) return true;
    (w < t.limit ? t.below : t.above) = true;
  }
  const uint8_t lo = w & 0xFF, hi = w >> 8, lo2 = w2 & 0xFF, hi2 = w2 >> 8;
  // inc bp; push bp, and prologues after a pushed register.
  if (w == 0x5545 && w2 > t.limit) return true;
  if (w == 0x4500 && hi2 == 0x8B) return true;
  if (lo == 0 && InRange(hi, 0x50, 0x5F) && InRange(lo2, 0x50, 0x5F) && InRange(hi2, 0x80, 0x8F)) return true;
  if (InRange(lo, 0x50, 0x5F) && InRange(hi, 0x50, 0x5F) && InRange(hi2, 0x80, 0x8F)) return true;
  // A target lies in the program (a .COM program's offsets start at 100h;
  // a file cut short keeps its segment's length: a target in the part that
  // was not read is still one).
  const uint32_t origin = pass.app.codeRva;
  return w == 0 || w < origin || w - origin > pass.segmentLength;
}

void CloseTables(Pass& pass) {
  for (TableRun& t : pass.tables) t.open = false;
  pass.tableOpen = false;
}

int32_t CandidateCount(const kesdrunState& app) {
  const int32_t count = app.jumpTableCandidateCount16;
  return count < 0 ? 0 : count > kMaxJumpTableCandidates16 ? kMaxJumpTableCandidates16 : count;
}

// Candidates are only ever added (at the end): the bitmap takes the
// starts of those it has not seen.
void SeeTableStarts(Pass& pass, int32_t count) {
  for (; pass.tableStartsSeen < count; ++pass.tableStartsSeen) {
    SetBit(pass.tableStarts, pass.app.jumpTableCandidates16[pass.tableStartsSeen]);
  }
}

// Whether a candidate may start at an offset from `from` through `to`.
bool TableStartIn(const Pass& pass, uint32_t from, uint32_t to) {
  for (uint32_t offset = from; offset <= to && offset <= 0xFFFF; ++offset) {
    if (HasBit(pass.tableStarts, offset)) return true;
  }
  return false;
}

// --- Texts

// Characters a text between functions is made of.
bool TextByte(uint8_t b) {
  if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || (b >= 0x61 && b <= 0x7C)) return true;
  return b != 0 && std::strchr("_:\\-%)(+=. &#'\n", b) != nullptr;
}

bool NoText(Pass& pass) {
  pass.stringRun = false;
  pass.tableJustEnded = false;
  return false;
}

// Ten characters of a longer text: DB "...".
void TextPiece(Pass& pass, const uint8_t* window, int32_t* last) {
  FormatDataText16(pass.app.instructionText, kItemTextMax + 1, window, kTextPiece, false);
  *last = static_cast<int32_t>(pass.index + kTextPiece - 1);
}

// The last characters of a text and its zero: DB "...",0. The text ends a
// block; zeros after it are filler, and a text may follow.
// (A text the segment's end cuts short ends there.)
void TextEnd(Pass& pass, const uint8_t* window, uint32_t zero, int32_t* last) {
  FormatDataText16(pass.app.instructionText, kItemTextMax + 1, window, zero, true);
  const uint64_t end = uint64_t(pass.index) + zero;
  *last = static_cast<int32_t>(end < pass.length ? end : pass.length - 1);
  pass.app.dataLineFlag = 1;
  pass.zeroRun = pass.stringRun = true;
}

// --- Zero and 0FFh runs

// A run of `value` bytes from the current one, within the segment: at most
// 10 bytes. It ends a block when a different byte (or the segment's end)
// stops it, or after 10 bytes when the byte at i + 11 differs (the byte at
// i + 10 is not looked at).
uint32_t CountRun(const Pass& pass, uint8_t value, bool* endsBlock) {
  const uint64_t i = pass.index;
  uint32_t n = 1;
  *endsBlock = false;
  for (uint32_t k = 1; k <= 9; ++k) {
    if (i + k >= pass.length || pass.Byte(i + k) != value) {
      *endsBlock = true;
      return n;
    }
    ++n;
  }
  *endsBlock = pass.Byte(i + 11) != value;
  return n;
}

void ListRun(Pass& pass, uint8_t value, int32_t* last) {
  bool endsBlock;
  const uint32_t n = CountRun(pass, value, &endsBlock);
  if (value == 0 && n <= 2) {
    DataItem(pass, n == 1 ? kDataByteZero : kDataTwoZeros, n, endsBlock, last);
    return;
  }
  WriteRunText(pass.app, n, value == 0xFF);
  if (endsBlock) pass.app.dataLineFlag = 1;
  *last = static_cast<int32_t>(pass.index + n - 1);
}

// The references of an item that was cut short are gone with it.
void ForgetReferences(kesdrunState& app) {
  ClearReferenceFlags(app);
  app.stringRefImm16 = app.menuRefImm16 = app.dialogRefImm16 = 0;
  app.hasWordOperand = 0;
  app.markImportLine = app.markReferenceLine = app.markExportLine = 0;
}

}  // namespace

Relocation Pass::Record(uint32_t k) const {
  const uint64_t at = relocationStart + uint64_t(k) * kRelocationRecordSize;
  auto word = [this, at](uint32_t field) {
    return static_cast<uint16_t>(BufferByte(at + field) | (BufferByte(at + field + 1) << 8));
  };
  return Relocation{BufferByte(at), BufferByte(at + 1), word(2), word(4), word(6)};
}

bool Pass::RecordAt(uint32_t offset, Relocation* record) const {
  if (relocationCount == 0 || offset > 0xFFFF || !app.relocationIndexTable) return false;
  const uint32_t number = app.relocationIndexTable[offset];
  if (number == 0 || number > relocationCount) return false;
  *record = Record(number - 1);
  return true;
}

bool IsEntry(const Pass& pass, uint32_t offset) {
  return pass.Number() == pass.app.neEntrySegment[0] && (offset & 0xFFFF) == pass.app.neEntryOffset[0];
}

bool ListRelocatedWord(Pass& pass, int32_t* last) {
  kesdrunState& app = pass.app;
  Relocation r;
  if (!pass.RecordAt(pass.index, &r) || r.flags != kTargetOrdinal) return false;
  if (r.sourceType != kSourceOffset && r.sourceType != kSourceSegment) return false;
  const ImportModuleRecord* module = ImportModule(app, r);
  if (!module) return false;
  const bool offset = r.sourceType == kSourceOffset;
  if (const char* name = ImportedFunctionName(*module, r.target2)) {
    std::snprintf(app.instructionText, sizeof app.instructionText, offset ? kDataOffset16 : kDataSeg16, name);
  } else {
    std::snprintf(app.instructionText, sizeof app.instructionText, offset ? kDataOffsetOrd16 : kDataSegOrd16,
                  module->name, r.target2);
  }
  BlankControlBytes(app.instructionText, std::strlen(app.instructionText));
  app.markImportLine = 1;
  *last = static_cast<int32_t>(pass.index + 1);
  return true;
}

void ForgetTableStarts(Pass& pass) {
  std::memset(pass.tableStarts, 0, sizeof pass.tableStarts);
  pass.tableStartsSeen = 0;
}

bool ListTableEntry(Pass& pass, int32_t* last) {
  kesdrunState& app = pass.app;
  const int32_t count = CandidateCount(app);
  if (count == 0) return false;
  const uint32_t i = pass.index;
  const uint32_t offset = pass.Offset(i);
  // No table open and none starting here: the candidates would all be
  // passed over.
  SeeTableStarts(pass, count);
  if (!pass.tableOpen && !HasBit(pass.tableStarts, offset)) return false;
  const uint16_t w = pass.Word(i), w2 = pass.Word(uint64_t(i) + 2);
  for (int32_t c = 0; c < count; ++c) {
    TableRun& t = pass.tables[c];
    const uint16_t start = app.jumpTableCandidates16[c];
    if (start != 0 && start == offset && app.jumpTableCandidateState16[c] == kCandidateArmed) {
      pass.Blank();
      ListWord(pass, w, last);
      t.open = pass.tableOpen = true;
      t.limit = static_cast<uint16_t>(offset);
      t.below = t.above = false;
      return true;
    }
    if (!t.open) continue;
    t.open = false;
    if (EndsTable(pass, t, offset, w, w2)) {
      pass.Blank();
      pass.zeroRun = true;
      pass.tableJustEnded = true;
      CloseTables(pass);
      return false;
    }
    ListWord(pass, w, last);
    t.open = pass.tableOpen = true;
    return true;
  }
  CloseTables(pass);
  return false;
}

bool ListText(Pass& pass, int32_t* last) {
  const uint32_t i = pass.index;
  const uint32_t offset = pass.Offset(i);
  // An exported entry and the program entry are code: no text starts
  // there, and a text running on ends before them.
  if ((pass.hasEntryOffsets && HasBit(pass.entryOffsets, offset)) || IsEntry(pass, offset)) {
    pass.longRun = false;
    return NoText(pass);
  }
  const uint8_t current = pass.Byte(i);
  const bool referenced = Marked(pass, offset, 2);
  uint8_t p1 = 0;
  const bool hasP1 = Behind(pass, 1, &p1);
  const bool afterReturn = hasP1 && (p1 == 0xC3 || p1 == 0xCB);
  const bool test = current == 0 || referenced || pass.tableJustEnded || (hasP1 && p1 == 0) ||
                    (afterReturn && PreviousStartedAt(pass, 1));
  // Most steps: no text may start here and none runs on.
  if (!test && !pass.longRun) return NoText(pass);

  // The window is read afresh at every step that looks at it; past the
  // segment it holds zeros.
  uint8_t window[kTextWindow];
  const uint64_t at = uint64_t(pass.app.segmentBufferOffset) + i;
  if (uint64_t(i) + kTextWindow <= pass.length && at + kTextWindow <= pass.bytesRead) {
    std::memcpy(window, pass.app.codeBuffer + at, kTextWindow);
  } else {
    for (uint32_t k = 0; k < kTextWindow; ++k) window[k] = pass.Byte(uint64_t(i) + k);
  }
  const void* firstZero = std::memchr(window, 0, kTextWindow);
  const uint32_t zero =
      firstZero ? static_cast<uint32_t>(static_cast<const uint8_t*>(firstZero) - window) : kTextWindow;

  if (test) {
    // Right after an instruction of 3 to 5 bytes no text starts (unless a
    // text just ended).
    uint8_t p3 = 0;
    if (!pass.stringRun && ((PreviousStartedAt(pass, 3) && !(Behind(pass, 3, &p3) && p3 == 0xCA)) ||
                            PreviousStartedAt(pass, 4) || PreviousStartedAt(pass, 5))) {
      return NoText(pass);
    }
    uint32_t count = 0;
    bool terminated = false;
    for (uint32_t k = 0; k < kTextPiece; ++k) {
      const uint8_t b = window[k];
      if (b == 0 && k > 0) {
        terminated = true;
        break;
      }
      if (b == 0 || referenced || TextByte(b)) {
        ++count;
      } else {
        return NoText(pass);
      }
    }
    if (current == 0) {
      if (count >= 6 || (window[1] == '.' && count >= 4) || (window[1] == '&' && count >= 5) || pass.stringRun) {
        // The zero before a text: the text follows on the next step.
        DataItem(pass, kDataByteZero, 1, false, last);
        pass.zeroRun = true;
        return true;
      }
      pass.zeroRun = true;
      return NoText(pass);
    }
    if (referenced || count >= 6 || (afterReturn && count >= 4) || (pass.stringRun && count >= 3) ||
        (current == '.' && count >= 4)) {
      pass.tableJustEnded = false;
      if (zero > kTextPiece) {
        TextPiece(pass, window, last);
        pass.longRun = true;
        return true;
      }
      if (!terminated && window[kTextPiece] != 0) return NoText(pass);
      TextEnd(pass, window, zero, last);
      return true;
    }
  }
  // The rest of a long text, whatever its bytes.
  if (!pass.longRun) return NoText(pass);
  pass.stringRun = false;
  if (zero > kTextPiece) {
    TextPiece(pass, window, last);
    return true;
  }
  pass.longRun = false;
  TextEnd(pass, window, zero, last);
  return true;
}

bool ListZeroBytes(Pass& pass, int32_t* last) {
  kesdrunState& app = pass.app;
  const uint32_t i = pass.index;
  const uint8_t b1 = pass.Byte(uint64_t(i) + 1), b2 = pass.Byte(uint64_t(i) + 2), b3 = pass.Byte(uint64_t(i) + 3);
  uint8_t p1 = 0, p2 = 0;
  const bool behind = Behind(pass, 1, &p1) && Behind(pass, 2, &p2);
  // The byte right before the program entry.
  if (IsEntry(pass, pass.Offset(i) + 1)) {
    DataItem(pass, kDataByteZero, 1, true, last);
    return true;
  }
  if (app.operandSizePrefix || app.addressSizePrefix) {
    pass.zeroRun = false;
    return false;
  }
  if (behind && ((p1 == 0xFF && p2 == 0xFF) || (p1 == 0 && b1 == 0x8C))) {
    DataItem(pass, kDataByteZero, 1, true, last);
    return true;
  }
  if (pass.zeroRun && b1 != 0) {
    DataItem(pass, kDataByteZero, 1, true, last);
    return true;
  }
  if (pass.zeroRun && b2 != 0) {
    DataItem(pass, kDataTwoZeros, 2, true, last);
    return true;
  }
  if (b1 != 0 || b2 != 0) pass.zeroRun = false;
  // A zero before push bp; mov bp, sp or mov ax, ds (function starts).
  if ((b1 == 0x55 && b2 == 0x8B && b3 == 0xEC) || (b1 == 0x8C && b2 == 0xD8)) {
    DataItem(pass, kDataByteZero, 1, true, last);
    return true;
  }
  if ((b1 == 0 && b2 == 0) || pass.zeroRun) {
    ListRun(pass, 0x00, last);
    pass.zeroRun = true;
    return true;
  }
  pass.zeroRun = false;
  return false;
}

bool ListFfBytes(Pass& pass, int32_t* last) {
  if (pass.Byte(uint64_t(pass.index) + 1) != 0xFF) return false;
  ListRun(pass, 0xFF, last);
  return true;
}

void CutAtTableStart(Pass& pass, uint32_t opIndex, int32_t* last) {
  kesdrunState& app = pass.app;
  const int32_t count = CandidateCount(app);
  if (count == 0 || *last <= static_cast<int32_t>(opIndex)) return;
  const uint32_t start = app.instructionAddress;
  const uint32_t lastOffset = start + (static_cast<uint32_t>(*last) - opIndex);
  SeeTableStarts(pass, count);
  if (!TableStartIn(pass, start + 1, lastOffset)) return;
  // Candidates in the order they were recorded: each one still inside the
  // item cuts it shorter, with a blank line of its own.
  uint32_t end = lastOffset;
  for (int32_t c = 0; c < count; ++c) {
    const uint32_t candidate = app.jumpTableCandidates16[c];
    if (app.jumpTableCandidateState16[c] != kCandidateArmed || candidate <= start || candidate > end) continue;
    pass.Blank();
    const uint32_t n = FormatCutItem(pass, opIndex, candidate - start);
    *last = static_cast<int32_t>(opIndex + n - 1);
    end = start + n - 1;
    app.dataLineFlag = 1;
    ForgetReferences(app);
  }
}

void CutAtSegmentEnd(Pass& pass, uint32_t first, uint32_t* lastIndex) {
  if (*lastIndex < pass.length || *lastIndex < pass.fillEnd) return;
  kesdrunState& app = pass.app;
  FormatCutItem(pass, first, pass.length - first);
  *lastIndex = pass.length - 1;
  // (What the cut item would have said about the end of a block is gone
  // with it.)
  app.dataLineFlag = 0;
  ForgetReferences(app);
}

void CutAtEntries(Pass& pass, uint32_t first, uint32_t* lastIndex) {
  kesdrunState& app = pass.app;
  if (!app.isNeFile) return;
  const uint32_t start = pass.Offset(first);
  const uint32_t lastOffset = start + (*lastIndex - first);
  // The program entry, until its banner is written, and the entries of the
  // entry table in this segment (their export lines stand there).
  uint32_t cut = UINT32_MAX;
  const uint32_t entry = app.neEntryOffset[0];
  if (!app.entryLineFound && pass.Number() == app.neEntrySegment[0] && entry > start && entry <= lastOffset) {
    cut = entry;
  }
  if (pass.hasEntryOffsets) {
    for (uint32_t offset = start + 1; offset <= lastOffset && offset < cut; ++offset) {
      if (HasBit(pass.entryOffsets, offset)) {
        cut = offset;
        break;
      }
    }
  }
  if (cut == UINT32_MAX) return;
  const uint32_t n = FormatCutItem(pass, first, cut - start, true);
  *lastIndex = first + n - 1;
  // The instruction (or run) goes on past the cut: the bytes end no block.
  app.dataLineFlag = 0;
  ForgetReferences(app);
}

}  // namespace pass16
