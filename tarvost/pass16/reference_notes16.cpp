// Operand annotations and reference notes of the 16-bit pass: a relocated
// operand is rewritten to name what the loader puts there (an imported
// function, or a segment and offset of the file itself); notes before the
// item name the menus, dialogs, dialog controls and texts its immediate
// refers to; export lines name the entries at its offset.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "listing_format.h"
#include "pass16_internal.h"
#include "pass_common.h"
#include "resources.h"

namespace pass16 {

namespace {

// A dos-style file's offsets start at 100h; its data is read from there.
constexpr uint32_t kComStart = 0x100;
// Lengths of the immediate texts an annotation replaces: a word
// ("%04X") and a selector and offset ("%04X:%04X").
constexpr size_t kWordText = 4, kFarText = 9;
// A text in the code segment is noted from this many characters on.
constexpr uint32_t kCodeTextMin = 4;

uint32_t MenuCount(const kesdrunState& app) { return app.menuCount < kMaxMenus ? app.menuCount : kMaxMenus; }
uint32_t DialogCount(const kesdrunState& app) { return app.dialogCount < kMaxDialogs ? app.dialogCount : kMaxDialogs; }
uint32_t ItemCount(const MenuRecord& m) { return m.itemCount < kMaxMenuItems ? m.itemCount : kMaxMenuItems; }
uint32_t ControlCount(const DialogRecord& d) {
  return d.controlCount < kMaxDialogControls ? d.controlCount : kMaxDialogControls;
}

// --- Data segments. A dos-style file has one: segment 1, the file itself.

uint32_t DataSegmentCount(const kesdrunState& app) {
  if (app.dosStyleFile) return 1;
  return app.neDataSegments[0] < kMaxSections ? app.neDataSegments[0] : kMaxSections;
}
uint32_t DataSegmentNumber(const kesdrunState& app, uint32_t k) {
  return app.dosStyleFile ? 1 : app.neDataSegments[k + 1];
}

// Where value v lies in codeBuffer when taken as an offset into segment
// `number`, and where that segment's bytes end there; false when v is not
// within the segment (a dos-style program's offsets start at 100h) or the
// segment was not read.
bool SegmentPosition(const Pass& pass, uint32_t number, uint32_t v, uint64_t* pos, uint64_t* end) {
  const kesdrunState& app = pass.app;
  if (number == 0 || number > kMaxSections) return false;
  const SectionRecord& s = app.sectionTable[number - 1];
  const uint32_t within = app.dosStyleFile && v >= kComStart ? v - kComStart : v;
  if (within >= s.rawSize || s.rawOffset < app.codeFileOffset) return false;
  const uint64_t base = uint64_t(s.rawOffset) - app.codeFileOffset;
  const uint64_t at = base + within;
  *pos = at;
  *end = base + s.rawSize;
  if (*end > pass.bytesRead) *end = pass.bytesRead;
  return at < *end;
}

// The text at pos is `name` without regard to case, and ends there.
bool NameAt(const Pass& pass, uint64_t pos, uint64_t end, const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || pos + length > end) return false;
  for (size_t k = 0; k < length; ++k) {
    uint8_t a = pass.BufferByte(pos + k), b = static_cast<uint8_t>(name[k]);
    if (a >= 'a' && a <= 'z') a = static_cast<uint8_t>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 32);
    if (a != b) return false;
  }
  return pos + length == end || pass.BufferByte(pos + length) == 0;
}

// Some data segment holds `name` at offset v.
bool NameInDataSegments(const Pass& pass, uint32_t v, const char* name) {
  for (uint32_t k = 0; k < DataSegmentCount(pass.app); ++k) {
    uint64_t pos, end;
    if (SegmentPosition(pass, DataSegmentNumber(pass.app, k), v, &pos, &end) && NameAt(pass, pos, end, name)) {
      return true;
    }
  }
  return false;
}

// A note block: a blank line, the note and its separator, both with the
// reference mark.
void NoteBlock(Pass& pass, const char* note) {
  pass.Blank();
  pass.app.markReferenceLine = 1;
  pass.Write(note);
  pass.app.markReferenceLine = 1;
  pass.Write(kSeparatorLine);
}

// --- The relocated operand

