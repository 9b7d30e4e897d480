/*
 * Writes the text report that precedes the code listing, taking its content from the tables the
 * loader has filled in the application state. WriteHeaderReport runs the blocks in a fixed order:
 * segments or objects, menus and dialogs for PE and NE files, imports, exports and the tail. Some
 * blocks also change the state: the segment block sets counts and the last code segment, and the
 * NE export block sets entry slot 0, fills export addresses and adds unnamed entries to the export
 * tables. The tail relies on slot 0 for the NE entry line, so it has to come after the exports.
 */
#include "header_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "listing_format.h"
#include "listing_store.h"
#include "ne_reader.h"
#include "resources.h"

namespace {

// Most blanks put before a menu item; WriteMenus still counts deeper nesting but prints it at this
// depth.
constexpr size_t kMaxIndent = 78;
// The internal functions of an NE file are taken from slots below this.
constexpr uint16_t kMaxInternalSlots = 2001;

void Blank(kesdrunState& app) { WriteBlankListingLine(app); }

void WriteMenus(kesdrunState& app) {
  WriteListingLine(app, "+++++++++++++++++++ MENU INFORMATION ++++++++++++++++++");
  Blank(app);
  if (app.menuCount == 0) {
    WriteListingLine(app, "        There Are No Menu Resources in This Application");
    Blank(app);
    return;
  }
  if (app.menusUnrecognized) {
    WriteReportLine(app, "        There Are %lu Menu Resources in This Application",
                    static_cast<unsigned long>(app.menuCount));
    WriteReportLine(app, "        But %s in an unrecognized Format", app.menuCount == 1 ? "it is" : "they are");
    // Emptied after the count has been printed, so that code walking the menus later finds none to
    // use.
    app.menuCount = 0;
    return;
  }
  WriteReportLine(app, "Number of Menus = %4lu (decimal)", static_cast<unsigned long>(app.menuCount));
  Blank(app);
  // The longest text of all menus is needed before the first item is printed, so that the IDs line
  // up in one column through the whole block. A longest text of 12 characters gives a field of 13.
  size_t longest = 0;
  for (uint32_t m = 0; m < app.menuCount; ++m) {
    for (uint32_t i = 0; i < app.menus[m].itemCount; ++i) {
      longest = std::max(longest, std::strlen(app.menus[m].items[i].text));
    }
  }
  const int width = static_cast<int>(longest + 1);
  for (uint32_t m = 0; m < app.menuCount; ++m) {
    const MenuRecord& menu = app.menus[m];
    Blank(app);
    WriteReportLine(app, "%s", menu.name);
    Blank(app);
    size_t indent = 1;
    char blanks[kMaxIndent + 1];
    std::memset(blanks, ' ', kMaxIndent);
    blanks[kMaxIndent] = '\0';
    for (uint32_t i = 0; i < menu.itemCount; ++i) {
      const MenuItemRecord& item = menu.items[i];
      // Points into the tail of the blank string, so no copy is needed: at indent 6 it starts 72
      // characters in and leaves 6 blanks. The cap keeps the pointer inside the buffer however
      // deep the pop-ups nest.
      const char* indentText = blanks + kMaxIndent - std::min(indent, kMaxIndent);
      if (item.id != 0) {
        WriteReportLine(app, "    %s %-*s [ID=%04Xh]", indentText, width, item.text, item.id);
      } else {
        WriteReportLine(app, "    %s %s {Popup}", indentText, item.text);
      }
      // The level changes only after the item is printed, so a pop-up stands at its parent's depth
      // and its entries 5 blanks further in. An end item at the top level finds indent 1, which
      // stays as it is.
      if (item.flags & kMenuPopup) {
        indent += 5;
      } else if (item.flags & kMenuEnd) {
        if (indent >= 5) indent -= 5;
        Blank(app);
      }
    }
  }
}

void WriteDialogs(kesdrunState& app) {
  // NE resources hold 8-bit text, PE resources 16-bit characters.
  const bool wide = !app.isNeFile;
  WriteListingLine(app, "+++++++++++++++++ DIALOG INFORMATION ++++++++++++++++++");
  Blank(app);
  if (app.dialogCount == 0) {
    WriteListingLine(app, "        There Are No Dialog Resources in This Application");
  } else {
    WriteReportLine(app, "Number of Dialogs = %4lu (decimal)", static_cast<unsigned long>(app.dialogCount));
    Blank(app);
    size_t longest = 0;
    for (uint32_t d = 0; d < app.dialogCount; ++d) longest = std::max(longest, std::strlen(app.dialogs[d].name));
    // Names are right-aligned in this field, unlike the menu texts. With a longest name of 8
    // characters the field is 9, which leaves a blank after the colon.
    const int width = static_cast<int>(longest + 1);
    char caption[kResourceTextSize], cls[kResourceTextSize], text[kResourceTextSize];
    for (uint32_t d = 0; d < app.dialogCount; ++d) {
      const DialogRecord& dialog = app.dialogs[d];
      ReadResourceText(app, dialog.captionOffset, wide, caption);
      WriteReportLine(app, "Name:%*s, # of Controls=%03lu, Caption:\"%s\"", width, dialog.name,
                      static_cast<unsigned long>(dialog.controlCount), caption);
      for (uint32_t c = 0; c < dialog.controlCount; ++c) {
        const DialogControlRecord& control = dialog.controls[c];
        ReadResourceText(app, control.classOffset, wide, cls);
        ReadResourceText(app, control.textOffset, wide, text);
        WriteReportLine(app, "     %03lu - ControlID:%04X, Control Class:\"%s\" Control Text:\"%s\" ",
                        static_cast<unsigned long>(c + 1), control.controlId, cls, text);
      }
    }
  }
  Blank(app);
  // Heading of the block that WriteImports continues, so nothing may be written between the two
  // calls.
  WriteListingLine(app, "+++++++++++++++++++ IMPORTED FUNCTIONS ++++++++++++++++++");
}

void WriteImports(kesdrunState& app) {
  WriteReportLine(app, "Number of Imported Modules = %4lu (decimal)", static_cast<unsigned long>(app.importModuleCount));
  Blank(app);
  for (uint32_t m = 0; m < app.importModuleCount; ++m) {
    WriteReportLine(app, "   Import Module %03d: %s", static_cast<int>(m + 1), app.importModules[m].name);
  }
  Blank(app);
  if (app.isNeFile) return;  // NE files list their imported names in the pass
  WriteListingLine(app, "+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++");
  for (uint32_t m = 0; m < app.importModuleCount; ++m) {
    const ImportModuleRecord& module = app.importModules[m];
    Blank(app);
    WriteReportLine(app, "   Import Module %03d: %s", static_cast<int>(m + 1), module.name);
    Blank(app);
    for (uint32_t f = 0; f < module.functionCount; ++f) {
      const ImportFunctionRecord& fn = module.functions[f];
      WriteReportLine(app, " Addr:%08X hint(%04X) Name: %s", fn.slotValue, fn.hint, fn.name);
    }
  }
  Blank(app);
}

// The exports up to maxExportOrdinal by ordinal from 0 upwards, those of
// one ordinal in table order.
std::vector<uint32_t> ExportsByOrdinal(const kesdrunState& app) {
  // Sorting indices leaves the parallel arrays of names, addresses and ordinals untouched;
  // ordinals 7, 3, 7 give the order 1, 0, 2. The limit matters for NE files, where it keeps
  // ordinals beyond the entry table from being used as slot numbers.
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < app.exportCount; ++i) {
    if (app.exportOrdinals[i] <= app.maxExportOrdinal) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return app.exportOrdinals[a] < app.exportOrdinals[b]; });
  return order;
}

