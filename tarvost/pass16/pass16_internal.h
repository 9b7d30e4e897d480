// The working state of one run of the 16-bit listing pass, shared by the
// segment loop (listing_pass16.cpp), the imported names
// (imported_names16.cpp), the data in code (code_data16.cpp) and the
// annotations and notes (reference_notes16.cpp). Nothing here outlives the
// pass.
#pragma once

#include <cstdint>

#include "app_state.h"
#include "listing_store.h"
#include "pass_common.h"

namespace pass16 {

constexpr uint32_t kRelocationRecordSize = 8;
// Relocation source types and target kinds (the flags' low two bits; bit 2
// makes a record additive).
constexpr uint8_t kSourceSegment = 2, kSourceFarPointer = 3, kSourceOffset = 5;
constexpr uint8_t kTargetInternal = 0, kTargetOrdinal = 1, kTargetName = 2;
constexpr uint8_t kAdditive = 4;
// An internal reference to a movable segment goes through the entry table.
constexpr uint16_t kMovableSegment = 0xFF;
using ::kMaxItemBytes;
// No item was listed yet in this segment pass.
constexpr uint32_t kNoItem = 0xFFFFFFFFu;
// A jump-table candidate recorded (and armed again for the listing pass).
constexpr uint32_t kCandidateArmed = 12;
constexpr uint32_t kBitmapBytes = 65536 / 8;

// One relocation record as the file holds it.
struct Relocation {
  uint8_t sourceType;
  uint8_t flags;
  uint16_t offset;
  uint16_t target1;  // module index, or segment number (FFh: movable)
  uint16_t target2;  // ordinal or name offset, or offset or entry ordinal
  bool IsImport() const { return flags == 1 || flags == 2 || flags == 5; }
};

// A 16-bit jump table being listed.
struct TableRun {
  uint16_t limit = 0;
  bool open = false, below = false, above = false;
};

struct Pass : PassWriter {
  explicit Pass(kesdrunState& a) : PassWriter(a) {}
  uint32_t bytesRead = 0;  // bytes of the examined file in codeBuffer

  // --- The segment being listed
  uint32_t segment = 0;  // index s (the segment's number is s + 1)
  char numberText[4] = {};  // its number as the item lines show it (%04lu)
  uint32_t length = 0;   // bytes listed (codeEndIndex)
  uint32_t segmentLength = 0;  // the length the segment table gives
  // The end of the zero fill the loader puts after the segment's bytes, up
  // to its minimum allocation: an item may run into it, never past it.
  // `length` where there is no fill (raw code, a segment the file cuts
  // short).
  uint32_t fillEnd = 0;
  uint32_t relocationCount = 0;
  uint64_t relocationStart = 0;  // buffer position of the first record
  // Some segment wrote to the relocation index since it was last cleared.
  bool relocationIndexUsed = false;
  uint32_t index = 0;

  // --- Data in code
  bool zeroRun = false, stringRun = false, longRun = false, tableJustEnded = false;
  uint32_t previousStart = kNoItem;  // offset of the previous item's start
  TableRun tables[kMaxJumpTableCandidates16];
  // Some table run may be open (none is while this is false).
  bool tableOpen = false;
  // The starts of the first tableStartsSeen jump-table candidates, as a
  // bitmap: most steps have none at their offset and no table open, and
  // need not look at the candidates one by one.
  uint8_t tableStarts[kBitmapBytes] = {};
  int32_t tableStartsSeen = 0;

  // --- Lookup aids: item and control ids in use, and the offsets of this
  // segment that have an entry of the entry table.
  uint8_t itemIds[kBitmapBytes] = {};
  uint8_t controlIds[kBitmapBytes] = {};
  uint8_t entryOffsets[kBitmapBytes] = {};
  bool hasEntryOffsets = false;
  // The ordinals of this segment's entries in offset order (ordinals of one
  // offset rising), and, built once a pass, the exports of each ordinal in
  // table order: exportOrder[exportStart[k]] up to exportStart[k + 1].
  uint16_t segmentEntries[kMaxEntrySlots] = {};
  uint32_t segmentEntryCount = 0;
  uint16_t exportStart[kMaxEntrySlots + 1] = {};
  uint16_t exportOrder[kMaxExports] = {};