// Replaces the last `cut` characters of the item text by `text` (which may
// hold names taken from the files).
void ReplaceTail(kesdrunState& app, size_t cut, const char* text) {
  char* item = app.instructionText;
  size_t length = std::strlen(item);
  length = length > cut ? length - cut : 0;
  std::snprintf(item + length, sizeof app.instructionText - length, "%s", text);
  BlankControlBytes(item + length, std::strlen(item + length));
}

// "%s.Ord{%04Xh}" with the module's name and the ordinal, or the name of
// the function the module's records give the ordinal.
void ImportText(const ImportModuleRecord& module, uint16_t ordinal, char* out, size_t size) {
  if (const char* name = ImportedFunctionName(module, ordinal)) {
    std::snprintf(out, size, "%s", name);
  } else {
    std::snprintf(out, size, "%s.Ord{%04Xh}", module.name, ordinal);
  }
}

// The entry of a movable segment that an internal reference names by its
// ordinal.
bool EntryOf(const kesdrunState& app, uint16_t ordinal, uint16_t* segment, uint16_t* offset) {
  if (ordinal >= kMaxEntrySlots) return false;
  *segment = app.neEntrySegment[ordinal];
  *offset = app.neEntryOffset[ordinal];
  return true;
}

void AnnotateOperand(Pass& pass, uint32_t itemStart, uint32_t lastIndex) {
  kesdrunState& app = pass.app;
  // The record sits at the operand: the word after the opcode, or after
  // a ModR/M byte and a displacement.
  const uint32_t itemEnd = itemStart + (lastIndex - pass.index);
  Relocation r;
  bool wordForm = false;
  if (pass.RecordAt(itemStart + 1, &r)) {
    wordForm = true;
  } else if (!(itemStart + 3 <= itemEnd && pass.RecordAt(itemStart + 3, &r)) &&
             !(itemStart + 4 <= itemEnd && pass.RecordAt(itemStart + 4, &r))) {
    return;
  }
  const uint8_t first = pass.Byte(pass.index);
  if (first == 0xC7 || first == 0xBF) wordForm = true;

  char text[kPassLineSize];
  const ImportModuleRecord* module = r.IsImport() ? ImportModule(app, r) : nullptr;
  if (r.IsImport() && !module) return;
  char name[kPassLineSize] = {};
  if (module) ImportText(*module, r.target2, name, sizeof name);
  uint16_t segment = 0, offset = 0;
  switch (r.sourceType) {
    case kSourceFarPointer:
      if (module) {
        ReplaceTail(app, kFarText, name);
        app.markImportLine = 1;
        return;
      }
      if (r.flags != kTargetInternal) return;
      if (r.target1 == kMovableSegment) {
        if (!EntryOf(app, r.target2, &segment, &offset)) return;
      } else {
        segment = r.target1;
        offset = r.target2;
      }
      std::snprintf(text, sizeof text, "%04d.%04Xh", segment, offset);
      ReplaceTail(app, kFarText, text);
      app.markImportLine = 0;
      return;
    case kSourceOffset:
      if (module) {
        std::snprintf(text, sizeof text, "OFFSET ADDR of %s", name);
        ReplaceTail(app, kWordText, text);
        app.markImportLine = 1;
        return;
      }
      if (r.flags != kTargetInternal) return;
      std::snprintf(text, sizeof text, "WORD_VALUE_AT_ADDRESS %04d.%04Xh", r.target1, r.target2);
      ReplaceTail(app, kWordText, text);
      app.markImportLine = 0;
      return;
    case kSourceSegment:
      if (module) {
        std::snprintf(text, sizeof text, "SEGMENT ADDR of %s", name);
        ReplaceTail(app, kWordText, text);
        app.markImportLine = 1;
        return;
      }
      if (r.flags != kTargetInternal) return;
      if (r.target1 == kMovableSegment) {
        if (!EntryOf(app, r.target2, &segment, &offset)) return;
        std::snprintf(text, sizeof text, "SEG ADDR of Segment %04d", segment);
        ReplaceTail(app, kWordText, text);
      } else if (wordForm) {
        std::snprintf(text, sizeof text, "SEG ADDR of Segment %04lu", static_cast<unsigned long>(r.target1));
        ReplaceTail(app, kWordText, text);
      } else {
        // The segment part of a far address: its offset is the word before
        // the segment word, which ends the item.
        const uint16_t farOffset = lastIndex >= 3 ? pass.Word(lastIndex - 3) : 0;
        std::snprintf(text, sizeof text, "%04d.%04X", r.target1, farOffset);
        ReplaceTail(app, kFarText, text);
      }
      app.markImportLine = 0;
      return;
    default:
      return;
  }
}

