#include "ne_reader.h"

#include <cstdio>
#include <cstring>

#include "byte_view.h"
#include "demangle.h"
#include "image_io.h"
#include "resources.h"
#include "text_copy.h"

namespace {

// The tables an NE header points at lie within this span from it: each is
// a 16-bit offset, and the farthest reach is a module name (imported-names
// offset + name offset + a length byte and 255 characters) or the end of
// an entry table of 64 KB.
constexpr uint32_t kNeTableSpan = 0x20100;
// Module and export names keep 79 characters; a name of the file has 255.
constexpr size_t kNameMax = kNameField - 1;
constexpr size_t kFileNameMax = 255;
// Entries of the entry table: movable (flags, INT 3Fh, segment, offset)
// and fixed (flags, offset).
constexpr uint32_t kMovableEntrySize = 6;
constexpr uint32_t kFixedEntrySize = 3;
// The code read runs this far past the start of the last segment's end.
constexpr uint64_t kCodeReadSlack = 65535;
// A name table read from the file reaches no further than the export
// tables can take names from it: a length byte, 255 characters and an
// ordinal a name, and the 0 byte that ends the table.
constexpr uint64_t kNameTableMaxBytes = uint64_t(kMaxExports) * (1 + kFileNameMax + 2) + 1;

uint32_t HeaderPosition(const kesdrunState& app) { return app.newHeaderOffset & 0xFFFF; }
uint16_t HeaderU16(const kesdrunState& app, uint32_t field) { return GetU16(app.neHeader + field); }
uint32_t HeaderU32(const kesdrunState& app, uint32_t field) { return GetU32(app.neHeader + field); }

// A file position as the 32-bit members keep it: one past the 32-bit
// range stays past every file's end.
uint32_t Clamp32(uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value); }

// The header's tables, from the header position on.
class NeTables : public FileBlock {
 public:
  explicit NeTables(kesdrunState& app) : FileBlock(app, HeaderPosition(app), kNeTableSpan) {}
};

// Module references (at most 25) and the names they point at. Only
// references that the file holds count.
void ReadModuleReferences(kesdrunState& app, const ByteView& v) {
  uint32_t wanted = HeaderU16(app, kNeModuleRefCount);
  if (wanted > kMaxImportModules) wanted = kMaxImportModules;
  const uint32_t table = HeaderU16(app, kNeModuleRefTable);
  uint32_t read = 0;
  while (read < wanted && v.U16(table + 2ull * read, &app.neModuleRefOffsets[read])) ++read;
  app.importModuleCount = read;
  const uint64_t names = HeaderU16(app, kNeImportedNames);
  for (uint32_t j = 0; j < read; ++j) {
    CopyCountedString(v, names + app.neModuleRefOffsets[j], app.importModules[j].name, kNameMax);
  }
}

// Segment-table entries that lie beyond the file's end stay empty.
void ReadSegmentTable(kesdrunState& app, const ByteView& v) {
  const uint64_t table = HeaderU16(app, kNeSegmentTable);
  for (uint32_t i = 0; i < app.neSegmentCount; ++i) {
    const uint8_t* e = v.At(table + uint64_t(kNeSegmentEntrySize) * i, kNeSegmentEntrySize);
    if (!e) break;
    app.neSegmentTable[i] = NeSegmentEntry{GetU16(e), GetU16(e + 2), GetU16(e + 4), GetU16(e + 6)};
  }
}

