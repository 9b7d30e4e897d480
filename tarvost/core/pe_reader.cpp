#include "pe_reader.h"

#include <cstdio>
#include <cstring>

#include "byte_view.h"
#include "demangle.h"
#include "image_io.h"
#include "resources.h"
#include "text_copy.h"

namespace {

// The section table is taken to follow a 224-byte optional header.
constexpr uint32_t kSectionTableOffset = 248;
constexpr uint32_t kSectionTableRead = 8192;
constexpr uint32_t kSectionHeaderSize = 40;
// Names of imports and exports are read up to this many bytes.
constexpr uint32_t kNameRead = 300;

uint32_t HeaderPosition(const kesdrunState& app) { return app.newHeaderOffset & 0xFFFF; }

// Reads a zero-terminated name of at most kNameRead bytes at a file offset.
void ReadFileName(kesdrunState& app, uint64_t offset, char* out /* kNameRead + 1 */) {
  uint32_t got = ReadInputAt(app, offset, out, kNameRead);
  out[got] = '\0';
}

// The file position of dword `index` of a table at `table` (-1: none).
int64_t Element(int64_t table, uint32_t index) { return table < 0 ? -1 : table + 4ll * index; }

// The sections 0 .. segmentCount-2 that the name searches look at.
uint32_t AllButLast(const kesdrunState& app) {
  return app.segmentCount > 0 ? app.segmentCount - 1 : 0;
}

// The section a directory at `rva` is mapped through: the last one that
// starts at or below it; -1 when none does.
int SectionHolding(const kesdrunState& app, uint32_t rva) {
  int holder = -1;
  for (uint32_t i = 0; i < app.segmentCount; ++i) {
    if (app.sectionTable[i].rva <= rva) holder = static_cast<int>(i);
  }
  return holder;
}

}  // namespace