// --- Menus, dialogs and controls

// The immediate the flags point at: the last byte, else the last word.
// (Past the segment's bytes, its zero fill, as the handler read it.)
uint32_t ItemValue(const Pass& pass, uint32_t lastIndex, bool byte) {
  return byte ? pass.Byte(lastIndex) : pass.Byte(uint64_t(lastIndex) - 1) | (pass.Byte(lastIndex) << 8);
}

void MenuNotes(Pass& pass, uint32_t lastIndex) {
  kesdrunState& app = pass.app;
  app.menuRefImm16 = 0;
  const uint32_t v = ItemValue(pass, lastIndex, app.menuRefImm8 != 0);
  app.menuRefImm8 = 0;
  if (v == 0) return;
  const bool itemIdUsed = HasBit(pass.itemIds, v);
  for (uint32_t m = 0; m < MenuCount(app); ++m) {
    MenuRecord& menu = app.menus[m];
    const bool byName = menu.menuId == 0 && NameInDataSegments(pass, v, menu.name);
    if (byName) app.stringRefImm16 = 0;
    if ((menu.menuId != 0 && menu.menuId == v) || byName) {
      menu.referenced = 1;
      FormatMenuNote(app.noteLine, sizeof app.noteLine, menu.name);
      NoteBlock(pass, app.noteLine);
      app.menuRefFound = 1;
    }
    if (!itemIdUsed) continue;
    for (uint32_t k = 0; k < ItemCount(menu); ++k) {
      MenuItemRecord& item = menu.items[k];
      if (item.id != v) continue;
      item.referenced = 1;
      FormatMenuItemNote(app.noteLine, sizeof app.noteLine, menu.name, item.text);
      NoteBlock(pass, app.noteLine);
      app.menuRefFound = 1;
      return;
    }
  }
}

void DialogNotes(Pass& pass, uint32_t lastIndex) {
  kesdrunState& app = pass.app;
  const uint32_t v = ItemValue(pass, lastIndex, app.dialogRefImm8 != 0);
  if (v == 0) return;
  for (uint32_t d = 0; d < DialogCount(app); ++d) {
    DialogRecord& dialog = app.dialogs[d];
    const bool byName = dialog.dialogId == 0 && NameInDataSegments(pass, v, dialog.name);
    if (dialog.dialogId != v && !byName) continue;
    if (byName) app.stringRefImm16 = 0;
    dialog.referenced = 1;
    FormatDialogNote(app.noteLine, sizeof app.noteLine, dialog.name);
    NoteBlock(pass, app.noteLine);
    app.dialogRefFound = 1;
    return;
  }
}

void ControlNotes(Pass& pass, uint32_t lastIndex) {
  kesdrunState& app = pass.app;
  app.dialogRefImm16 = 0;
  const uint32_t v = ItemValue(pass, lastIndex, app.dialogRefImm8 != 0);
  app.dialogRefImm8 = 0;
  if (v == 0 || v == kIdOkButton || v == kIdCancelButton || v == kIdStatic || !HasBit(pass.controlIds, v)) return;
  for (uint32_t d = 0; d < DialogCount(app); ++d) {
    DialogRecord& dialog = app.dialogs[d];
    for (uint32_t c = 0; c < ControlCount(dialog); ++c) {
      DialogControlRecord& control = dialog.controls[c];
      if (control.controlId != v) continue;
      control.referenced = 1;
      char text[kControlTextMax + 1];
      ReadControlText(app, control.textOffset, false, text);
      FormatControlNote(app.noteLine, sizeof app.noteLine, dialog.name, control.controlId, text);
      NoteBlock(pass, app.noteLine);
      app.dialogRefFound = 1;
      return;
    }
  }
}

// --- String data