// Bundles of the entry table into the slots by ordinal, from slot 1: a
// count byte (0 ends the table) and a type byte (0: ordinals without an
// entry; 0FFh: movable entries; else fixed entries of that segment).
void ReadEntryTable(kesdrunState& app, const ByteView& v) {
  uint32_t slot = 1;
  uint64_t pos = HeaderU16(app, kNeEntryTable);
  uint8_t count, type;
  while (slot < kMaxEntrySlots && v.U8(pos, &count) && count != 0 && v.U8(pos + 1, &type)) {
    pos += 2;
    if (type == 0) {
      slot += count;
      continue;
    }
    const uint32_t size = type == kNeEntryMovable ? kMovableEntrySize : kFixedEntrySize;
    for (uint32_t k = 0; k < count && slot < kMaxEntrySlots; ++k, ++slot, pos += size) {
      const uint8_t* e = v.At(pos, size);
      if (!e) {
        app.neEntryCount = static_cast<uint16_t>(slot);
        return;
      }
      app.neEntryType[slot] = type;
      app.neEntryFlags[slot] = e[0];
      if (type == kNeEntryMovable) {
        app.neEntrySegment[slot] = e[3];  // after the INT 3Fh
        app.neEntryOffset[slot] = GetU16(e + 4);
      } else {
        app.neEntrySegment[slot] = type;
        app.neEntryOffset[slot] = GetU16(e + 1);
      }
    }
  }
  app.neEntryCount = static_cast<uint16_t>(slot < kMaxEntrySlots ? slot : kMaxEntrySlots);
}

// One name table into the export tables: a length byte (0 ends the table),
// the name and its ordinal. Returns the names taken.
uint32_t ReadNameTable(kesdrunState& app, const ByteView& v, uint64_t pos) {
  uint32_t taken = 0;
  uint8_t length;
  while (app.exportCount < kMaxExports && v.U8(pos, &length) && length != 0) {
    char name[kFileNameMax + 1];
    uint64_t next;
    uint16_t ordinal;
    CopyCountedString(v, pos, name, kFileNameMax, &next);
    if (!v.U16(next, &ordinal)) break;  // the table is cut short
    const uint32_t k = app.exportCount++;
    CopyDemangled(name, app.demangleNames != 0, app.exportNames[k], kNameField);
    app.exportOrdinals[k] = ordinal;
    app.exportAddresses[k] = 0;
    app.hasExports = 1;
    ++taken;
    pos = next + 2;
  }
  return taken;
}

}  // namespace

uint32_t NeSegmentByteLength(const NeSegmentEntry& segment) {
  return segment.sector == 0 ? 0 : NeLengthBytes(segment.length);
}

uint64_t NeSegmentFileOffset(const kesdrunState& app, uint32_t index) {
  return NeSectorOffset(app.neSegmentTable[index].sector, app.neAlignShift);
}

ReadResult ReadNeHeader(kesdrunState& app) {
  if (ReadInputFilled(app, HeaderPosition(app), app.neHeader, kNeHeaderSize) == 0) {
    return ReadFailed("NE File Cannot Be Read", "Tarvost Message");
  }
  app.isNeFile = 1;
  NeTables tables(app);
  if (!tables.ok()) return ReadFailed("Could Not Allocate Memory", "Notice");
  ReadModuleReferences(app, tables.view);

  uint16_t segments = HeaderU16(app, kNeSegmentCount);
  if (segments > kMaxSections) {
    segments = kMaxSections;
    app.neHeader[kNeSegmentCount] = static_cast<uint8_t>(segments);
    app.neHeader[kNeSegmentCount + 1] = static_cast<uint8_t>(segments >> 8);
  }
  if (segments == 0) return ReadFailed("This 16 Bit Windows NE File has zero Segments", "Tarvost Message", true);
  app.neSegmentCount = segments;
  app.neAlignShift = HeaderU16(app, kNeAlignShift);
  ReadSegmentTable(app, tables.view);
  ReadEntryTable(app, tables.view);
  return ReadResult();
}

