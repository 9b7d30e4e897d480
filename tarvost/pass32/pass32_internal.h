// The working state of one run of the 32-bit listing pass, shared by the
// step loop (listing_pass32.cpp), the data rules (code_data32.cpp) and the
// reference notes (reference_notes32.cpp). Nothing here outlives the pass.
#pragma once

#include <cstdint>

#include "app_state.h"
#include "listing_store.h"
#include "pass_common.h"

namespace pass32 {

// Values of listed jump-table entries remembered while a table run is open;
// when the list is full each further value takes the last slot.
constexpr int kTableValueSlots = 300;
using ::kMaxItemBytes;
// Bytes past the data object that the pass may look at (a text that runs
// on, a name compared there).
constexpr uint32_t kDataReach = kStringTextMax + 64;
// Bytes after those read that the pass clears before it starts (the open
// leaves the whole buffer zeroed; the pass never looks this far beyond).
constexpr uint32_t kClearedTail = 4096;

// A menu or dialog name as texts are compared with it: upper-cased, with
// its length.
constexpr uint32_t kNameCompareMax = sizeof(DialogRecord::name) - 1;
static_assert(sizeof(MenuRecord::name) - 1 <= kNameCompareMax, "menu names fit");
struct FoldedName {
  uint32_t length = 0;
  char text[kNameCompareMax] = {};
};

struct Pass : PassWriter {
  explicit Pass(kesdrunState& a) : PassWriter(a) {}

  // --- Position
  uint32_t index = 0;      // current byte in codeBuffer
  uint32_t bytesRead = 0;  // bytes of the examined file read into codeBuffer
  // Address of the previous item line (instructionAddress when the step
  // began) and the number of that line, or -1 when none was written.
  uint32_t previousAddress = 0;
  int64_t previousItemLine = -1;
  bool secondBannerWritten = false;

  // --- Data in code
  bool zeroRun = false;
  bool tableRun = false;
  uint32_t tableValues[kTableValueSlots] = {};
  int tableCount = 0;
  // Look-ahead of the current step: the dword at i, whose upper bytes are
  // the bytes at i + 1, i + 2 and i + 3.
  uint32_t y = 0;
  uint8_t B1() const { return static_cast<uint8_t>(y >> 8); }
  uint8_t B2() const { return static_cast<uint8_t>(y >> 16); }
  uint8_t B3() const { return static_cast<uint8_t>(y >> 24); }

  // --- Cuts at exports and the entry: no export or entry address lies
  // above cutsCheckedFrom and below nextCut.
  uint64_t cutsCheckedFrom = UINT64_MAX;
  uint64_t nextCut = 0;

  // --- The import note of the current item, written after its other notes.
  bool importNote = false;
  char importText[kPassLineSize] = {};

  // --- Lookup aids, built at the start from the tables. When memory for
  // them is short they stay null and the tables are searched in full.
  void* aids = nullptr;
  uint16_t* exportOrder = nullptr;  // export indexes sorted by address
  uint32_t exportOrderCount = 0;
  uint32_t exportCursor = 0;  // first export whose address is not below the last item's
  // The address the exports were last looked up for, and the next export
  // address above it: items in between have none.
  uint64_t exportCheckedAddress = UINT64_MAX;
  uint64_t nextExportAddress = 0;
  // The first menu item and the first control of each 16-bit id, in table
  // order: 0 for none, else 1 + menu x kMaxMenuItems + item (dialog x
  // kMaxDialogControls + control).
  uint16_t* firstItem = nullptr;
  uint16_t* firstControl = nullptr;
  // The names of the menus and dialogs, folded once for the comparisons
  // with the texts items point at.
  FoldedName menuNames[kMaxMenus];
  FoldedName dialogNames[kMaxDialogs];
  // Import slots of a module run in steps of 4 from its first function's.
  bool importSlotsInStep[kMaxImportModules] = {};

