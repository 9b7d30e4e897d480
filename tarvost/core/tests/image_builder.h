// Builds small PE, LE and raw files for the loader's tests, so that each
// fixture is a few lines that show its case. Layouts follow the formats'
// usual conventions (file alignment 0x200, section alignment 0x1000).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint16_t v);
void Put32(Bytes& b, size_t at, uint32_t v);
void Add16(Bytes& b, uint16_t v);
void Add32(Bytes& b, uint32_t v);
// A UTF-16 string and its 0 word.
void AddWide(Bytes& b, const std::string& s);
// An 8-bit string and its NUL.
void AddString(Bytes& b, const std::string& s);
void Align(Bytes& b, size_t to);

// A menu template (standard format): items in order.
struct MenuItemDef {
  uint16_t flags;
  uint16_t id;  // ignored for pop-ups
  std::string text;
};
Bytes MenuTemplate(const std::vector<MenuItemDef>& items);
Bytes NeMenuTemplate(const std::vector<MenuItemDef>& items);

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
  std::string menuName;  // empty: no menu
  std::vector<ControlDef> controls;
};
Bytes DialogTemplate(const DialogDef& d);

// One resource of the ".rsrc" section.
struct ResourceDef {
  uint32_t type;
  uint32_t id;       // used when name is empty
  std::string name;  // a named resource
  Bytes data;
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
  // ".idata" holding the import descriptors (or another section name, to
  // place the imports outside ".idata").
  int AddImports(const std::vector<ImportDef>& imports, const std::string& name = ".idata");
  int AddExports(const ExportDef& exports, const std::string& name = ".edata");
  int AddResources(const std::vector<ResourceDef>& resources);

  // Lays the file out. Section RVAs and raw offsets are known afterwards
  // (sections[i]).
  Bytes Build();

  std::vector<Section> sections;
  // Directory entries set by AddImports/AddExports (index of the section).
  int importSection = -1, exportSection = -1;
  uint32_t importDirSize = 0, exportDirSize = 0;
  // Values to force into the optional header after layout (0: computed).
  uint16_t forceSectionCount = 0;
  bool forceSectionCountSet = false;
};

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

// A program with a menu, a dialog, imports by name and by ordinal and
// exports with and without names.
Bytes SampleProgram();

// NE resource tables: a type (with bit 15 for a numbered type) and its
// resources.
struct NeResource {
  uint16_t id;        // with bit 15 for a number
  std::string name;   // a name in the table when id has no bit 15
  Bytes data;
};
struct NeType {
  uint16_t typeId;
  std::vector<NeResource> resources;
  uint16_t countOverride = 0xFFFF;
};
// A file with an NE resource table (at *table) and the data after it.
Bytes NeResourceFile(uint16_t shift, const std::vector<NeType>& types, uint32_t* table);
// An NE dialog template with a button and an edit control.
Bytes NeDialog(bool withFont);