void SizeNeFile(kesdrunState& app) {
  app.flatImage = 0;
  app.baseOfData = app.baseOfCode = app.imageBase = app.sizeOfImage = 0;
  app.exportDirRva = app.exportDirSize = app.importDirRva = app.importDirSize = 0;
  app.entryPointRva = app.sizeOfInitializedData = 0;
  app.dataRva = 0;
  app.segmentCount = app.neSegmentCount;
  app.entryPointAddress = HeaderU32(app, kNeProgramEntry);

  uint64_t codeBytes = 0;
  bool placed = false;
  for (uint32_t i = 0; i < app.segmentCount; ++i) {
    const NeSegmentEntry& e = app.neSegmentTable[i];
    SectionRecord& s = app.sectionTable[i];
    s = SectionRecord{};
    std::snprintf(s.name, sizeof s.name, (e.flags & kNeSegmentData) ? "DSEG%03lu" : "CSEG%03lu",
                  static_cast<unsigned long>(i + 1));
    s.characteristics = e.flags;
    s.rawSize = NeSegmentByteLength(e);
    s.rawOffset = Clamp32(NeSegmentFileOffset(app, i));
    if (!(e.flags & kNeSegmentData)) codeBytes += s.rawSize;
    // A segment without data in the file does not bound the code read.
    if (e.sector == 0) continue;
    if (!placed || e.sector > app.neMaxSector) {
      if (!placed) app.neMinSector = e.sector;
      app.neMaxSector = e.sector;
      app.neLastSegmentIndex = i;
      placed = true;
    } else if (e.sector < app.neMinSector) {
      app.neMinSector = e.sector;
    }
  }

  CopyText(app.firstCodeObjectName, sizeof app.firstCodeObjectName, "Segment 1");
  app.codeExtraLength = 0;
  app.secondCodeObjectBase = 0;
  app.hasSecondCodeObject = 0;
  app.secondCodeObjectName[0] = '\0';
  app.codeRva = 0;
  app.entryFileOffset = 0;

  // The code read: from the lowest sector to the end of the segment at the
  // highest, and the slack after it; never more than the file holds from
  // its start on (plus the slack), so a damaged table cannot ask for a
  // buffer of gigabytes.
  const uint64_t fileSize = app.inputFileSize;
  const uint64_t start = NeSectorOffset(app.neMinSector, app.neAlignShift);
  const uint64_t available = fileSize > start ? fileSize - start : 0;
  const uint64_t span = NeSectorOffset(app.neMaxSector - app.neMinSector, app.neAlignShift);
  uint64_t body = span >= available ? available : span + NeSegmentByteLength(app.neSegmentTable[app.neLastSegmentIndex]);
  if (body > available) body = available;
  app.codeFileOffset = Clamp32(start);
  app.codeReadLength = Clamp32(body + kCodeReadSlack);
  // The code segments all lie in the code read (damaged ones are cut to it).
  app.codeLength = Clamp32(codeBytes < app.codeReadLength ? codeBytes : app.codeReadLength);
}

void SelectNeDataObject(kesdrunState& app) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < app.segmentCount; ++i) {
    if (std::strncmp(app.sectionTable[i].name, "DSEG", 4) == 0) app.neDataSegments[++count] = i + 1;
  }
  app.neDataSegments[0] = count;
  app.datahSegment = app.datahSegmentCount = static_cast<int32_t>(count);
  app.dataSize = app.dataFileOffset = 0;
  if (count > 0) {
    const SectionRecord& last = app.sectionTable[app.neDataSegments[count] - 1];
    app.dataSize = last.rawSize;
    app.dataFileOffset = last.rawOffset;
  }
}

void ReadNeResources(kesdrunState& app) {
  app.resourceDelta = HeaderPosition(app) + HeaderU16(app, kNeResourceTable);
  app.menuCount = ReadNeMenus(app);
  app.dialogCount = ReadNeDialogs(app);
}

void ReadNeNames(kesdrunState& app) {
  app.hasExports = 0;
  app.exportCount = 0;
  app.residentNameCount = app.nonResidentNameCount = 0;
  {
    NeTables tables(app);
    app.residentNameCount = ReadNameTable(app, tables.view, HeaderU16(app, kNeResidentNames));
  }
  // The non-resident table: a 32-bit file offset and a size; either 0
  // means there is none. Its names run to the 0 length byte that ends it,
  // whatever the size says.
  const uint32_t offset = HeaderU32(app, kNeNonResidentNames);
  const uint16_t size = HeaderU16(app, kNeNonResidentSize);
  if (offset != 0 && size != 0) {
    FileBlock table(app, offset, kNameTableMaxBytes);
    app.nonResidentNameCount = ReadNameTable(app, table.view, 0);
  }
}
