// Builds small executable files for the tests of every reader, so that each
// fixture is a few lines that show its case: PE files (sections, imports,
// exports, resources), NE files (segments with relocations, entry bundles,
// resident and non-resident names, module references, resources), LE files,
// and the pieces they are made of (menu and dialog templates, DOS headers).
// Layouts follow the formats' usual conventions: a PE header at 0x80, file
// alignment 0x200 and section alignment 0x1000; an NE header at 0x40 with
// its tables in the linkers' order. Portable: the Windows tests write the
// same bytes to disk.
//
// A file is described by *Def records and built in one call:
//
//   NeDef ne;
//   ne.moduleName = "HELLO";
//   ne.segments = {{kNeCodeSegment, Bytes{0xCB}}};
//   ne.bundles = {{1, {{0x01, 0}}}};
//   Bytes file = BuildNe(ne);
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace imagebuilder {

using Bytes = std::vector<uint8_t>;

// --- Writing fields: Put* write at an offset (growing b), Add* append.
void Put16(Bytes& b, size_t at, uint16_t v);
void Put32(Bytes& b, size_t at, uint32_t v);
void PutText(Bytes& b, size_t at, const std::string& s);  // without NUL
void Add16(Bytes& b, uint16_t v);
void Add32(Bytes& b, uint32_t v);
void Append(Bytes& b, const std::string& s);  // without NUL
// An 8-bit string and its NUL.
void AddString(Bytes& b, const std::string& s);
// A UTF-16 string and its 0 word, from UTF-8 ("\u0627" gives one
// character).
void AddWide(Bytes& b, const std::string& s);
void Align(Bytes& b, size_t to);

// --- DOS headers

// A 64-byte DOS header ("MZ") whose new-header offset is newHeader.
Bytes DosHeader(uint32_t newHeader);
// A DOS header followed at 0x40 by a header word and `extra` zero bytes.
Bytes WithHeaderWord(const char word[2], size_t extra = 62);

// --- Resource templates

// A menu template (standard format): items in order.
struct MenuItemDef {
  uint16_t flags;
  uint16_t id;  // ignored for pop-ups
  std::string text;
};
Bytes MenuTemplate(const std::vector<MenuItemDef>& items);    // 16-bit texts (PE)
Bytes NeMenuTemplate(const std::vector<MenuItemDef>& items);  // 8-bit texts (NE)

// A dialog template (standard format).
struct ControlDef {
  uint32_t style = 0x50010000;
  uint32_t exStyle = 0;
  uint16_t id = 0;
  uint16_t classOrdinal = 0x80;  // used when className is empty
  std::string className;
  std::string text;
};
struct DialogDef {
  uint32_t style = 0x80C800C0;  // DS_SETFONT among them
  std::string caption;
  std::string menuName;  // empty: menuOrdinal, or no menu when that is 0
  uint16_t menuOrdinal = 0;
  std::vector<ControlDef> controls;
};
Bytes DialogTemplate(const DialogDef& d);    // PE: 16-bit texts
// The same in the extended template format (32-bit control ids, an id of
// FFFFh written as -1; two bytes of creation data per control).
Bytes DialogExTemplate(const DialogDef& d);
Bytes NeDialogTemplate(const DialogDef& d);  // NE: 8-bit texts, one-byte class numbers
// An NE dialog "Caption" with menu 21h, a button "OK" (1) and an EDIT
// control (65h), with or without its font.
Bytes NeDialog(bool withFont);

// --- PE files

// One resource of the ".rsrc" section. The same type and name or id given
// again with another language is the same resource in one more language
// (listed in the order given).
struct ResourceDef {
  uint32_t type;
  uint32_t id;       // used when name is empty
  std::string name;  // a named resource
  Bytes data;
  uint16_t language = 0x409;
};

struct ImportDef {
  std::string module;
  // By name ("name") with a hint, or by ordinal when byOrdinal is set.
  struct Function {
    std::string name;
    uint16_t hint = 0;
    bool byOrdinal = false;
  };
  std::vector<Function> functions;
};

struct ExportDef {
  std::string dllName;
  uint32_t base = 1;
  // Function RVAs (AddressOfFunctions), and names with their index into it.
  std::vector<uint32_t> functions;
  std::vector<std::pair<std::string, uint16_t>> names;
};

// Where PeBuilder puts things: the PE header, the section table after a
// 224-byte optional header, and (with up to 6 sections) the first section.
constexpr uint32_t kPeOffset = 0x80;
constexpr uint32_t kPeSectionTable = kPeOffset + 24 + 0xE0;
constexpr uint32_t kSectionRva = 0x1000;
constexpr uint32_t kSectionRaw = 0x200;

class PeBuilder {
 public:
  struct Section {
    std::string name;
    uint32_t characteristics;
    // The section's bytes, given its RVA (so tables can point into it).
    std::function<Bytes(uint32_t rva)> make;
    uint32_t rva = 0, rawOffset = 0, rawSize = 0;
  };

  uint32_t imageBase = 0x400000;
  uint16_t characteristics = 0x010F;
  // Set entryRva directly, or entrySection/entryOffset to point into a
  // section once it is placed.
  uint32_t entryRva = 0;
  int entrySection = -1;
  uint32_t entryOffset = 0;

  int AddSection(const std::string& name, uint32_t characteristics, Bytes data);
  int AddSection(const std::string& name, uint32_t characteristics, std::function<Bytes(uint32_t)> make);
  // Code (executable, readable) and initialised data sections.
  int AddCode(const std::string& name, Bytes code) { return AddSection(name, 0x60000020, std::move(code)); }
  int AddData(const std::string& name, Bytes data) { return AddSection(name, 0xC0000040, std::move(data)); }
  // ".idata" holding the import descriptors, then the lookup tables, the
  // address tables, the hint/name entries and the module names (or another
  // section name, to place the imports outside ".idata"). With
  // addressTablesFirst the address tables come first, before the
  // descriptors, as the common compilers' linkers place them.
  int AddImports(const std::vector<ImportDef>& imports, const std::string& name = ".idata",
                 bool addressTablesFirst = false);
  int AddExports(const ExportDef& exports, const std::string& name = ".edata");
  int AddResources(const std::vector<ResourceDef>& resources);

  // Lays the file out. Section RVAs and raw offsets are known afterwards
  // (sections[i]).
  Bytes Build();

  std::vector<Section> sections;
  // Directory entries set by AddImports/AddExports (index of the section).
  int importSection = -1, exportSection = -1;
  uint32_t importDirSize = 0, exportDirSize = 0;
  uint32_t importDirOffset = 0;  // of the descriptors in the import section
  // Values to force into the optional header after layout (0: computed).
  uint16_t forceSectionCount = 0;
  bool forceSectionCountSet = false;
};

// A PE file that imports modules (no functions): one ".idata" section at
// kSectionRva / kSectionRaw, then the tail, with a few fields overridden.
// It is no program: its image size is 0, so no system loads it.
struct PeOptions {
  std::vector<std::string> imports;  // module names as stored ("KERNEL32.dll")
  bool library = false;
  bool zeroFirstLookup = false;      // first descriptor's lookup-table address 0
  int64_t importRva = -1;            // override of the import directory address
  int64_t rawSize = -1;              // override of the section's raw size
  uint16_t sections = 1;             // section count the header claims
  std::string tail;                  // bytes appended after the section
};
PeOptions Imports(std::vector<std::string> names);
Bytes PeFile(const PeOptions& o);

// --- NE files

// Segment flags.
constexpr uint16_t kNeCodeSegment = 0x0000;
constexpr uint16_t kNeDataSegment = 0x0001;
constexpr uint16_t kNeMovable = 0x0010;
constexpr uint16_t kNeHasRelocations = 0x0100;  // set by BuildNe for segments with relocations

// One relocation record of a segment: source type (0 low byte, 2 segment,
// 3 far pointer, 5 offset...), flags (0 internal reference, 1 imported
// ordinal, 2 imported name, 3 OS fixup; 4 additive), the offset of the
// source in the segment, and the target as the two words of the record:
//   internal:         target1 = segment number (or 0FFh for a movable
//                     segment), target2 = offset (or entry ordinal)
//   imported ordinal: target1 = module index (1-based), target2 = ordinal
//   imported name:    target1 = module index; target2 is the offset of
//                     importedName in the imported-names table (filled in)
struct NeRelocationDef {
  uint8_t sourceType = 3;
  uint8_t flags = 0;
  uint16_t offset = 0;
  uint16_t target1 = 0;
  uint16_t target2 = 0;
  std::string importedName;
};

struct NeSegmentDef {
  uint16_t flags = kNeCodeSegment;
  Bytes data;              // empty: no data in the file
  uint32_t minAlloc = 0;   // 0: the data's size
  std::vector<NeRelocationDef> relocations = {};
};

// One entry point of a bundle.
struct NeEntryDef {
  uint8_t flags = 0x01;  // exported
  uint16_t offset = 0;
  uint8_t segment = 0;   // in movable bundles: the entry's segment
};
// A bundle of the entry table: `unused` ordinals that have no entry
// (indicator 0), entries of one fixed segment (indicator = its number) or
// movable entries (indicator 0FFh, each 6 bytes with an INT 3Fh).
struct NeBundleDef {
  uint8_t indicator = 0;
  std::vector<NeEntryDef> entries;
  uint8_t unused = 0;  // with indicator 0
};

// A name of the resident or non-resident name table.
struct NeNameDef {
  std::string name;
  uint16_t ordinal = 0;
};

// NE resource tables: a type (with bit 15 for a numbered type) and its
// resources.
struct NeResourceDef {
  uint16_t id;        // with bit 15 for a number
  std::string name;   // a name in the table when id has no bit 15
  Bytes data;
  uint16_t flags = 0x0030;  // movable, pure
};
struct NeResourceTypeDef {
  uint16_t typeId;
  std::vector<NeResourceDef> resources;
  uint16_t countOverride = 0xFFFF;  // the count the table claims, when not FFFFh
};

struct NeDef {
  uint16_t flags = 0x0302;      // a windowed program with its own data
  uint8_t targetOs = 2;         // 1 OS/2, 2 Windows
  uint16_t windowsVersion = 0x030A;
  uint16_t autoDataSegment = 0;
  uint16_t heapSize = 0, stackSize = 0;
  uint32_t entryPoint = 0;      // CS:IP as segment << 16 | offset
  uint32_t stackPointer = 0;    // SS:SP
  uint16_t alignShift = 4;      // segment data in units of 1 << alignShift
  uint16_t resourceShift = 4;   // resource data in units of 1 << resourceShift
  std::vector<NeSegmentDef> segments;
  std::vector<NeResourceTypeDef> resources;
  // The resident-name table: the module name (ordinal 0), then these.
  // Without a module name and names the file has no such table.
  std::string moduleName;
  std::vector<NeNameDef> residentNames;
  // Module references (in order) and their names in the imported-names
  // table, which starts with an empty name as linkers write it.
  std::vector<std::string> modules;
  int32_t declaredModules = -1;  // the header's module count; -1: modules.size()
  std::vector<NeBundleDef> bundles;
  // The non-resident-name table: the description (ordinal 0), then these.
  // Without either the file has none (offset and size 0). It follows the
  // entry table, or with nonResidentLast the segment and resource data.
  std::string description;
  std::vector<NeNameDef> nonResidentNames;
  bool nonResidentLast = false;
};

// File offsets of what BuildNe placed.
struct NeLayout {
  static constexpr uint32_t kHeader = 0x40;
  uint32_t segmentTable = 0, resourceTable = 0, residentNames = 0, moduleRefs = 0,
           importedNames = 0, entryTable = 0, nonResidentNames = 0;
  std::vector<uint32_t> segmentData;   // per segment (0 without data)
  std::vector<uint32_t> resourceData;  // per resource, in table order
};

Bytes BuildNe(const NeDef& def, NeLayout* layout = nullptr);

// An NE file with these resources and nothing else; *table is the file
// offset of its resource table.
Bytes NeResourceFile(uint16_t shift, const std::vector<NeResourceTypeDef>& types, uint32_t* table);

// An NE file that names modules, with its module-reference table right after
// the header (at 0x80) and a few header fields overridden.
struct NeOptions {
  std::vector<std::string> modules;
  uint8_t targetSystem = 2;       // 1 = OS/2
  uint16_t moduleCount = 0xFFFF;  // what the header claims; the readers must not trust it
  int tableSizeOverride = -1;     // bytes between the two tables, when set
};
Bytes NeFile(const NeOptions& o);

// --- LE files

// An LE file: an MZ stub, the LE header at 0x80, the object table right
// after it and the pages from dataPagesOffset.
struct LeObjectDef {
  uint32_t virtualSize;
  uint32_t relocationBase;
  uint32_t flags;
  uint32_t pageCount;
  std::string name;  // up to 4 bytes, zero-padded
};
struct LeDef {
  uint16_t cpu = 2, os = 4;
  uint32_t moduleFlags = 0x00038000;
  uint32_t pageSize = 0x1000;
  uint32_t lastPageSize = 0x200;
  uint32_t dataPagesOffset = 0x400;
  uint32_t declaredObjects = 0;  // 0: the number of objects given
  std::vector<LeObjectDef> objects;
  uint8_t fill = 0x90;
};
Bytes BuildLe(const LeDef& def);

// --- Damaged copies

// A copy of a test image as a damaged or hostile file might have it, for
// the mutation runs of the readers: 1 to 8 edits, each a random byte, a
// random byte in one of the hot fields (offsets worth hitting: header
// pointers, counts, sizes), an extreme 16-bit value, a cut or a growth.
Bytes Damaged(const Bytes& seed, std::mt19937& random, const std::vector<size_t>& hot);

// --- Other pieces

// A 16-bit Visual Basic control table: the signature and its 19-byte record
// (bytes 15 and 17 give the distance to the first entry), then one entry per
// name (marker 0x4300, L = length + 1, 8 more bytes, the name).
Bytes VbxTable(const std::vector<std::string>& names, uint8_t b15 = 3, uint8_t b17 = 2);

}  // namespace imagebuilder