// The entry-table slot of an ordinal with the name of an export; the
// export's address becomes the slot's segment and offset.
void WriteEntryLine(kesdrunState& app, uint32_t slot, uint32_t exportIndex) {
  // The slot must be below kMaxEntrySlots. Both callers see to it: WriteExports lowers
  // maxExportOrdinal first, and WriteInternalFunctions stops at neEntryCount after capping it.
  char line[kLineBufferSize];
  const size_t length =
      FormatNeEntryLine(line, sizeof line, app.neEntrySegment[slot], app.neEntryOffset[slot], slot,
                        app.neEntryType[slot], app.exportNames[exportIndex], app.neEntryFlags[slot] & kNeEntryExported);
  WriteListingLine(app, line, length);
  // Segment in the high half, offset in the low half: segment 3 with offset 01F0h becomes
  // 000301F0h.
  app.exportAddresses[exportIndex] = uint32_t(app.neEntrySegment[slot]) * 0x10000u + app.neEntryOffset[slot];
}

// Slots past the last named ordinal: named "FUNC%03d" and added to the
// export tables, as far as they have room.
void WriteInternalFunctions(kesdrunState& app) {
  // neEntryCount is one more than the last slot used, so nothing is left when the highest named
  // ordinal is already that slot.
  if (app.maxExportOrdinal + 1 >= app.neEntryCount) return;
  WriteListingLine(app, "++++++ INTERNAL FUNCTIONS ++++++++++++++++++");
  Blank(app);
  // Lowered in the state itself, not just for this loop, so later readers of neEntryCount see at
  // most 2001, that is slots 0 to 2000.
  if (app.neEntryCount > kMaxInternalSlots) app.neEntryCount = kMaxInternalSlots;
  int counter = 0;
  // With maxExportOrdinal 4 and neEntryCount 8, slots 5, 6 and 7 become FUNC001 to FUNC003 and
  // maxExportOrdinal ends at 7.
  for (uint32_t l = app.maxExportOrdinal + 1; l < app.neEntryCount && app.exportCount < kMaxExports; ++l) {
    const uint32_t k = app.exportCount++;
    std::snprintf(app.exportNames[k], kNameField, "FUNC%03d", ++counter);
    app.exportOrdinals[k] = static_cast<uint16_t>(l);
    // The name has to be in place by now because WriteEntryLine prints it; the call also fills in
    // the new export's address.
    WriteEntryLine(app, l, k);
    app.maxExportOrdinal = l;
  }
}

