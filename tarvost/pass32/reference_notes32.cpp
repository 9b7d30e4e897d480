// Reference notes of the 32-bit pass: the imported function a call or jump
// reaches, menus, menu items, dialogs and controls whose ids or names an
// item uses, string data it points to (and the string pool the reference
// list shows), the exports at the item's address and the program entry.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "listing_format.h"
#include "listing_pass32.h"
#include "pass32_internal.h"
#include "pass_common.h"
#include "resources.h"

namespace pass32 {

namespace {

constexpr uint32_t kIdCount = 65536;

uint32_t MenuCount(const kesdrunState& app) { return std::min<uint32_t>(app.menuCount, kMaxMenus); }
uint32_t DialogCount(const kesdrunState& app) { return std::min<uint32_t>(app.dialogCount, kMaxDialogs); }
uint32_t ItemCount(const MenuRecord& m) { return std::min<uint32_t>(m.itemCount, kMaxMenuItems); }
uint32_t ControlCount(const DialogRecord& d) { return std::min<uint32_t>(d.controlCount, kMaxDialogControls); }
uint32_t ExportCount(const kesdrunState& app) {
  return app.exportAddresses ? std::min<uint32_t>(app.exportCount, kMaxExports) : 0;
}

// V lies in the data object and its bytes were read: *pos is its position
// in codeBuffer.
bool InDataObject(const Pass& pass, uint32_t v, uint32_t* pos) {
  const kesdrunState& app = pass.app;
  const uint64_t start = uint64_t(app.imageBase) + app.dataRva;
  if (v < start || v >= start + app.dataSize) return false;
  int64_t p = int64_t(v) - int64_t(start) + app.dataFileOffset - int64_t(app.codeFileOffset);
  if (p < 0 || p >= pass.bytesRead) return false;
  *pos = static_cast<uint32_t>(p);
  return true;
}

// lastDirectAddress, or the dword stored there when it lies in the data
// object.
uint32_t DirectValue(const Pass& pass) {
  uint32_t v = pass.app.lastDirectAddress, pos;
  if (InDataObject(pass, v, &pos)) v = pass.Dword(pos);
  return v;
}

char Folded(uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

FoldedName Fold(const char* name) {
  FoldedName f;
  while (f.length < kNameCompareMax && name[f.length]) {
    f.text[f.length] = Folded(static_cast<uint8_t>(name[f.length]));
    ++f.length;
  }
  return f;
}

// The text at pos (as far as the bytes read go), folded like the names.
FoldedName FoldedTextAt(const Pass& pass, uint32_t pos) {
  FoldedName f;
  while (f.length < kNameCompareMax && uint64_t(pos) + f.length < pass.bytesRead) {
    f.text[f.length] = Folded(pass.app.codeBuffer[pos + f.length]);
    ++f.length;
  }
  return f;
}

// The text, over the length of name, equals name without regard to case.
bool NameAt(const FoldedName& text, const FoldedName& name) {
  return name.length && name.length <= text.length && std::memcmp(text.text, name.text, name.length) == 0;
}

// A note block: a blank line, then the note and its separator, both with
// the reference mark.
void NoteBlock(Pass& pass, const char* note) {
  pass.Blank();
  pass.app.markReferenceLine = 1;
  pass.Write(note);
  pass.app.markReferenceLine = 1;
  pass.Write(kSeparatorLine);
}

int NoteImport(kesdrunState& app, const ImportModuleRecord& module, uint32_t f) {
  const ImportFunctionRecord& fn = module.functions[f];
  FormatImportNote(app.noteLine, sizeof app.noteLine, fn.name, fn.hint, module.name);
  return 1;
}

// The import whose slot is at `slot`: its note into noteLine, 1 when found.
// A module flagged in inStep (when given) has its slots in steps of 4 and
// is looked up by arithmetic; any other is searched in full.
int FindImport(kesdrunState& app, uint32_t slot, const bool* inStep) {
  uint32_t modules = std::min<uint32_t>(app.importModuleCount, kMaxImportModules);
  for (uint32_t m = 0; m < modules; ++m) {
    const ImportModuleRecord& module = app.importModules[m];
    uint32_t count = std::min<uint32_t>(module.functionCount, kMaxImportFunctions);
    if (count == 0) continue;
    if (inStep && inStep[m]) {
      uint32_t d = slot - module.functions[0].slotAddress;
      if (d % 4 == 0 && d / 4 < count) return NoteImport(app, module, d / 4);
      continue;
    }
    for (uint32_t f = 0; f < count; ++f) {
      if (module.functions[f].slotAddress == slot) return NoteImport(app, module, f);
    }
  }
  app.noteLine[0] = '\0';
  return 0;
}

// The slot of the thunk "jmp [slot]" that a near call or jmp whose
// displacement ends at lastIndex reaches, if it reaches one in the code.
bool ThunkSlot(const kesdrunState& app, uint32_t displacement, uint32_t lastIndex, uint32_t* slot) {
  const uint32_t next = lastIndex + 1 + app.imageBase + app.codeRva + app.secondObjectDelta;
  const uint32_t target = next + displacement;
  const uint32_t inFirst = target - app.imageBase - app.codeRva;
  const uint32_t inSecond = target - app.imageBase - app.secondCodeObjectBase;
  uint64_t pos;
  if (inFirst < app.codeLength) {
    pos = inFirst;
  } else if (app.hasSecondCodeObject && uint64_t(inSecond) + app.codeLength < app.codeEndIndex) {
    pos = uint64_t(inSecond) + app.codeLength;
  } else {
    return false;
  }
  auto byte = [&app](uint64_t at) -> uint8_t { return at < app.codeBufferSize ? app.codeBuffer[at] : 0; };
  if (byte(pos) != 0xFF || byte(pos + 1) != 0x25) return false;
  *slot = 0;
  for (int k = 3; k >= 0; --k) *slot = (*slot << 8) | byte(pos + 2 + k);
  return true;
}

// Step 1: import lookup. The result stays with the pass until the import
// note is written after the item's other notes.
void LookUpImports(Pass& pass, uint32_t i) {
  kesdrunState& app = pass.app;
  if (app.directBranchFlag) {
    if (app.hasImports) {
      uint32_t slot;
      pass.importNote = ThunkSlot(app, pass.LastDword(i), i, &slot) && FindImport(app, slot, pass.importSlotsInStep);
      if (pass.importNote) std::memcpy(pass.importText, app.noteLine, sizeof pass.importText);
    }
    app.directBranchFlag = 0;
  }
  if (app.directAddressFlag && app.indirectBranchFlag) {
    if (app.hasImports) {
      pass.importNote = FindImport(app, pass.LastDword(i), pass.importSlotsInStep) != 0;
      if (pass.importNote) std::memcpy(pass.importText, app.noteLine, sizeof pass.importText);
    }
    app.directAddressFlag = 0;
    app.indirectBranchFlag = 0;
  }
}

// The immediate an item's flags point at (its last byte, or the dword
// ending there; the dword wins when both are set), clearing those flags; 0
// when neither is set.
uint32_t TakeImmediate(const Pass& pass, uint32_t i, int32_t& imm8, int32_t& imm32) {
  uint32_t v = 0;
  if (imm8) v = pass.Byte(i);
  if (imm32) v = pass.LastDword(i);
  imm8 = imm32 = 0;
  return v;
}

// A record of the menu or dialog tables: which menu or dialog, and which
// item or control in it.
struct RecordAt {
  bool found = false;
  uint32_t owner = 0, record = 0;
};

RecordAt FromIndex(uint16_t entry, uint32_t perOwner) {
  RecordAt at;
  if (entry == 0) return at;
  at.found = true;
  at.owner = (entry - 1u) / perOwner;
  at.record = (entry - 1u) % perOwner;
  return at;
}

// The first menu item (in table order) whose id is id.
RecordAt FirstMenuItem(const Pass& pass, uint32_t id) {
  if (id > 0xFFFF) return {};
  if (pass.firstItem) return FromIndex(pass.firstItem[id], kMaxMenuItems);
  const kesdrunState& app = pass.app;
  for (uint32_t m = 0; m < MenuCount(app); ++m) {
    for (uint32_t k = 0; k < ItemCount(app.menus[m]); ++k) {
      if (app.menus[m].items[k].id == id) return {true, m, k};
    }
  }
  return {};
}

// The first dialog control (in table order) whose id is id.
RecordAt FirstControl(const Pass& pass, uint32_t id) {
  if (id > 0xFFFF) return {};
  if (pass.firstControl) return FromIndex(pass.firstControl[id], kMaxDialogControls);
  const kesdrunState& app = pass.app;
  for (uint32_t d = 0; d < DialogCount(app); ++d) {
    for (uint32_t c = 0; c < ControlCount(app.dialogs[d]); ++c) {
      if (app.dialogs[d].controls[c].controlId == id) return {true, d, c};
    }
  }
  return {};
}

// Step 2: menus and menu items.
void MenuNotes(Pass& pass, uint32_t i) {
  kesdrunState& app = pass.app;
  uint32_t v = TakeImmediate(pass, i, app.menuRefImm8, app.menuRefImm32);
  if (app.indirectValueFlag) v = DirectValue(pass);
  if (v == 0) return;
  uint32_t pos = 0;
  const bool inData = InDataObject(pass, v, &pos);
  const uint32_t id = v & 0xFFFF;
  // Items are matched by their command id; pop-ups have none (id 0). The
  // menus are looked at in order up to the one that holds the item, where
  // the search ends.
  const RecordAt item = id != 0 ? FirstMenuItem(pass, id) : RecordAt{};
  const uint32_t menus = item.found ? item.owner + 1 : MenuCount(app);
  const FoldedName text = inData ? FoldedTextAt(pass, pos) : FoldedName{};
  for (uint32_t m = 0; m < menus; ++m) {
    MenuRecord& menu = app.menus[m];
    bool byName = menu.menuId == 0 && NameAt(text, pass.menuNames[m]);
    if (byName) app.stringRefImm32 = 0;
    if ((menu.menuId != 0 && menu.menuId == id) || byName) {
      menu.referenced = 1;
      FormatMenuNote(app.noteLine, sizeof app.noteLine, menu.name);
      NoteBlock(pass, app.noteLine);
      app.menuRefFound = 1;
    }
  }
  if (!item.found) return;
  MenuRecord& menu = app.menus[item.owner];
  menu.items[item.record].referenced = 1;
  FormatMenuItemNote(app.noteLine, sizeof app.noteLine, menu.name, menu.items[item.record].text);
  NoteBlock(pass, app.noteLine);
  app.menuRefFound = 1;
}

// Step 3: dialogs.
void DialogNotes(Pass& pass, uint32_t i) {
  kesdrunState& app = pass.app;
  uint32_t v = 0;
  if (app.dialogRefImm8) v = pass.Byte(i);
  if (app.dialogRefImm32) v = pass.LastDword(i);
  if (app.indirectValueFlag) v = DirectValue(pass);
  if (v == 0) return;
  uint32_t pos = 0;
  const bool inData = InDataObject(pass, v, &pos);
  const FoldedName text = inData ? FoldedTextAt(pass, pos) : FoldedName{};
  for (uint32_t d = 0; d < DialogCount(app); ++d) {
    DialogRecord& dialog = app.dialogs[d];
    bool byName = dialog.dialogId == 0 && NameAt(text, pass.dialogNames[d]);
    if (dialog.dialogId != v && !byName) continue;
    if (byName) {
      app.stringRefImm32 = 0;
      app.indirectValueFlag = 0;
    }
    dialog.referenced = 1;
    FormatDialogNote(app.noteLine, sizeof app.noteLine, dialog.name);
    NoteBlock(pass, app.noteLine);
    app.dialogRefFound = 1;
    return;
  }
}

// Step 4: dialog controls.
void ControlNotes(Pass& pass, uint32_t i) {
  kesdrunState& app = pass.app;
  uint32_t v = TakeImmediate(pass, i, app.dialogRefImm8, app.dialogRefImm32);
  if (v == 0 || v == kIdOkButton || v == kIdCancelButton || v == kIdStatic) return;
  const RecordAt at = FirstControl(pass, v);
  if (!at.found) return;
  DialogRecord& dialog = app.dialogs[at.owner];
  DialogControlRecord& control = dialog.controls[at.record];
  control.referenced = 1;
  char text[kControlTextMax + 1];
  ReadControlText(app, control.textOffset, true, text);
  FormatControlNote(app.noteLine, sizeof app.noteLine, dialog.name, control.controlId, text);
  NoteBlock(pass, app.noteLine);
  app.dialogRefFound = 1;
}

// Step 5: string data.
void StringNote(Pass& pass, uint32_t i) {
  kesdrunState& app = pass.app;
  uint32_t v, pos;
  bool indirect = false;
  if (app.stringRefImm8) {
    v = pass.Byte(i);
  } else if (app.stringRefImm32) {
    v = pass.LastDword(i);
    uint32_t stored;
    if (InDataObject(pass, v, &pos) && InDataObject(pass, stored = pass.Dword(pos), &pos)) {
      v = stored;
      indirect = true;
    }
  } else {
    v = DirectValue(pass);
  }
  app.stringRefImm8 = app.stringRefImm32 = app.indirectValueFlag = 0;
  if (!InDataObject(pass, v, &pos)) return;
  // The reference must point at the start of a text.
  if (!StringByte(pass.Byte(pos)) || (pos > 0 && StringByte(pass.Byte(pos - 1)))) return;

  // The quoted text, as far as the bytes read go.
  char text[kStringTextMax + 2];
  uint32_t n = 0;
  text[n++] = '"';
  while (n - 1 < kStringTextMax && pos + (n - 1) < pass.bytesRead && StringByte(app.codeBuffer[pos + n - 1])) {
    text[n] = static_cast<char>(app.codeBuffer[pos + n - 1]);
    ++n;
  }
  text[n] = '\0';

  char inner[kPieceMax + 1];
  const uint32_t cut = CutFirstPiece(text, n, inner);
  // The pool keeps the first piece as the note shows it, quotes included.
  AddToStringPool(app, inner);

  pass.Blank();
  FormatStringDataNote32(app.noteLine, sizeof app.noteLine, indirect, inner);
  app.markReferenceLine = 1;
  pass.Write(app.noteLine);
  // Continuation lines for the rest of the text.
  char piece[kPieceMax + 1];
  for (uint32_t at = cut; NextPiece(text, n, &at, piece);) {
    FormatStringContinuation(app.noteLine, sizeof app.noteLine, false, piece);
    app.markReferenceLine = 1;
    pass.Write(app.noteLine);
  }
  app.markReferenceLine = 1;
  pass.Write(kSeparatorLine);
}

}  // namespace

void BuildLookupAids(Pass& pass) {
  kesdrunState& app = pass.app;
  // Import modules whose slots run in steps of 4 (as the import reader
  // records them) are looked up by arithmetic.
  uint32_t modules = std::min<uint32_t>(app.importModuleCount, kMaxImportModules);
  for (uint32_t m = 0; m < modules; ++m) {
    const ImportModuleRecord& module = app.importModules[m];
    uint32_t count = std::min<uint32_t>(module.functionCount, kMaxImportFunctions);
    bool inStep = true;
    for (uint32_t f = 1; f < count && inStep; ++f) {
      inStep = module.functions[f].slotAddress == module.functions[0].slotAddress + 4 * f;
    }
    pass.importSlotsInStep[m] = inStep;
  }

  for (uint32_t m = 0; m < MenuCount(app); ++m) pass.menuNames[m] = Fold(app.menus[m].name);
  for (uint32_t d = 0; d < DialogCount(app); ++d) pass.dialogNames[d] = Fold(app.dialogs[d].name);

  const uint32_t exports = ExportCount(app);
  pass.aids = app.host->Allocate((2 * size_t(kIdCount) + kMaxExports) * sizeof(uint16_t));
  if (!pass.aids) return;
  uint16_t* block = static_cast<uint16_t*>(pass.aids);
  pass.firstItem = block;
  pass.firstControl = block + kIdCount;
  pass.exportOrder = block + 2 * kIdCount;
  // Each id keeps its first record in table order (the host's memory
  // comes zeroed: 0 is no record).
  for (uint32_t m = 0; m < MenuCount(app); ++m) {
    for (uint32_t k = 0; k < ItemCount(app.menus[m]); ++k) {
      uint16_t& first = pass.firstItem[app.menus[m].items[k].id];
      if (!first) first = static_cast<uint16_t>(1 + m * kMaxMenuItems + k);
    }
  }
  for (uint32_t d = 0; d < DialogCount(app); ++d) {
    const DialogRecord& dialog = app.dialogs[d];
    for (uint32_t c = 0; c < ControlCount(dialog); ++c) {
      if (dialog.controls[c].controlId > 0xFFFF) continue;
      uint16_t& first = pass.firstControl[dialog.controls[c].controlId];
      if (!first) first = static_cast<uint16_t>(1 + d * kMaxDialogControls + c);
    }
  }
  // Exports by address; equal addresses keep their table order.
  for (uint32_t k = 0; k < exports; ++k) pass.exportOrder[k] = static_cast<uint16_t>(k);
  const uint32_t* addresses = app.exportAddresses;
  std::sort(pass.exportOrder, pass.exportOrder + exports, [addresses](uint16_t a, uint16_t b) {
    return addresses[a] != addresses[b] ? addresses[a] < addresses[b] : a < b;
  });
  pass.exportOrderCount = exports;
}

void FreeLookupAids(Pass& pass) {
  if (pass.aids) pass.app.host->Free(pass.aids);
  pass.aids = nullptr;
  pass.firstItem = pass.firstControl = nullptr;
  pass.exportOrder = nullptr;
  pass.exportOrderCount = 0;
}

void WriteReferenceNotes(Pass& pass, uint32_t i) {
  kesdrunState& app = pass.app;
  if (!HasReferenceFlags(app)) return;
  LookUpImports(pass, i);
  const bool notes = app.annotateReferences && i >= 3;
  if (!notes) return;
  // (Without menus or dialogs there is nothing to find; the flags those
  // steps clear are cleared after the item anyway.)
  if (app.isPeFile && (app.menuRefImm8 || app.menuRefImm32 || app.indirectValueFlag) && MenuCount(app)) {
    MenuNotes(pass, i);
  }
  if (app.isPeFile && (app.dialogRefImm8 || app.dialogRefImm32) && DialogCount(app)) {
    DialogNotes(pass, i);
    ControlNotes(pass, i);
  }
  if (!app.isLeFile && (app.stringRefImm8 || app.stringRefImm32 || app.indirectValueFlag) && StringPoolHasRoom(app)) {
    StringNote(pass, i);
  }
}

void WriteExportLines(Pass& pass) {
  kesdrunState& app = pass.app;
  if (!app.hasExports) return;
  const uint32_t address = app.instructionAddress;
  if (NoExportsHere(pass)) return;
  bool first = true;
  auto line = [&](uint32_t k) {
    if (first) pass.Blank();
    first = false;
    FormatExportLine(app.noteLine, sizeof app.noteLine, app.exportNames[k], app.exportOrdinals[k]);
    app.markExportLine = 1;
    pass.Write(app.noteLine);
    app.markExportLine = 0;
  };
  if (pass.exportOrder) {
    // Addresses grow from item to item: the cursor moves forward, and is
    // looked up again only when an address lies behind it.
    const uint32_t* addresses = app.exportAddresses;
    const uint16_t* order = pass.exportOrder;
    const uint32_t count = pass.exportOrderCount;
    uint32_t& at = pass.exportCursor;
    if (at > 0 && addresses[order[at - 1]] >= address) {
      at = static_cast<uint32_t>(std::lower_bound(order, order + at, address,
                                                  [addresses](uint16_t k, uint32_t a) { return addresses[k] < a; }) -
                                 order);
    }
    while (at < count && addresses[order[at]] < address) ++at;
    uint32_t k = at;
    for (; k < count && addresses[order[k]] == address; ++k) line(order[k]);
    pass.exportCheckedAddress = address;
    pass.nextExportAddress = k < count ? addresses[order[k]] : UINT64_MAX;
    return;
  }
  for (uint32_t k = 0; k < ExportCount(app); ++k) {
    if (app.exportAddresses[k] == address) line(k);
  }
}

uint64_t NextExportAddress(const Pass& pass, uint32_t address) {
  const kesdrunState& app = pass.app;
  if (!app.hasExports) return UINT64_MAX;
  const uint32_t* addresses = app.exportAddresses;
  if (pass.exportOrder) {
    // Nearly always the export after the one last looked up.
    if (address >= pass.exportCheckedAddress && address < pass.nextExportAddress) return pass.nextExportAddress;
    const uint16_t* order = pass.exportOrder;
    const uint16_t* end = order + pass.exportOrderCount;
    const uint16_t* next =
        std::upper_bound(order, end, address, [addresses](uint32_t a, uint16_t k) { return a < addresses[k]; });
    return next == end ? UINT64_MAX : addresses[*next];
  }
  uint64_t next = UINT64_MAX;
  for (uint32_t k = 0; k < ExportCount(app); ++k) {
    if (addresses[k] > address && addresses[k] < next) next = addresses[k];
  }
  return next;
}

void WriteImportNote(Pass& pass) {
  kesdrunState& app = pass.app;
  if (!pass.importNote) return;
  pass.Blank();
  app.markImportLine = 1;
  pass.Write(pass.importText);
  pass.Write(kSeparatorLine);
  app.markImportLine = 0;
  pass.importNote = false;
}

void WriteEntryBanner(Pass& pass) {
  kesdrunState& app = pass.app;
  if (app.instructionAddress != app.entryPointAddress || app.entryPointRva == 0) return;
  pass.Blank();
  app.entryLineFound = 1;
  app.entryLine = app.lineCount;
  pass.Write(kEntryPointBanner);
}

}  // namespace pass32

int FormatImportReference(kesdrunState& app, uint32_t slotAddress) {
  return pass32::FindImport(app, slotAddress, nullptr);
}

int AnnotateThunkCall(kesdrunState& app, uint32_t displacement, uint32_t lastIndex) {
  uint32_t slot;
  if (pass32::ThunkSlot(app, displacement, lastIndex, &slot)) return FormatImportReference(app, slot);
  app.noteLine[0] = '\0';
  return 0;
}