// The quoted text that starts at pos (before end), when a reference may
// point at it: a string byte whose predecessor is none (or, in a
// dos-style file, a "$"). Returns its length with the quote, 0 for none.
uint32_t TextAt(const Pass& pass, uint64_t pos, uint64_t end, char* text /* kStringTextMax + 2 */) {
  const bool dos = pass.app.dosStyleFile != 0;
  if (!StringByte(pass.BufferByte(pos))) return 0;
  if (pos > 0) {
    const uint8_t before = pass.BufferByte(pos - 1);
    if (StringByte(before) && !(dos && before == '$')) return 0;
  }
  uint32_t n = 0;
  text[n++] = '"';
  while (n - 1 < kStringTextMax && pos + n - 1 < end) {
    const uint8_t c = pass.BufferByte(pos + n - 1);
    if (!StringByte(c) || (dos && c == '$')) break;
    text[n++] = static_cast<char>(c);
  }
  text[n] = '\0';
  return n;
}

// One string note: the note line with the first piece, then the
// continuation lines; the first piece goes to the pool. The item's first
// string note has a blank line before it.
void StringNote(Pass& pass, bool codeSegment, uint32_t number, const char* text, uint32_t n, bool* any) {
  kesdrunState& app = pass.app;
  char inner[kPieceMax + 1];
  const uint32_t cut = CutFirstPiece(text, n, inner);
  AddToStringPool(app, inner);
  if (!*any) pass.Blank();
  *any = true;
  FormatStringDataNote16(app.noteLine, sizeof app.noteLine, codeSegment, number, inner);
  app.markReferenceLine = 1;
  pass.Write(app.noteLine);
  char piece[kPieceMax + 1];
  for (uint32_t at = cut; NextPiece(text, n, &at, piece);) {
    FormatStringContinuation(app.noteLine, sizeof app.noteLine, true, piece);
    app.markReferenceLine = 1;
    pass.Write(app.noteLine);
  }
}

void StringNotes(Pass& pass, uint32_t lastIndex) {
  kesdrunState& app = pass.app;
  const uint32_t v = ItemValue(pass, lastIndex, app.stringRefImm8 != 0);
  bool any = false;
  char text[kStringTextMax + 2];
  if (v >= app.dataRva) {
    for (uint32_t k = 0; k < DataSegmentCount(app); ++k) {
      const uint32_t number = DataSegmentNumber(app, k);
      uint64_t pos, end;
      if (!SegmentPosition(pass, number, v, &pos, &end)) continue;
      const uint32_t n = TextAt(pass, pos, end, text);
      // (The pool's room is looked at before every text it takes.)
      if (n != 0 && StringPoolHasRoom(app)) StringNote(pass, false, number, text, n, &any);
    }
    if (app.isNeFile) {
      uint64_t pos, end;
      if (SegmentPosition(pass, pass.Number(), v, &pos, &end)) {
        const uint32_t n = TextAt(pass, pos, end, text);
        if (n > kCodeTextMin && StringPoolHasRoom(app)) {
          // The text will be listed as text when the pass reaches it.
          if (app.jumpMarkMemory) app.jumpMarkMemory[v & 0xFFFF] |= 2;
          StringNote(pass, true, pass.Number(), text, n, &any);
        }
      }
    }
  }
  app.markReferenceLine = 0;
  app.stringRefImm16 = 0;
  if (any) {
    app.markReferenceLine = 1;
    pass.Write(kSeparatorLine);
  }
}

}  // namespace

void BuildIdBitmaps(Pass& pass) {
  const kesdrunState& app = pass.app;
  for (uint32_t m = 0; m < MenuCount(app); ++m) {
    for (uint32_t k = 0; k < ItemCount(app.menus[m]); ++k) SetBit(pass.itemIds, app.menus[m].items[k].id);
  }
  for (uint32_t d = 0; d < DialogCount(app); ++d) {
    for (uint32_t c = 0; c < ControlCount(app.dialogs[d]); ++c) SetBit(pass.controlIds, app.dialogs[d].controls[c].controlId);
  }
}

// The highest ordinal the entry slots hold.
inline uint32_t LastEntryOrdinal(const kesdrunState& app) {
  return app.maxExportOrdinal < kMaxEntrySlots ? app.maxExportOrdinal : kMaxEntrySlots - 1;
}

