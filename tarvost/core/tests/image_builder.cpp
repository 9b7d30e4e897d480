/*
 * Assembles small executable images and resource templates in memory, byte by byte. The Put and
 * Add helpers write little-endian values and grow the buffer as needed. PeBuilder keeps its
 * sections as functions, because import, export and resource data hold addresses that depend on
 * where a section ends up; Build places the sections in the order they were added, calls each
 * function with its address and then fills in the headers. BuildLe and NeResourceFile write the
 * older formats directly, and SampleProgram joins the PE parts into one file.
 */
#include "image_builder.h"

#include <algorithm>
#include <cstring>

// Writing past the end grows the buffer and leaves zeros in any gap. The low byte comes first:
// 1234h is stored as 34h 12h.
void Put16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

void Add16(Bytes& b, uint16_t v) { Put16(b, b.size(), v); }
void Add32(Bytes& b, uint32_t v) { Put32(b, b.size(), v); }

// The unsigned loop variable keeps characters from 80h up from being sign-extended: E9h becomes
// 00E9h and not FFE9h.
void AddWide(Bytes& b, const std::string& s) {
  for (unsigned char c : s) Add16(b, c);
  Add16(b, 0);
}

void AddString(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

// Pads with zeros to a multiple of the given size, which must not be zero. It counts from the
// start of this buffer, so the place in the file is aligned only if the buffer itself starts on
// such a multiple.
void Align(Bytes& b, size_t to) {
  while (b.size() % to) b.push_back(0);
}

namespace {

// A menu template: a zero version and header size, then each item's flags,
// its id unless it opens a popup, and its text (16-bit or 8-bit characters).
Bytes MenuBytes(const std::vector<MenuItemDef>& items, bool wide) {
  Bytes b;
  Add16(b, 0);
  Add16(b, 0);
  for (const MenuItemDef& item : items) {
    Add16(b, item.flags);
    // Flag 10h marks a popup, which has no id field. Items are written flat in the given order;
    // the caller nests them by placing a popup's items right after it and setting 80h on the last
    // one.
    if (!(item.flags & 0x10)) Add16(b, item.id);
    if (wide) {
      AddWide(b, item.text);
    } else {
      AddString(b, item.text);
    }
  }
  return b;
}

}  // namespace

Bytes MenuTemplate(const std::vector<MenuItemDef>& items) { return MenuBytes(items, true); }

Bytes NeMenuTemplate(const std::vector<MenuItemDef>& items) { return MenuBytes(items, false); }

Bytes DialogTemplate(const DialogDef& d) {
  Bytes b;
  Add32(b, d.style);
  Add32(b, 0);
  Add16(b, static_cast<uint16_t>(d.controls.size()));
  Add16(b, 10);
  Add16(b, 20);
  Add16(b, 200);
  Add16(b, 100);
  if (d.menuName.empty()) {
    Add16(b, 0);
  } else {
    AddWide(b, d.menuName);
  }
  Add16(b, 0);  // default class
  AddWide(b, d.caption);
  // The style bit 40h tells a reader that a point size and a font name follow. Without it they
  // have to be absent, or they would be read as the first control.
  if (d.style & 0x40) {
    Add16(b, 8);
    AddWide(b, "MS Sans Serif");
  }
  for (const ControlDef& c : d.controls) {
    // Strings leave the length at any even number, while a control record has to start on a 4-byte
    // boundary.
    Align(b, 4);
    Add32(b, c.style);
    Add32(b, c.exStyle);
    Add16(b, 5);
    Add16(b, 6);
    Add16(b, 50);
    Add16(b, 14);
    Add16(b, c.id);
    if (c.className.empty()) {
      Add16(b, 0xFFFF);
      Add16(b, c.classOrdinal);
    } else {
      AddWide(b, c.className);
    }
    AddWide(b, c.text);
    Add16(b, 0);  // no creation data
  }
  return b;
}

int PeBuilder::AddSection(const std::string& name, uint32_t chars, Bytes data) {
  // The data is copied into the function, since Build calls it after this method has returned.
  return AddSection(name, chars, [data](uint32_t) { return data; });
}

int PeBuilder::AddSection(const std::string& name, uint32_t chars, std::function<Bytes(uint32_t)> make) {
  sections.push_back(Section{name, chars, std::move(make)});
  return static_cast<int>(sections.size() - 1);
}

int PeBuilder::AddImports(const std::vector<ImportDef>& imports, const std::string& name) {
  importDirSize = static_cast<uint32_t>((imports.size() + 1) * 20);
  importSection = AddSection(name, 0xC0000040, [imports](uint32_t rva) {
    Bytes b((imports.size() + 1) * 20, 0);
    std::vector<size_t> ilt(imports.size()), iat(imports.size());
    // The tables are reserved before any string is added, so their offsets are fixed, and each
    // keeps a zero entry as its end. For the sample program the descriptors take 3Ch bytes, the
    // lookup tables start at 3Ch and 50h, the address tables at 58h and 6Ch, and the first name at
    // 74h.
    for (size_t m = 0; m < imports.size(); ++m) {
      ilt[m] = b.size();
      b.resize(b.size() + 4 * (imports[m].functions.size() + 1), 0);
    }
    for (size_t m = 0; m < imports.size(); ++m) {
      iat[m] = b.size();
      b.resize(b.size() + 4 * (imports[m].functions.size() + 1), 0);
    }
    for (size_t m = 0; m < imports.size(); ++m) {
      for (size_t f = 0; f < imports[m].functions.size(); ++f) {
        const ImportDef::Function& fn = imports[m].functions[f];
        uint32_t entry;
        if (fn.byOrdinal) {
          // The top bit marks an import by number, and hint then holds that number.
          entry = 0x80000000u | fn.hint;
        } else {
          Align(b, 2);
          entry = rva + static_cast<uint32_t>(b.size());
          Add16(b, fn.hint);
          AddString(b, fn.name);
        }
        // Both tables get the same value, as in a file on disk; the Windows loader overwrites the
        // second with real addresses.
        Put32(b, ilt[m] + 4 * f, entry);
        Put32(b, iat[m] + 4 * f, entry);
      }
    }
    for (size_t m = 0; m < imports.size(); ++m) {
      uint32_t nameRva = rva + static_cast<uint32_t>(b.size());
      AddString(b, imports[m].module);
      Put32(b, 20 * m + 0, rva + static_cast<uint32_t>(ilt[m]));
      Put32(b, 20 * m + 12, nameRva);
      Put32(b, 20 * m + 16, rva + static_cast<uint32_t>(iat[m]));
    }
    return b;
  });
  return importSection;
}

int PeBuilder::AddExports(const ExportDef& e, const std::string& name) {
  exportSection = AddSection(name, 0x40000040, [e](uint32_t rva) {
    Bytes b(40, 0);
    size_t functions = b.size();
    for (uint32_t f : e.functions) Add32(b, f);
    size_t names = b.size();
    b.resize(b.size() + 4 * e.names.size(), 0);
    size_t ordinals = b.size();
    // This is the index into the function list without the base: with base 1, index 2 stands for
    // ordinal 3. Names stay in the order given and are not sorted.
    for (const auto& n : e.names) Add16(b, n.second);
    Put32(b, 12, rva + static_cast<uint32_t>(b.size()));
    AddString(b, e.dllName);
    for (size_t i = 0; i < e.names.size(); ++i) {
      Put32(b, names + 4 * i, rva + static_cast<uint32_t>(b.size()));
      AddString(b, e.names[i].first);
    }
    Put32(b, 16, e.base);
    Put32(b, 20, static_cast<uint32_t>(e.functions.size()));
    Put32(b, 24, static_cast<uint32_t>(e.names.size()));
    Put32(b, 28, rva + static_cast<uint32_t>(functions));
    Put32(b, 32, rva + static_cast<uint32_t>(names));
    Put32(b, 36, rva + static_cast<uint32_t>(ordinals));
    return b;
  });
  exportDirSize = 40;
  return exportSection;
}

// Lays out three directory levels (type, name or id, language), then the data entries, the names
// and the data itself. Offsets in the tree count from the start of the section, while the data
// entries hold RVAs.
int PeBuilder::AddResources(const std::vector<ResourceDef>& resources) {
  return AddSection(".rsrc", 0x40000040, [resources](uint32_t rva) {
    // Types in ascending order; in a type, named resources first.
    std::vector<uint32_t> types;
    for (const ResourceDef& r : resources) {
      if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
    }
    std::sort(types.begin(), types.end());
    // Holds indexes into resources in the order of the directory entries. Later loops use the same
    // t and k, so entry k of a type directory belongs to members[t][k].
    std::vector<std::vector<size_t>> members(types.size());
    for (size_t t = 0; t < types.size(); ++t) {
      for (size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].type == types[t] && !resources[i].name.empty()) members[t].push_back(i);
      }
      for (size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].type == types[t] && resources[i].name.empty()) members[t].push_back(i);
      }
    }
    auto directory = [](Bytes& b, uint16_t named, uint16_t ids) {
      size_t at = b.size();
      b.resize(at + 16, 0);
      Put16(b, at + 12, named);
      Put16(b, at + 14, ids);
      // Entries follow the 16-byte header: entry k has its name or id at 16 + 8k and its target at
      // 20 + 8k, both zero until the loops below fill them.
      b.resize(b.size() + 8u * (named + ids), 0);
      return at;
    };
    Bytes b;
    size_t root = directory(b, 0, static_cast<uint16_t>(types.size()));
    std::vector<size_t> typeDirs(types.size());
    for (size_t t = 0; t < types.size(); ++t) {
      uint16_t named = 0;
      for (size_t i : members[t]) named += resources[i].name.empty() ? 0 : 1;
      typeDirs[t] = directory(b, named, static_cast<uint16_t>(members[t].size() - named));
      Put32(b, root + 16 + 8 * t, types[t]);
      // The top bit says that the offset leads to another directory and not to a data entry.
      Put32(b, root + 20 + 8 * t, 0x80000000u | static_cast<uint32_t>(typeDirs[t]));
    }
    std::vector<size_t> langDirs(resources.size()), dataEntries(resources.size());
    for (size_t t = 0; t < types.size(); ++t) {
      for (size_t k = 0; k < members[t].size(); ++k) {
        size_t i = members[t][k];
        langDirs[i] = directory(b, 0, 1);
        Put32(b, typeDirs[t] + 20 + 8 * k, 0x80000000u | static_cast<uint32_t>(langDirs[i]));
      }
    }
    for (size_t i = 0; i < resources.size(); ++i) {
      dataEntries[i] = b.size();
      b.resize(b.size() + 16, 0);
      Put32(b, langDirs[i] + 16, 0x409);
      Put32(b, langDirs[i] + 20, static_cast<uint32_t>(dataEntries[i]));
    }
    for (size_t t = 0; t < types.size(); ++t) {
      for (size_t k = 0; k < members[t].size(); ++k) {
        const ResourceDef& r = resources[members[t][k]];
        if (r.name.empty()) {
          Put32(b, typeDirs[t] + 16 + 8 * k, r.id);
        } else {
          Align(b, 2);
          // A name is a length followed by that many 16-bit characters, with no terminator; the
          // top bit tells its offset from a plain id.
          Put32(b, typeDirs[t] + 16 + 8 * k, 0x80000000u | static_cast<uint32_t>(b.size()));
          Add16(b, static_cast<uint16_t>(r.name.size()));
          for (unsigned char c : r.name) Add16(b, c);
        }
      }
    }
    for (size_t i = 0; i < resources.size(); ++i) {
      Align(b, 4);
      Put32(b, dataEntries[i], rva + static_cast<uint32_t>(b.size()));
      Put32(b, dataEntries[i] + 4, static_cast<uint32_t>(resources[i].data.size()));
      b.insert(b.end(), resources[i].data.begin(), resources[i].data.end());
    }
    return b;
  });
}

