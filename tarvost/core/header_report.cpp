#include "header_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "listing_format.h"
#include "listing_store.h"
#include "resources.h"

namespace {

constexpr size_t kMaxIndent = 78;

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
    app.menuCount = 0;
    return;
  }
  WriteReportLine(app, "Number of Menus = %4lu (decimal)", static_cast<unsigned long>(app.menuCount));
  Blank(app);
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
      const char* indentText = blanks + kMaxIndent - std::min(indent, kMaxIndent);
      if (item.id != 0) {
        WriteReportLine(app, "    %s %-*s [ID=%04Xh]", indentText, width, item.text, item.id);
      } else {
        WriteReportLine(app, "    %s %s {Popup}", indentText, item.text);
      }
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

void WriteExports(kesdrunState& app) {
  // NE files head this block "ENTRY TABLE FUNCTIONS" and list the entry
  // table; that comes with the NE reader.
  WriteListingLine(app, "+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++");
  WriteReportLine(app, "Number of Exported Functions = %04lu (decimal)", static_cast<unsigned long>(app.exportCount));
  Blank(app);
  Blank(app);
  app.maxExportOrdinal = 0;
  for (uint32_t i = 0; i < app.exportCount; ++i) {
    app.maxExportOrdinal = std::max<uint32_t>(app.maxExportOrdinal, app.exportOrdinals[i]);
  }
  // By ordinal from 0 upwards, exports of one ordinal in table order.
  std::vector<uint32_t> order(app.exportCount);
  for (uint32_t i = 0; i < app.exportCount; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return app.exportOrdinals[a] < app.exportOrdinals[b]; });
  for (uint32_t i : order) {
    WriteReportLine(app, " Addr:%08X Ord:%4d (%04Xh) Name: %s", app.exportAddresses[i], app.exportOrdinals[i],
                    app.exportOrdinals[i], app.exportNames[i]);
  }
}

}  // namespace

void WriteReportLine(kesdrunState& app, const char* format, ...) {
  char line[kLineBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  WriteListingLine(app, line);
}

void WriteHeaderReport(kesdrunState& app) {
  WriteReportLine(app, "Disassembly of File: %s", app.displayFileName);
  // NE files print their segment block here instead of ranges and objects.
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
  if (!app.projectFlag) app.codeStartLine = app.lineCount;
  WriteListingLine(app, "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
  // NE files name no code object here and print their entry as
  // "Program Entry Point = %04lu:%04X".
  WriteReportLine(app, "//********************** Start of Code in Object %s **************", app.firstCodeObjectName);
  if (app.entryPointRva != 0) {
    WriteReportLine(app, "Program Entry Point = %08X (%s File Offset:%08X)", app.entryPointAddress, app.displayFileName,
                    app.entryFileOffset);
  } else {
    WriteListingLine(app, "Program Entry Point Not Available");
  }
  Blank(app);
  Blank(app);
}