int FindSection(const kesdrunState& app, const char* name, uint32_t limit) {
  for (uint32_t i = 0; i < limit && i < app.segmentCount; ++i) {
    if (std::strcmp(app.sectionTable[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool ReadPeHeader(kesdrunState& app) {
  const uint8_t* h = app.codeBuffer;
  app.isPeFile = 1;
  app.baseOfData = GetU32(h + 0x30);
  app.baseOfCode = GetU32(h + 0x2C);
  app.imageBase = GetU32(h + 0x34);
  app.sizeOfImage = GetU32(h + 0x50);
  app.exportDirRva = GetU32(h + 0x78);
  app.exportDirSize = GetU32(h + 0x7C);
  app.importDirRva = GetU32(h + 0x80);
  app.importDirSize = GetU32(h + 0x84);
  app.entryPointRva = GetU32(h + 0x28);
  uint32_t sections = GetU16(h + 0x06);
  app.sizeOfInitializedData = GetU32(h + 0x20);
  app.entryPointAddress = app.imageBase + app.entryPointRva;

  uint32_t got = ReadInputFilled(app, HeaderPosition(app) + kSectionTableOffset, app.codeBuffer,
                                 kSectionTableRead);
  if (got == 0) return false;
  // Only sections that were read in full count (at most 204 fit the block,
  // well inside the table's 300).
  uint32_t complete = got / kSectionHeaderSize;
  app.segmentCount = sections < complete ? sections : complete;

  uint64_t rawTotal = 0;
  for (uint32_t i = 0; i < app.segmentCount; ++i) {
    const uint8_t* s = app.codeBuffer + i * kSectionHeaderSize;
    SectionRecord& r = app.sectionTable[i];
    std::memcpy(r.name, s, 8);
    r.name[8] = '\0';
    r.virtualSize = GetU32(s + 8);
    r.rva = GetU32(s + 12);
    r.rawSize = GetU32(s + 16);
    r.rawOffset = GetU32(s + 20);
    r.characteristics = GetU32(s + 36);
    rawTotal += r.rawSize;
  }

  // The code object: the first executable section; without one, the first
  // section; without sections, nothing.
  int code = -1;
  for (uint32_t i = 0; i < app.segmentCount && code < 0; ++i) {
    if (app.sectionTable[i].characteristics & kSectionExecutable) code = static_cast<int>(i);
  }
  if (code < 0 && app.segmentCount > 0) code = 0;
  app.codeExtraLength = 0;
  app.secondCodeObjectBase = 0;
  app.hasSecondCodeObject = 0;
  app.secondCodeObjectName[0] = '\0';
  if (code >= 0) {
    const SectionRecord& c = app.sectionTable[code];
    app.codeLength = c.rawSize;
    CopyText(app.firstCodeObjectName, sizeof app.firstCodeObjectName, c.name);
    app.codeFileOffset = c.rawOffset;
    app.codeRva = c.rva;
    uint32_t next = static_cast<uint32_t>(code) + 1;
    if (next < app.segmentCount && (app.sectionTable[next].characteristics & kSectionExecutable)) {
      const SectionRecord& s = app.sectionTable[next];
      app.codeExtraLength = s.rawSize;
      app.secondCodeObjectBase = s.rva;
      app.hasSecondCodeObject = 1;
      CopyText(app.secondCodeObjectName, sizeof app.secondCodeObjectName, s.name);
    }
  } else {
    app.codeLength = 0;
    app.firstCodeObjectName[0] = '\0';
    app.codeFileOffset = 0;
    app.codeRva = 0;
  }
  app.entryFileOffset = app.codeFileOffset + app.entryPointRva - app.codeRva;

  // All section data, as far as the file and a code buffer go: the code
  // buffer is sized from this, and the code must fit in it.
  app.codeReadLength = CodeReadLength(app, rawTotal);
  if (app.codeLength > app.codeReadLength) app.codeLength = app.codeReadLength;
  if (app.codeExtraLength > app.codeReadLength - app.codeLength) {
    app.codeExtraLength = app.codeReadLength - app.codeLength;
  }
  return true;
}

void SelectDataObject(kesdrunState& app) {
  uint32_t limit = AllButLast(app);
  int data = -1;
  for (uint32_t i = 0; i < limit; ++i) {
    const char* n = app.sectionTable[i].name;
    if (!std::strcmp(n, "DGROUP") || !std::strcmp(n, "DATA") || !std::strcmp(n, ".data")) {
      data = static_cast<int>(i);
      break;
    }
  }
  if (data < 0) {
    static const char* const kNotData[] = {".idata", ".edata", ".rdata", ".reloc", ".rsrc"};
    for (uint32_t i = 0; i < limit && data < 0; ++i) {
      const SectionRecord& s = app.sectionTable[i];
      bool excluded = false;
      for (const char* n : kNotData) excluded = excluded || std::strcmp(s.name, n) == 0;
      if (!excluded && (s.characteristics & kSectionInitializedData)) data = static_cast<int>(i);
    }
  }
  if (data < 0 && app.segmentCount > 0) data = static_cast<int>(app.segmentCount - 1);
  if (data < 0) {
    app.dataSize = app.dataFileOffset = app.dataRva = 0;
    return;
  }
  const SectionRecord& s = app.sectionTable[data];
  app.dataSize = s.rawSize;
  app.dataFileOffset = s.rawOffset;
  app.dataRva = s.rva;
}

void ReadPeResources(kesdrunState& app) {
  int rsrc = FindSection(app, ".rsrc", app.segmentCount);
  if (rsrc < 0) return;
  const SectionRecord& s = app.sectionTable[rsrc];
  app.resourceSize = s.rawSize;
  app.resourceFileOffset = s.rawOffset;
  app.resourceRva = s.rva;
  app.resourceDelta = s.rawOffset - s.rva;
  app.menuCount = ReadPeMenus(app);
  app.dialogCount = ReadPeDialogs(app);
}

void ReadPeImports(kesdrunState& app) {
  app.hasImports = 0;
  app.hasExports = 0;
  app.importsOutsideIdata = 0;
  int idata = FindSection(app, ".idata", AllButLast(app));
  app.hasImports = 1;
  if (idata >= 0) {
    const SectionRecord& s = app.sectionTable[idata];
    app.importAreaSize = s.rawSize;
    app.importAreaFileOffset = s.rawOffset;
    app.importAreaRva = s.rva;
    ReadPeImportTable(app);
    return;
  }
  if (app.importDirSize == 0) {
    app.hasImports = 0;
    return;
  }
  app.importsOutsideIdata = 1;
  uint64_t areaSize = 5ull * app.importDirSize;
  app.importAreaSize = areaSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(areaSize);
  app.importAreaRva = app.importDirRva;
  // The import directory is mapped through the section that holds it (the
  // last one starting at or below it); only without one is it taken to lie
  // in the code object's file mapping.
  int holder = SectionHolding(app, app.importDirRva);
  if (holder >= 0) {
    const SectionRecord& s = app.sectionTable[holder];
    app.importAreaFileOffset = app.importDirRva - s.rva + s.rawOffset;
  } else {
    app.importAreaFileOffset = app.importDirRva - app.baseOfCode + app.codeFileOffset;
  }
  ReadPeImportTable(app);
}

int ReadPeImportTable(kesdrunState& app) {
  // Names and hint/name entries: relative to ".INIT" when the imports are in
  // ".idata" and such a section exists, else to the import area.
  uint32_t nameBaseFile = app.importAreaFileOffset, nameBaseRva = app.importAreaRva;
  if (!app.importsOutsideIdata) {
    int init = FindSection(app, ".INIT", AllButLast(app));
    if (init >= 0) {
      nameBaseFile = app.sectionTable[init].rawOffset;
      nameBaseRva = app.sectionTable[init].rva;
    }
  }
  // File positions of RVAs in the import area and of names: the distance
  // from the base is taken with its sign, since tables may lie below the
  // import directory (the common compilers' linkers put the address tables
  // there); a position before the file's start is none (-1).
  auto fileAt = [](uint32_t baseFile, uint32_t baseRva, uint32_t rva) -> int64_t {
    int64_t at = int64_t(baseFile) + int64_t(rva) - int64_t(baseRva);
    return at < 0 ? -1 : at;
  };
  auto areaFile = [&](uint32_t rva) { return fileAt(app.importAreaFileOffset, app.importAreaRva, rva); };
  auto nameFile = [&](uint32_t rva) { return fileAt(nameBaseFile, nameBaseRva, rva); };
  auto readU32 = [&](int64_t at, uint32_t* value) { return at >= 0 && ReadInputU32(app, uint64_t(at), value); };
  const int64_t descriptors = areaFile(app.importDirRva);
  if (descriptors < 0) return 1;

  char text[kNameRead + 1];
  uint32_t modules = 0;
  for (; modules < kMaxImportModules; ++modules) {
    int64_t d = descriptors + 20ll * modules;
    uint32_t nameRva;
    if (!readU32(d + 12, &nameRva) || nameRva == 0) break;
    const int64_t nameAt = nameFile(nameRva);
    if (nameAt < 0 || int64_t(nameRva) - int64_t(nameBaseRva) >= int64_t(app.codeReadLength)) {
      // A module name beyond the file's data: no imports are listed.
      app.importModuleCount = 0;
      return 1;
    }
    ImportModuleRecord& module = app.importModules[modules];
    ReadFileName(app, uint64_t(nameAt), text);
    CopyText(module.name, sizeof module.name, text);
    module.functionCount = 0;
    uint32_t noNameCounter = 0;

    uint32_t lookup = 0, firstThunk = 0;
    readU32(d + 0, &lookup);
    readU32(d + 16, &firstThunk);
    uint32_t table = lookup ? lookup : firstThunk;
    if (table == 0) continue;
    // The module name without its last 4 characters ("KERNEL32.dll" gives
    // "KERNEL32") names imports by ordinal.
    char stem[kNameField];
    CopyText(stem, sizeof stem, module.name);
    size_t stemLength = std::strlen(stem);
    stem[stemLength >= 4 ? stemLength - 4 : 0] = '\0';

    for (uint32_t c = 0; c < kMaxImportFunctions; ++c) {
      uint32_t entry;
      if (!readU32(Element(areaFile(table), c), &entry) || entry == 0) break;
      ImportFunctionRecord& f = module.functions[c];
      f.slotValue = 0;
      readU32(Element(areaFile(firstThunk), c), &f.slotValue);
      f.slotAddress = app.imageBase + firstThunk + 4 * c;
      module.functionCount = static_cast<uint16_t>(c + 1);
      if (entry & 0x80000000u) {
        f.hint = static_cast<uint16_t>(entry & 0xFFFF);
        std::snprintf(f.name, sizeof f.name, "%s:NoName%04lu", stem,
                      static_cast<unsigned long>(noNameCounter++));
      } else {
        const int64_t hintName = nameFile(entry);
        f.hint = 0;
        text[0] = '\0';
        if (hintName >= 0) {
          ReadInputU16(app, uint64_t(hintName), &f.hint);
          ReadFileName(app, uint64_t(hintName) + 2, text);
        }
        CopyDemangled(text, app.demangleNames != 0, f.name, kNameField);
      }
    }
  }
  app.importModuleCount = modules;
  return 1;
}

ReadResult ReadPeExports(kesdrunState& app) {
  int edata = FindSection(app, ".edata", AllButLast(app));
  app.hasExports = edata >= 0 ? 1 : 0;
  if (app.exportDirSize == 0) return ReadResult();
  if (edata >= 0) {
    const SectionRecord& s = app.sectionTable[edata];
    app.exportAreaSize = s.rawSize;
    app.exportAreaFileOffset = s.rawOffset;
    app.exportAreaRva = s.rva;
  } else {
    app.exportAreaRva = app.exportDirRva;
    int holder = SectionHolding(app, app.exportDirRva);
    if (holder < 0) return ReadFailed();  // no section holds the directory: it cannot be read
    const SectionRecord& s = app.sectionTable[holder];
    uint64_t fileOffset = static_cast<uint64_t>(app.exportDirRva) - s.rva + s.rawOffset;
    uint64_t end = static_cast<uint64_t>(s.rawOffset) + s.rawSize;
    // A directory beyond its section's data leaves nothing to read.
    if (fileOffset > 0xFFFFFFFFull || end <= fileOffset) return ReadFailed();
    app.exportAreaFileOffset = static_cast<uint32_t>(fileOffset);
    app.exportAreaSize = static_cast<uint32_t>(end - fileOffset);
  }
  ReadResult table = ReadPeExportTable(app);
  if (table.ok) app.hasExports = 1;
  return table;
}

ReadResult ReadPeExportTable(kesdrunState& app) {
  // The area must fit the code buffer and be in the file in full.
  if (!app.codeBuffer || app.exportAreaSize > app.codeBufferSize) return ReadFailed();
  uint32_t size = app.exportAreaSize;
  if (ReadInputAt(app, app.exportAreaFileOffset, app.codeBuffer, size) != size) return ReadFailed();
  ByteView v{app.codeBuffer, size, app.exportAreaFileOffset};
  auto at = [&](uint32_t rva) { return rva - app.exportAreaRva; };
  // Element `index` of an array at an RVA, when the whole element lies in
  // the area; the position is worked out without wrapping, so an array
  // that starts outside the area is never read from inside it.
  auto element = [&](uint32_t arrayRva, uint32_t index, uint32_t width, uint32_t* value) {
    const uint8_t* p = v.At(uint64_t(at(arrayRva)) + uint64_t(index) * width, width);
    if (!p) return false;
    *value = width == 2 ? GetU16(p) : GetU32(p);
    return true;
  };

  // The directory lies at the start of the area (of ".edata" normally).
  uint32_t dir = at(app.exportDirRva);
  if (!v.Has(dir, 40)) dir = 0;
  uint32_t nameRva = 0, base = 0, functions = 0, names = 0;
  uint32_t functionArray = 0, nameArray = 0, ordinalArray = 0;
  v.U32(dir + 12, &nameRva);
  if (nameRva == 0) return ReadFailed("Could Not Find Export DLL Name", "Error");
  CopyViewString(v, at(nameRva), app.exportModuleName, kNameField - 1);
  v.U32(dir + 16, &base);
  v.U32(dir + 20, &functions);
  v.U32(dir + 24, &names);
  v.U32(dir + 28, &functionArray);
  v.U32(dir + 32, &nameArray);
  v.U32(dir + 36, &ordinalArray);
  base &= 0xFFFF;
  uint32_t functionCount = functions < kMaxExports ? functions : kMaxExports;
  uint32_t nameCount = names < kMaxExports ? names : kMaxExports;

  app.exportCount = 0;
  char text[kNameRead + 1];
  // Named exports, in name-table order. Entries whose name, index or
  // address lies outside the area are left out.
  for (uint32_t i = 0; i < nameCount && app.exportCount < kMaxExports; ++i) {
    uint32_t nameAt, index;
    if (!element(nameArray, i, 4, &nameAt) || !element(ordinalArray, i, 2, &index)) break;
    uint32_t address;
    if (index >= functions || !element(functionArray, index, 4, &address)) continue;
    if (!CopyViewString(v, at(nameAt), text, kNameRead)) continue;
    uint32_t k = app.exportCount++;
    CopyDemangled(text, app.demangleNames != 0, app.exportNames[k], kNameField);
    app.exportOrdinals[k] = static_cast<uint16_t>(index + base);
    app.exportAddresses[k] = address + app.imageBase;
  }
  const uint32_t namedCount = app.exportCount;

  // Unnamed exports at or above the start of the code object.
  uint32_t running = 0;
  for (uint32_t c = 0; c < functionCount && app.exportCount < kMaxExports; ++c) {
    uint32_t address;
    if (!element(functionArray, c, 4, &address)) break;
    address += app.imageBase;
    uint16_t ordinal = static_cast<uint16_t>(c + base);
    bool named = false;
    for (uint32_t k = 0; k < namedCount && !named; ++k) {
      named = app.exportOrdinals[k] == ordinal || app.exportAddresses[k] == address;
    }
    if (named || address < app.imageBase + app.codeRva) continue;
    uint32_t k = app.exportCount++;
    std::snprintf(app.exportNames[k], kNameField, "ExpFn%04lu()", static_cast<unsigned long>(running++));
    app.exportOrdinals[k] = ordinal;
    app.exportAddresses[k] = address;
  }
  return ReadResult();
}