void IndexExports(Pass& pass) {
  const kesdrunState& app = pass.app;
  std::memset(pass.exportStart, 0, sizeof pass.exportStart);
  if (!app.hasExports || !app.exportOrdinals) return;
  const uint32_t last = LastEntryOrdinal(app);
  const uint32_t exports = app.exportCount < kMaxExports ? app.exportCount : kMaxExports;
  // Counts per ordinal, their running sums, then the exports in table order.
  for (uint32_t e = 0; e < exports; ++e) {
    if (app.exportOrdinals[e] <= last) ++pass.exportStart[app.exportOrdinals[e] + 1];
  }
  for (uint32_t k = 0; k <= last; ++k) pass.exportStart[k + 1] += pass.exportStart[k];
  uint16_t next[kMaxEntrySlots];
  std::memcpy(next, pass.exportStart, sizeof next);
  for (uint32_t e = 0; e < exports; ++e) {
    const uint32_t k = app.exportOrdinals[e];
    if (k <= last) pass.exportOrder[next[k]++] = static_cast<uint16_t>(e);
  }
}

void MarkEntryOffsets(Pass& pass) {
  const kesdrunState& app = pass.app;
  std::memset(pass.entryOffsets, 0, sizeof pass.entryOffsets);
  pass.hasEntryOffsets = false;
  pass.segmentEntryCount = 0;
  if (!app.hasExports) return;
  const uint32_t last = LastEntryOrdinal(app);
  for (uint32_t k = 0; k <= last; ++k) {
    if (app.neEntrySegment[k] != pass.Number()) continue;
    SetBit(pass.entryOffsets, app.neEntryOffset[k]);
    pass.hasEntryOffsets = true;
    pass.segmentEntries[pass.segmentEntryCount++] = static_cast<uint16_t>(k);
  }
  std::stable_sort(pass.segmentEntries, pass.segmentEntries + pass.segmentEntryCount,
                   [&app](uint16_t a, uint16_t b) { return app.neEntryOffset[a] < app.neEntryOffset[b]; });
}

void WriteItemNotes(Pass& pass, uint32_t itemStart, uint32_t lastIndex) {
  kesdrunState& app = pass.app;
  if (app.hasWordOperand && pass.relocationCount != 0) AnnotateOperand(pass, itemStart, lastIndex);
  app.hasWordOperand = 0;
  if (!app.annotateReferences || lastIndex == 0) return;
  if (app.isNeFile && (app.menuRefImm16 || app.menuRefImm8) && MenuCount(app)) MenuNotes(pass, lastIndex);
  if (app.isNeFile && (app.dialogRefImm16 || app.dialogRefImm8) && DialogCount(app)) {
    DialogNotes(pass, lastIndex);
    ControlNotes(pass, lastIndex);
  }
  if ((app.isNeFile || app.dosStyleFile) && !app.markImportLine && (app.stringRefImm16 || app.stringRefImm8) &&
      StringPoolHasRoom(app)) {
    StringNotes(pass, lastIndex);
  }
}

void WriteExportLines(Pass& pass) {
  kesdrunState& app = pass.app;
  const uint32_t offset = app.instructionAddress & 0xFFFF;
  if (!app.hasExports || !HasBit(pass.entryOffsets, offset) || !app.exportOrdinals) return;
  const uint16_t* entries = pass.segmentEntries;
  const uint16_t* from = std::lower_bound(entries, entries + pass.segmentEntryCount, offset,
                                          [&app](uint16_t k, uint32_t o) { return app.neEntryOffset[k] < o; });
  bool first = true;
  for (; from != entries + pass.segmentEntryCount && app.neEntryOffset[*from] == offset; ++from) {
    const uint32_t k = *from;
    if (first) pass.Blank();
    first = false;
    for (uint32_t at = pass.exportStart[k]; at < pass.exportStart[k + 1]; ++at) {
      app.markImportLine = 0;
      FormatExportLine(app.noteLine, sizeof app.noteLine, app.exportNames[pass.exportOrder[at]], k);
      app.markExportLine = 1;
      pass.Write(app.noteLine);
      app.markExportLine = 0;
    }
  }
}

}  // namespace pass16