Bytes PeBuilder::Build() {
  const uint32_t kPe = 0x80, kSectionTable = kPe + 248;
  // The 248 bytes before the section table are the signature, the file header and an optional
  // header of E0h. The sum is rounded up to 200h: three sections end at 1F0h and give 200h, five
  // end at 240h and give 400h.
  uint32_t headers = (kSectionTable + 40 * static_cast<uint32_t>(sections.size()) + 0x1FF) & ~0x1FFu;
  Bytes file(headers, 0);
  uint32_t rva = 0x1000, raw = headers;
  std::vector<Bytes> contents;
  for (Section& s : sections) {
    s.rva = rva;
    Bytes data = s.make(rva);
    s.rawSize = static_cast<uint32_t>((data.size() + 0x1FF) & ~size_t(0x1FF));
    s.rawOffset = s.rawSize ? raw : 0;
    data.resize(s.rawSize, 0);
    contents.push_back(std::move(data));
    raw += s.rawSize;
    // Counting an empty section as one byte gives it a page of its own, so no two sections share
    // an address.
    rva += (std::max<uint32_t>(s.rawSize, 1) + 0xFFF) & ~0xFFFu;
  }
  for (Bytes& c : contents) file.insert(file.end(), c.begin(), c.end());

  file[0] = 'M';
  file[1] = 'Z';
  Put32(file, 0x3C, kPe);
  std::memcpy(&file[kPe], "PE\0\0", 4);
  Put16(file, kPe + 4, 0x14C);
  // A forced count lets the header declare a number of sections that differs from the table.
  Put16(file, kPe + 6, forceSectionCountSet ? forceSectionCount : static_cast<uint16_t>(sections.size()));
  Put16(file, kPe + 20, 0xE0);
  Put16(file, kPe + 22, characteristics);
  const uint32_t opt = kPe + 24;
  Put16(file, opt, 0x10B);
  uint32_t codeBase = 0, dataBase = 0, initialized = 0;
  for (const Section& s : sections) {
    if ((s.characteristics & 0x20000000) && !codeBase) codeBase = s.rva;
    if ((s.characteristics & 0x40) && !(s.characteristics & 0x20000000)) {
      if (!dataBase) dataBase = s.rva;
      initialized += s.rawSize;
    }
  }
  Put32(file, opt + 8, initialized);
  uint32_t entry = entryRva;
  if (entrySection >= 0) entry = sections[entrySection].rva + entryOffset;
  Put32(file, opt + 16, entry);
  Put32(file, opt + 20, codeBase);
  Put32(file, opt + 24, dataBase);
  Put32(file, opt + 28, imageBase);
  Put32(file, opt + 32, 0x1000);
  Put32(file, opt + 36, 0x200);
  Put16(file, opt + 40, 4);
  // After the layout loop rva is the first free page, which is the size of the image in memory.
  Put32(file, opt + 56, rva);
  Put32(file, opt + 60, headers);
  Put16(file, opt + 68, 2);
  Put32(file, opt + 92, 16);
  if (exportSection >= 0) {
    Put32(file, opt + 96, sections[exportSection].rva);
    Put32(file, opt + 100, exportDirSize);
  }
  if (importSection >= 0) {
    Put32(file, opt + 104, sections[importSection].rva);
    Put32(file, opt + 108, importDirSize);
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    size_t at = kSectionTable + 40 * i;
    // The field has 8 bytes and no terminator when full; a shorter name keeps the zeros already
    // there.
    std::memcpy(&file[at], s.name.data(), std::min<size_t>(8, s.name.size()));
    Put32(file, at + 8, s.rawSize);
    Put32(file, at + 12, s.rva);
    Put32(file, at + 16, s.rawSize);
    Put32(file, at + 20, s.rawOffset);
    Put32(file, at + 36, s.characteristics);
    // The resource directory goes by the section name and not by a kept index, so a .rsrc section
    // added through AddSection gets it too.
    if (s.name == ".rsrc") {
      Put32(file, opt + 112, s.rva);
      Put32(file, opt + 116, s.rawSize);
    }
  }
  return file;
}