  // --- Bounded reads of codeBuffer: bytes outside it read as 0.
  uint8_t Byte(uint64_t i) const {
    return i < app.codeBufferSize ? app.codeBuffer[i] : 0;
  }
  uint32_t Dword(uint64_t i) const {
    if (i + 4 <= app.codeBufferSize) {
      const uint8_t* b = app.codeBuffer + i;
      return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    return Byte(i) | (Byte(i + 1) << 8) | (Byte(i + 2) << 16) | (static_cast<uint32_t>(Byte(i + 3)) << 24);
  }
  // The dword whose last byte is at i (bytes before the buffer read as 0).
  uint32_t LastDword(uint32_t i) const {
    if (i >= 3) return Dword(i - 3);
    uint32_t v = 0;
    for (uint32_t k = 0; k <= i; ++k) v |= static_cast<uint32_t>(Byte(k)) << (8 * (k + 3 - i));
    return v;
  }

  // Address of index i, and the index of an address.
  uint32_t Address(uint32_t i) const { return i + app.imageBase + app.codeRva + app.secondObjectDelta; }
  uint32_t IndexOf(uint32_t address) const {
    return address - app.imageBase - app.codeRva - app.secondObjectDelta;
  }
};

// --- Data in code (code_data32.cpp)

// Takes the look-ahead of the step at i: the dword there (B1 to B3 are its
// upper bytes), with the bytes past the end of the code read as zero; Y2 is
// read only by the table check that needs it.
inline void TakeLookAhead(Pass& pass, uint32_t i) {
  pass.y = pass.Dword(i);
  const uint32_t left = pass.app.codeEndIndex - i;
  if (left < 4) pass.y &= (1u << (8 * left)) - 1;
}
// Y2 of the step at i: the dword at i + 4, or 0 when i + 4 is not below
// codeEndIndex.
inline uint32_t LookAheadY2(const Pass& pass, uint32_t i) {
  return uint64_t(i) + 4 < pass.app.codeEndIndex ? pass.Dword(uint64_t(i) + 4) : 0;
}
// Zero rule and 0FFh rule for the byte at pass.index: true when the bytes
// became a data item (text in instructionText, *last its last index).
bool ListZeroBytes(Pass& pass, int32_t* last);
bool ListFfBytes(Pass& pass, int32_t* last);
// The DWORD jump-table check (PE files): true when the step lists a table
// entry (4 bytes, text in instructionText).
bool CheckTableEntry(Pass& pass);
inline bool ListTableEntry(Pass& pass) {
  const kesdrunState& app = pass.app;
  // Nearly every step: no table is open, none starts here, and the dword
  // here does not look like an address near this one.
  if (!pass.tableRun && (pass.y >> 16) != (app.instructionAddress >> 16) &&
      !(app.jumpTableState == 2 && app.jumpTableStarts[0] == app.instructionAddress)) {
    return false;
  }
  return CheckTableEntry(pass);
}
// The byte goes to the dispatch: the table run ends.
inline void CloseTableRun(Pass& pass) {
  if (pass.tableRun || pass.tableCount) {
    pass.tableRun = false;
    pass.tableCount = 0;
  }
}
// An item decoded at opIndex that runs into a pending jump-table start is
// cut just before it and listed as bytes (only while a start is pending).
void CutAtTableStart(Pass& pass, uint32_t opIndex, int32_t* last);
// An item from `first` (at instructionAddress) through *lastIndex that an
// export's address or the program entry lies inside is cut just before
// it and listed as its bytes, so that each has its lines and its code is
// decoded from its start. Returns the new last index.
uint32_t CutAtEntry(Pass& pass, uint32_t first, uint32_t lastIndex);
inline void CutAtEntries(Pass& pass, uint32_t first, uint32_t* lastIndex) {
  // Nearly every item lies between the last address looked up and the next
  // export or entry address above it.
  const uint32_t address = pass.app.instructionAddress;
  if (address >= pass.cutsCheckedFrom && uint64_t(address) + (*lastIndex - first) < pass.nextCut) return;
  *lastIndex = CutAtEntry(pass, first, *lastIndex);
}
// An item from `first` through *lastIndex that runs past the end of the
// code takes bytes that are not the code's: it is cut at the end and
// listed as its bytes.
void CutAtCodeEnd(Pass& pass, uint32_t first, uint32_t* lastIndex);
inline void CutAtTheCodeEnd(Pass& pass, uint32_t first, uint32_t* lastIndex) {
  if (*lastIndex >= pass.app.codeEndIndex) CutAtCodeEnd(pass, first, lastIndex);
}

// --- Reference notes (reference_notes32.cpp)

// Builds the lookup aids (pass start) and releases them (pass end).
void BuildLookupAids(Pass& pass);
void FreeLookupAids(Pass& pass);

inline bool HasReferenceFlags(const kesdrunState& app) {
  return (app.directBranchFlag | app.directAddressFlag | app.indirectValueFlag | app.stringRefImm8 |
          app.stringRefImm32 | app.menuRefImm8 | app.menuRefImm32 | app.dialogRefImm8 | app.dialogRefImm32) != 0;
}

// Steps 1 to 5 of the notes for an item whose last byte is at i: import
// lookup (kept in pass.importNote), menu, dialog, control and string-data
// notes.
void WriteReferenceNotes(Pass& pass, uint32_t i);
// Export lines, the import note and the entry banner of the item.
void WriteExportLines(Pass& pass);
// Between the last address looked up and the next export address there
// are no exports.
inline bool NoExportsHere(const Pass& pass) {
  const uint32_t address = pass.app.instructionAddress;
  return pass.exportOrder && address > pass.exportCheckedAddress && address < pass.nextExportAddress;
}
// The lowest export address above `address`; UINT64_MAX when there is
// none.
uint64_t NextExportAddress(const Pass& pass, uint32_t address);
void WriteImportNote(Pass& pass);
void WriteEntryBanner(Pass& pass);

}  // namespace pass32