void WriteExports(kesdrunState& app) {
  if (app.isNeFile) {
    WriteListingLine(app, "+++++++++++++++++++ ENTRY TABLE FUNCTIONS ++++++++++++++++++");
    // Printed before the internal functions are added, so the FUNC entries are not in this count.
    WriteReportLine(app, "Number of Entry Table Functions = %04lu (decimal)",
                    static_cast<unsigned long>(app.exportCount));
  } else {
    WriteListingLine(app, "+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++");
    WriteReportLine(app, "Number of Exported Functions = %04lu (decimal)",
                    static_cast<unsigned long>(app.exportCount));
  }
  Blank(app);
  Blank(app);
  // ExportsByOrdinal uses this as its upper limit and WriteInternalFunctions as its starting
  // point. Without exports it stays 0, and the internal functions then begin at slot 1.
  app.maxExportOrdinal = 0;
  for (uint32_t i = 0; i < app.exportCount; ++i) {
    app.maxExportOrdinal = std::max<uint32_t>(app.maxExportOrdinal, app.exportOrdinals[i]);
  }
  // Here the limit is the true maximum, so each export is listed, with its stored address printed
  // unchanged.
  if (!app.isNeFile) {
    for (uint32_t i : ExportsByOrdinal(app)) {
      WriteReportLine(app, " Addr:%08X Ord:%4d (%04Xh) Name: %s", app.exportAddresses[i], app.exportOrdinals[i],
                      app.exportOrdinals[i], app.exportNames[i]);
    }
    return;
  }
  // NE: the ordinals index the entry table, which has no slots beyond its
  // capacity; slot 0 is the program entry.
  if (app.maxExportOrdinal >= kMaxEntrySlots) app.maxExportOrdinal = kMaxEntrySlots - 1;
  // For an NE file the address packs the segment above the offset: 00010C40h gives segment 1,
  // offset 0C40h. WriteReportTail reads slot 0 back for the entry line.
  app.neEntryOffset[0] = static_cast<uint16_t>(app.entryPointAddress);
  app.neEntrySegment[0] = static_cast<uint16_t>(app.entryPointAddress >> 16);
  for (uint32_t i : ExportsByOrdinal(app)) WriteEntryLine(app, app.exportOrdinals[i], i);
  Blank(app);
  Blank(app);
  WriteInternalFunctions(app);
}

