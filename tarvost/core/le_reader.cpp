/*
 * Reads a linear-executable header into app, works out where each object's pages lie in the page
 * data, and prints the header as listing lines. ReadLeHeader has to run first: it fills leHeader,
 * leObjectTable and leObjectsRead, which SizeLeFile and WriteLeReport then use without reading the
 * input file again. Header fields are decoded on demand from the raw bytes in leHeader, while
 * object entries are decoded once into structures. Both later steps loop over leObjectsRead, the
 * entries really read, and not over the count the header declares.
 */
#include "le_reader.h"

#include <cstring>

#include "byte_view.h"
#include "header_report.h"
#include "image_io.h"
#include "listing_store.h"

namespace {

// Five 32-bit fields and a 4-byte name: 5 * 4 + 4 = 24 bytes on disk.
constexpr uint32_t kLeObjectEntrySize = 24;

// Reads of the input use only the low 16 bits of newHeaderOffset.
uint32_t HeaderPosition(const kesdrunState& app) { return app.newHeaderOffset & 0xFFFF; }

// A table offset relative to the LE header, as printed: newHeaderOffset added.
uint32_t FromHeader(const kesdrunState& app, uint32_t field) {
  // With newHeaderOffset 80h, a field of C4h is printed as 144h. A field of zero prints the
  // header's own offset. The sum is 32-bit and goes only into the report.
  return LeHeaderU32(app, field) + app.newHeaderOffset;
}

void Blank(kesdrunState& app) { WriteBlankListingLine(app); }

}  // namespace

// The offset is not checked here, so the whole field must lie inside leHeader; pass the kLe
// constants. The contents mean something only once ReadLeHeader has succeeded.
uint16_t LeHeaderU16(const kesdrunState& app, uint32_t offset) { return GetU16(app.leHeader + offset); }
uint32_t LeHeaderU32(const kesdrunState& app, uint32_t offset) { return GetU32(app.leHeader + offset); }

// Only a header that cannot be read is a failure. An object table that ends early still succeeds,
// with fewer entries.
ReadResult ReadLeHeader(kesdrunState& app) {
  if (ReadInputFilled(app, HeaderPosition(app), app.leHeader, kLeHeaderSize) == 0) {
    return ReadFailed("LE File Cannot Be Read", "Tarvost Message");
  }
  // Keeps the declared count for the report, while the loop is capped to the table's capacity.
  // With a capacity of 10 and 12 declared objects, the report prints 0000000C but lists at most
  // ten.
  app.leObjectCount = LeHeaderU32(app, kLeObjectCount);
  uint32_t wanted = app.leObjectCount < kMaxLeObjects ? app.leObjectCount : kMaxLeObjects;
  // Added in 64 bits, so a huge table offset in a damaged header gives a position past the file
  // instead of wrapping round to its start.
  uint64_t table = static_cast<uint64_t>(HeaderPosition(app)) + LeHeaderU32(app, kLeObjectTable);
  app.leObjectsRead = 0;
  for (uint32_t i = 0; i < wanted; ++i) {
    uint8_t e[kLeObjectEntrySize];
    // A partly read entry is dropped. leObjectsRead is raised only after a whole entry is stored,
    // so entries below it are complete.
    if (ReadInputAt(app, table + kLeObjectEntrySize * i, e, sizeof e) != sizeof e) break;
    LeObjectEntry& o = app.leObjectTable[i];
    o.virtualSize = GetU32(e + 0x00);
    o.relocationBase = GetU32(e + 0x04);
    o.flags = GetU32(e + 0x08);
    o.pageTableIndex = GetU32(e + 0x0C);
    o.pageCount = GetU32(e + 0x10);
    // The name on disk fills its 4 bytes without needing a terminator, so one is added for
    // printing with %s.
    std::memcpy(o.name, e + 0x14, 4);
    o.name[4] = '\0';
    app.leObjectsRead = i + 1;
  }
  app.isLeFile = 1;
  return ReadResult();
}

// Needs the header and object entries from ReadLeHeader. With no entries read, the sum passed to
// CodeReadLength is zero.
void SizeLeFile(kesdrunState& app, uint32_t* start, uint32_t* total) {
  *start = LeHeaderU32(app, kLeDataPages);
  // Held in 64 bits so that the products below are computed in 64 bits too.
  const uint64_t pageSize = LeHeaderU32(app, kLePageSize);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < app.leObjectsRead; ++i) {
    const LeObjectEntry& o = app.leObjectTable[i];
    app.leObjectShown[i] = 0;
    // Page table indexes count from 1: index 3 with 1000h-byte pages starts at 2000h. Index 0 is
    // taken as start 0, which also keeps the subtraction from wrapping. A start beyond 32 bits is
    // pinned to FFFFFFFFh on the next line.
    uint64_t first = o.pageTableIndex ? (o.pageTableIndex - 1ull) * pageSize : 0;
    app.leObjectStart[i] = first > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(first);
    // For a 5000h-byte file with 1000h-byte pages, objects of 4 and 3 pages give 4000h, then
    // 7000h, cut to 5000h.
    sum += o.pageCount * pageSize;
    if (sum > app.inputFileSize) sum = app.inputFileSize;  // ten products could pass 64 bits
  }
  *total = CodeReadLength(app, sum);
}