Bytes BuildLe(const LeDef& def) {
  const uint32_t kLe = 0x80, kObjects = kLe + 0xC4;
  uint32_t pages = 0;
  for (const LeObjectDef& o : def.objects) pages += o.pageCount;
  uint32_t pageTable = kObjects + 24 * static_cast<uint32_t>(def.objects.size());
  Bytes file(def.dataPagesOffset, 0);
  file[0] = 'M';
  file[1] = 'Z';
  Put32(file, 0x3C, kLe);
  file[kLe] = 'L';
  file[kLe + 1] = 'E';
  Put16(file, kLe + 0x08, def.cpu);
  Put16(file, kLe + 0x0A, def.os);
  Put32(file, kLe + 0x10, def.moduleFlags);
  Put32(file, kLe + 0x14, pages);
  Put32(file, kLe + 0x28, def.pageSize);
  Put32(file, kLe + 0x2C, def.lastPageSize);
  // Table offsets count from the LE header, so its position is taken off; the data pages offset
  // below counts from the start of the file.
  Put32(file, kLe + 0x40, kObjects - kLe);
  Put32(file, kLe + 0x44, def.declaredObjects ? def.declaredObjects : static_cast<uint32_t>(def.objects.size()));
  Put32(file, kLe + 0x48, pageTable - kLe);
  Put32(file, kLe + 0x50, pageTable + 4 * pages - kLe);
  Put32(file, kLe + 0x58, pageTable + 4 * pages - kLe);
  Put32(file, kLe + 0x70, pageTable + 4 * pages + 8 - kLe);
  Put32(file, kLe + 0x78, pageTable + 4 * pages + 8 - kLe);
  Put32(file, kLe + 0x80, def.dataPagesOffset);
  uint32_t index = 1;
  for (size_t i = 0; i < def.objects.size(); ++i) {
    const LeObjectDef& o = def.objects[i];
    size_t at = kObjects + 24 * i;
    Put32(file, at + 0x00, o.virtualSize);
    Put32(file, at + 0x04, o.relocationBase);
    Put32(file, at + 0x08, o.flags);
    // Page numbers start at 1 and run on across objects: with 2 and 1 pages the objects start at 1
    // and 3.
    Put32(file, at + 0x0C, index);
    Put32(file, at + 0x10, o.pageCount);
    std::memcpy(&file[at + 0x14], o.name.data(), std::min<size_t>(4, o.name.size()));
    index += o.pageCount;
  }
  if (file.size() < def.dataPagesOffset) file.resize(def.dataPagesOffset, 0);
  // Pages before the last are full: three pages of 1000h with 200h in the last make 2200h bytes.
  uint32_t data = pages ? (pages - 1) * def.pageSize + def.lastPageSize : 0;
  file.resize(def.dataPagesOffset + data, def.fill);
  return file;
}