// The segment table of an NE file, with the length field as the file
// holds it; counts the code and data segments and the last code segment.
void WriteSegmentInfo(kesdrunState& app) {
  Blank(app);
  WriteListingLine(app, "+++++++++++++++++++ SEGMENT INFO ++++++++++++++++++++++++");
  WriteReportLine(app, "Number of Code/Data Segments = %02d", static_cast<int>(app.segmentCount));
  Blank(app);
  app.neDataSegmentTotal = app.neCodeSegmentTotal = 0;
  // Segment numbers start at 1, so 0 is left to mean that there is no code segment.
  app.lastCodeSegment = 0;
  for (uint32_t i = 0; i < app.segmentCount; ++i) {
    const NeSegmentEntry& e = app.neSegmentTable[i];
    const bool data = (e.flags & kNeSegmentData) != 0;
    if (data) {
      ++app.neDataSegmentTotal;
    } else {
      ++app.neCodeSegmentTotal;
      app.lastCodeSegment = i + 1;
    }
    char type[32];
    std::snprintf(type, sizeof type, "%s, %s", data ? "DATA" : "CODE",
                  (e.flags & kNeSegmentMovable) ? "MOVEABLE" : "FIXED");
    // A segment of 65,536 bytes shows as size 0000. Name and offset come from sectionTable, whose
    // entries must run parallel to neSegmentTable.
    WriteReportLine(app, "    %-8s File Offset: %08X  Size:%04X  Flags:0x%04X -> %s", app.sectionTable[i].name,
                    app.sectionTable[i].rawOffset, e.length, e.flags, type);
  }
}

}  // namespace

// Cuts a line that outgrows the buffer to kLineBufferSize - 1 characters. Names taken from the
// file must be passed as arguments, never as the format, or a percent sign in them would be read
// as a conversion.
void WriteReportLine(kesdrunState& app, const char* format, ...) {
  char line[kLineBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  WriteListingLine(app, line);
}

void WriteObjects(kesdrunState& app) {
  WriteReportLine(app, "Code Offset = %08X, Code Size = %08X", app.codeFileOffset, app.codeLength);
  WriteReportLine(app, "Data Offset = %08X, Data Size = %08X", app.dataFileOffset, app.dataSize);
  Blank(app);
  WriteReportLine(app, "Number of Objects = %04d (dec), Imagebase = %08Xh", static_cast<int>(app.segmentCount),
                  app.imageBase);
  Blank(app);
  for (uint32_t i = 0; i < app.segmentCount; ++i) {
    const SectionRecord& s = app.sectionTable[i];
    WriteReportLine(app, "   Object%02d: %-8s RVA: %08X Offset: %08X Size: %08X Flags: %08X", static_cast<int>(i + 1),
                    s.name, s.rva, s.rawOffset, s.rawSize, s.characteristics);
  }
  Blank(app);
}

void WriteHeaderReport(kesdrunState& app) {
  WriteReportLine(app, "Disassembly of File: %s", app.displayFileName);
  if (app.isNeFile) {
    Blank(app);
    WriteSegmentInfo(app);
  } else {
    WriteObjects(app);
  }
  Blank(app);
  if (app.isPeFile || app.isNeFile) {
    WriteMenus(app);
    WriteDialogs(app);
  }
  WriteImports(app);
  WriteExports(app);
  WriteReportTail(app);
}

void WriteReportTail(kesdrunState& app) {
  Blank(app);
  Blank(app);
  // Taken before the heading is written, so the heading itself is not counted. When a project is
  // reopened, the value already in the state is kept.
  if (!app.projectFlag) app.codeStartLine = app.lineCount;
  WriteListingLine(app, "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
  if (app.isNeFile) {
    // NE files name no code object; their entry is a segment and offset.
    if (app.neEntrySegment[0] != 0) {
      WriteReportLine(app, "Program Entry Point = %04lu:%04X", static_cast<unsigned long>(app.neEntrySegment[0]),
                      app.neEntryOffset[0]);
    } else {
      WriteListingLine(app, "Program Entry Point Not Available");
    }
  } else {
    WriteReportLine(app, "//********************** Start of Code in Object %s **************",
                    app.firstCodeObjectName);
    // An RVA of 0 stands for no entry point, so the RVA is tested although the full address is
    // printed.
    if (app.entryPointRva != 0) {
      WriteReportLine(app, "Program Entry Point = %08X (%s File Offset:%08X)", app.entryPointAddress,
                      app.displayFileName, app.entryFileOffset);
    } else {
      WriteListingLine(app, "Program Entry Point Not Available");
    }
  }
  Blank(app);
  Blank(app);
}