  uint32_t Number() const { return segment + 1; }
  // Bytes of the segment by index; 0 outside it.
  uint8_t Byte(uint64_t i) const {
    if (i >= length) return 0;
    return BufferByte(uint64_t(app.segmentBufferOffset) + i);
  }
  uint16_t Word(uint64_t i) const { return static_cast<uint16_t>(Byte(i) | (Byte(i + 1) << 8)); }
  // Bytes of codeBuffer by position; 0 outside what was read.
  uint8_t BufferByte(uint64_t pos) const { return pos < bytesRead ? app.codeBuffer[pos] : 0; }
  // The offset of index i: 16 bits, as the address field prints it.
  uint32_t Offset(uint64_t i) const { return static_cast<uint32_t>((i + app.imageBase + app.codeRva) & 0xFFFF); }

  // Record k (from 0) of the segment's relocations.
  Relocation Record(uint32_t k) const;
  // The record the relocation index names at offset, if any.
  bool RecordAt(uint32_t offset, Relocation* record) const;
};

inline bool HasBit(const uint8_t* bits, uint32_t v) { return v <= 0xFFFF && (bits[v >> 3] & (1u << (v & 7))); }
inline void SetBit(uint8_t* bits, uint32_t v) {
  if (v <= 0xFFFF) bits[v >> 3] |= static_cast<uint8_t>(1u << (v & 7));
}

// --- Imported names (imported_names16.cpp)

// Names the functions the segment's import records reach, adding one
// function record per ordinal to the module's import record.
void NameImportedFunctions(Pass& pass);
// The import record of a relocation's module, or null when its module
// index names no module.
ImportModuleRecord* ImportModule(kesdrunState& app, const Relocation& r);
// The name of the module's function with this ordinal (hint), or null.
const char* ImportedFunctionName(const ImportModuleRecord& module, uint16_t ordinal);

// --- Data in code (code_data16.cpp). Each returns true when the bytes at
// pass.index became an item (its text in instructionText, *last its last
// index).
bool ListRelocatedWord(Pass& pass, int32_t* last);
bool ListTableEntry(Pass& pass, int32_t* last);
// Whether ListTableEntry can take the current bytes: some table is open, a
// candidate start was not yet seen, or one starts at this offset.
inline bool MayBeTableEntry(const Pass& pass) {
  const int32_t count = pass.app.jumpTableCandidateCount16;
  if (count <= 0) return false;
  return pass.tableOpen || pass.tableStartsSeen < count || HasBit(pass.tableStarts, pass.Offset(pass.index));
}
// The candidates were cleared (a new segment): their starts are forgotten.
void ForgetTableStarts(Pass& pass);
bool ListText(Pass& pass, int32_t* last);
bool ListZeroBytes(Pass& pass, int32_t* last);
bool ListFfBytes(Pass& pass, int32_t* last);
// The cuts after an item was decoded at opIndex: a jump-table start, the
// program entry or the entry of an export inside it ends the item just
// before. Entries are looked for in the whole item, from its first prefix
// byte at `first` on, so that each has its banner or export lines and its
// code is decoded from its start.
void CutAtTableStart(Pass& pass, uint32_t opIndex, int32_t* last);
void CutAtEntries(Pass& pass, uint32_t first, uint32_t* lastIndex);
// An item from `first` through *lastIndex that runs past the segment's
// bytes and its fill is cut at the segment's end and listed as its bytes.
void CutAtSegmentEnd(Pass& pass, uint32_t first, uint32_t* lastIndex);
// The program entry is in this segment at this offset.
bool IsEntry(const Pass& pass, uint32_t offset);

// --- Annotations and notes (reference_notes16.cpp)

// Builds the id bitmaps and the exports by ordinal (pass start), and the
// entry offsets of the segment.
void BuildIdBitmaps(Pass& pass);
void IndexExports(Pass& pass);
void MarkEntryOffsets(Pass& pass);
// The relocated operand of the item whose opcode is at itemStart and whose
// last byte is at lastIndex, then its menu, dialog, control and string
// notes.
void WriteItemNotes(Pass& pass, uint32_t itemStart, uint32_t lastIndex);
// Whether the item may have notes: a word operand in a segment with
// relocations, or an immediate that may name a menu, dialog or text (of an
// NE file or a .COM program).
inline bool HasItemNotes(const Pass& pass) {
  const kesdrunState& app = pass.app;
  return (app.hasWordOperand && pass.relocationCount != 0) ||
         (app.annotateReferences && (app.isNeFile || app.dosStyleFile) &&
          (app.menuRefImm16 | app.menuRefImm8 | app.dialogRefImm16 | app.dialogRefImm8 | app.stringRefImm16 |
           app.stringRefImm8));
}
// The export lines of the item at instructionAddress.
void WriteExportLines(Pass& pass);

}  // namespace pass16