void WriteLeReport(kesdrunState& app) {
  WriteReportLine(app, "Disassembly of Linear Executable (LE) File: %s", app.displayFileName);
  Blank(app);

  uint16_t os = LeHeaderU16(app, kLeOsType);
  const char* osName = os == 1 ? "OS/2" : os == 2 ? "Windows" : os == 3 ? "DOS 4.x" : os == 4 ? "Windows 386" : "Unknown";
  WriteReportLine(app, "Operating System Type = %04X {%s}", os, osName);
  uint16_t cpu = LeHeaderU16(app, kLeCpuType);
  const char* cpuText =
      cpu == 1   ? "80286 or upwardly compatible CPU is required to execute this module."
      : cpu == 2 ? "80386 or upwardly compatible CPU is required to execute this module."
      : cpu == 3 ? "80486 or upwardly compatible CPU is required to execute this module."
                 : "Unknown";
  WriteReportLine(app, "CPU Type = %04X {%s}", cpu, cpuText);
  Blank(app);

  uint32_t flags = LeHeaderU32(app, kLeModuleFlags);
  WriteReportLine(app, "Module Flags = %08X", flags);
  if (flags & 0x4) WriteListingLine(app, "          * Pre-Process Library Initialization Set");
  if (flags & 0x10) WriteListingLine(app, "          * Internal fixups for the module have been applied.");
  if (flags & 0x20) WriteListingLine(app, "          * External fixups for the module have been applied.");
  if (flags & 0x100) WriteListingLine(app, "          * Incompatible with PM windowing.");
  if (flags & 0x200) WriteListingLine(app, "          * Compatible with PM windowing.");
  if (flags & 0x300) WriteListingLine(app, "          * Uses PM windowing API.");
  if (flags & 0x2000) WriteListingLine(app, "          * Module is not loadable.");
  // These three bits are read together as one module type, not as separate flags: 28000h selects
  // the device driver line alone, without the library line for 8000h. An unlisted combination
  // writes an empty line, so the report keeps its line count.
  switch (flags & 0x38000) {
    case 0: WriteListingLine(app, "          * Program module."); break;
    case 0x8000: WriteListingLine(app, "          * Library module."); break;
    case 0x20000: WriteListingLine(app, "          * Protected Memory Library module."); break;
    case 0x28000: WriteListingLine(app, "          * Virtual Device Driver module."); break;
    case 0x38000: WriteListingLine(app, "          * Protected Memory Virtual Device Driver module."); break;
    default: WriteListingLine(app, ""); break;
  }
  Blank(app);

  WriteReportLine(app, "Number of Module Pages = %08X", LeHeaderU32(app, kLeModulePages));
  WriteReportLine(app, "Page Size = %08X", LeHeaderU32(app, kLePageSize));
  WriteReportLine(app, "Page Offset Shift = %08X", LeHeaderU32(app, kLePageShift));
  Blank(app);

  WriteReportLine(app, "Number of Objects = %08X, Object Table Offset = %08X", app.leObjectCount,
                  FromHeader(app, kLeObjectTable));
  Blank(app);

  static const struct {
    uint32_t bit;
    const char* text;
  } kObjectFlags[] = {
      {0x1, "* Readable Object"},
      {0x2, "* Writeable Object"},
      {0x4, "* Executable Object"},
      {0x8, "* Resource Object"},
      {0x10, "* Discardable Object"},
      {0x20, "* Object is Shared"},
      {0x40, "* Object has Preload Pages"},
      {0x80, "* Object has Invalid Pages"},
      {0x100, "* Object has Zero Filled Pages"},
      {0x200, "* Object is Resident"},
      {0x300, "* Object is Resident and Contiguous"},
      {0x400, "* Object is Resident and Long-Lockable"},
      {0x4000, "* Object is Conforming for Code"},
      {0x8000, "* Object I/O Priveledge Level"},
  };
  // Objects are numbered from 1 in the report but from 0 in leObjectTable.
  for (uint32_t i = 0; i < app.leObjectsRead; ++i) {
    const LeObjectEntry& o = app.leObjectTable[i];
    WriteReportLine(app, "Object%02lu Table Name: %s", static_cast<unsigned long>(i + 1),
                    o.name[0] ? o.name : " n/a");
    WriteReportLine(app, "                   Page Table Index = %lu", static_cast<unsigned long>(o.pageTableIndex));
    WriteReportLine(app, "                   Virtual Size = %08X hex", o.virtualSize);
    WriteReportLine(app, "                   Relocation Base Address = %08X hex", o.relocationBase);
    WriteReportLine(app, "                   Number of Page Table Entries = %08X", o.pageCount);
    WriteReportLine(app, "                   Object Flags = %08X", o.flags);
    for (const auto& f : kObjectFlags) {
      if (o.flags & f.bit) WriteReportLine(app, "                                  %s", f.text);
    }
    // Kept out of the flag table because this bit gets a line whether it is set or clear.
    WriteReportLine(app, "                                  %s",
                    (o.flags & 0x2000) ? "* Big/Default Bit is Set" : "* Big/Default Bit is Not Set");
    Blank(app);
  }

  WriteReportLine(app, "Object Page Table Offset = %08X", FromHeader(app, kLePageTable));
  // Printed as stored, without newHeaderOffset, because SizeLeFile also hands this field on
  // unchanged as the start of the page data.
  WriteReportLine(app, "Data Pages Offset = %08X", LeHeaderU32(app, kLeDataPages));
  WriteReportLine(app, "Import Module Table Offset = %08X", FromHeader(app, kLeImportModules));
  WriteReportLine(app, "Import Process Table Offset = %08X", FromHeader(app, kLeImportProcs));
  WriteReportLine(app, "Object Iterated Pages Offset = %08X", LeHeaderU32(app, kLeIteratedPages));
  WriteReportLine(app, "# Resource Table Entries = %08X, Resource Table Offset = %08X",
                  LeHeaderU32(app, kLeResourceCount), FromHeader(app, kLeResourceTable));
  WriteReportLine(app, "Resident Name Table Offset = %08X", FromHeader(app, kLeResidentNames));
  Blank(app);

  WriteReportTail(app);
}