Bytes SampleProgram() {
  PeBuilder pe;
  pe.entrySection = pe.AddCode(".text", Bytes(0x300, 0xC3));
  pe.entryOffset = 0x10;
  pe.AddData(".data", Bytes(0x40, 1));
  pe.AddImports({{"KERNEL32.dll", {{"ExitProcess", 0x9B}, {"", 3, true}, {"GetVersion", 0x10}, {"", 9, true}}},
                 {"WSOCK32.dll", {{"", 7, true}}}});
  ExportDef e;
  e.dllName = "prog.exe";
  e.base = 1;
  // The last function lies below the first section, which starts at 1000h. Indexes 1, 4 and 5 get
  // no name.
  e.functions = {0x1000, 0x1010, 0x1020, 0x1030, 0x1040, 0x0800};
  e.names = {{"Gamma", 2}, {"Alpha", 0}, {"@TDialog@Execute$qv", 3}};
  pe.AddExports(e);
  DialogDef d;
  d.caption = "About";
  d.controls = {{0x50010001, 0, 1, 0x80, "", "OK"},
                {0x50810080, 0, 101, 0, "EDIT", "text"},
                {0x50000000, 0, 0xFFFF, 0x82, "", "Line one\nmore"}};
  pe.AddResources({{4, 100, "", MenuTemplate({{0x10, 0, "&File"}, {0, 100, "&Open"}, {0x80, 101, "E&xit"},
                                               {0x90, 0, "&Help"}, {0x80, 200, "&About..."}})},
                   {5, 0, "ABOUTBOX", DialogTemplate(d)}});
  return pe.Build();
}

Bytes NeResourceFile(uint16_t shift, const std::vector<NeType>& types, uint32_t* table) {
  *table = 0x40;
  Bytes t;
  Add16(t, shift);
  // Offsets into the table are kept and not pointers, because it still grows and may move in
  // memory.
  std::vector<std::pair<size_t, const NeResource*>> entries;
  for (const NeType& type : types) {
    Add16(t, type.typeId);
    Add16(t, type.countOverride != 0xFFFF ? type.countOverride : static_cast<uint16_t>(type.resources.size()));
    Add32(t, 0);
    for (const NeResource& r : type.resources) {
      entries.push_back({t.size(), &r});
      t.resize(t.size() + 12, 0);
    }
  }
  Add16(t, 0);
  for (auto& e : entries) {
    // An id with its top bit set is a number. Otherwise the field holds the offset, from the start
    // of the table, of a name stored after its one-byte length.
    if (!(e.second->id & 0x8000)) {
      Put16(t, e.first + 6, static_cast<uint16_t>(t.size()));
      t.push_back(static_cast<uint8_t>(e.second->name.size()));
      t.insert(t.end(), e.second->name.begin(), e.second->name.end());
    } else {
      Put16(t, e.first + 6, e.second->id);
    }
  }
  Bytes file(0x40, 0);
  file.insert(file.end(), t.begin(), t.end());
  const size_t unit = size_t(1) << shift;
  for (auto& e : entries) {
    while (file.size() % unit) file.push_back(0);
    Put16(file, 0x40 + e.first, static_cast<uint16_t>(file.size() >> shift));
    // Positions and lengths are in units of 1 << shift, so the file is padded before a resource
    // and the length is rounded up. With shift 4, 20 bytes become 2 units.
    Put16(file, 0x40 + e.first + 2, static_cast<uint16_t>((e.second->data.size() + unit - 1) >> shift));
    file.insert(file.end(), e.second->data.begin(), e.second->data.end());
  }
  return file;
}

Bytes NeDialog(bool withFont) {
  Bytes b;
  // The two styles differ in bit 40h alone, which announces the font fields.
  Add32(b, withFont ? 0x80C80040 : 0x80C80000);
  b.push_back(2);  // controls
  Add16(b, 1);
  Add16(b, 2);
  Add16(b, 100);
  Add16(b, 50);
  b.push_back(0xFF);  // menu by ordinal
  Add16(b, 0x21);
  b.push_back(0);  // default class
  AddString(b, "Caption");
  if (withFont) {
    Add16(b, 8);
    AddString(b, "Helv");
  }
  // A button by class number, then an edit control by class name.
  for (uint16_t v : {1, 2, 30, 12}) Add16(b, v);
  Add16(b, 1);
  Add32(b, 0x50010000);
  // A class byte with the top bit set is a number and takes the place of the name string.
  b.push_back(0x80);
  AddString(b, "OK");
  b.push_back(0);
  for (uint16_t v : {1, 20, 60, 12}) Add16(b, v);
  Add16(b, 0x65);
  Add32(b, 0x50810000);
  AddString(b, "EDIT");
  AddString(b, "");
  b.push_back(0);
  return b;
}

