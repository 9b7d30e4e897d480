/*
 * Builds executable files and resource templates byte by byte in memory, so that tests can choose
 * each field, including ones that contradict the rest. The Put and Add helpers write little-endian
 * values into a growing buffer, and the format builders are layered on them. Builders lay out
 * tables first and patch offsets in once the positions are known; PE sections go further and are
 * generated by callbacks that Build runs when it has assigned their addresses. The short forms
 * such as PeFile and NeFile build a regular file and then overwrite single header fields. Damaged
 * takes any finished image and applies random edits.
 */
#include "image_builder.h"

#include <algorithm>
#include <cstring>

namespace imagebuilder {

void Put16(Bytes& b, size_t at, uint16_t v) {
  // Grows the buffer only when the value would not fit; the gap is filled with zeros and bytes
  // already there stay. Callers can therefore patch a field or write past the end with the same
  // call.
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

void PutText(Bytes& b, size_t at, const std::string& s) {
  // Like Put16 this grows on demand, but it writes no closing 0.
  if (b.size() < at + s.size()) b.resize(at + s.size());
  std::memcpy(b.data() + at, s.data(), s.size());
}

void Add16(Bytes& b, uint16_t v) { Put16(b, b.size(), v); }
void Add32(Bytes& b, uint32_t v) { Put32(b, b.size(), v); }

void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

void AddString(Bytes& b, const std::string& s) {
  Append(b, s);
  b.push_back(0);
}

void AddWide(Bytes& b, const std::string& s) {
  // UTF-8 in, UTF-16 out (characters up to U+FFFF).
  for (size_t i = 0; i < s.size(); ++i) {
    // The cast keeps bytes from 80h up from turning negative. A lead byte that ends the text has
    // no continuation to read and is written as its own value.
    unsigned c = static_cast<unsigned char>(s[i]);
    if (c >= 0xE0 && i + 2 < s.size()) {
      // Four bits of the lead byte and six of each continuation: E2 82 AC gives 2000h + 80h + 2Ch
      // = 20ACh.
      c = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      i += 2;
    } else if (c >= 0xC0 && i + 1 < s.size()) {
      c = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      i += 1;
    }
    Add16(b, static_cast<uint16_t>(c));
  }
  Add16(b, 0);
}

void Align(Bytes& b, size_t to) {
  while (b.size() % to) b.push_back(0);
}

Bytes DosHeader(uint32_t newHeader) {
  // The 64 bytes are the whole DOS header; its last field, at 60, holds the file offset of the
  // newer header.
  Bytes b(64, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 60, newHeader);
  return b;
}

Bytes WithHeaderWord(const char word[2], size_t extra) {
  // The signature follows the DOS header directly, and `extra` zero bytes after it decide how much
  // of a header a reader finds: with 0 the file ends right behind the two letters.
  Bytes b = DosHeader(0x40);
  b.resize(0x40 + 2 + extra, 0);
  b[0x40] = static_cast<uint8_t>(word[0]);
  b[0x41] = static_cast<uint8_t>(word[1]);
  return b;
}

// --- Resource templates

namespace {

// A menu template: a zero version and header size, then each item's flags,
// its id unless it opens a popup, and its text (16-bit or 8-bit characters).
Bytes MenuBytes(const std::vector<MenuItemDef>& items, bool wide) {
  Bytes b;
  Add16(b, 0);
  Add16(b, 0);
  // The list is flat. Nesting comes from the flags alone, where 10h opens a popup and 80h marks
  // the last item of a level, so the caller has to set them consistently.
  for (const MenuItemDef& item : items) {
    Add16(b, item.flags);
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

namespace {

// A PE dialog template's menu: its name, FFFFh and its number, or 0.
void AddMenuField(Bytes& b, const DialogDef& d) {
  // A name takes precedence when both a name and a number are given.
  if (!d.menuName.empty()) {
    AddWide(b, d.menuName);
  } else if (d.menuOrdinal) {
    Add16(b, 0xFFFF);
    Add16(b, d.menuOrdinal);
  } else {
    Add16(b, 0);
  }
}

// A PE dialog control's class: its name, or FFFFh and the class number.
void AddClassField(Bytes& b, const ControlDef& c) {
  // An empty name selects the number, so a control without either gets class number 0.
  if (c.className.empty()) {
    Add16(b, 0xFFFF);
    Add16(b, c.classOrdinal);
  } else {
    AddWide(b, c.className);
  }
}

}  // namespace

// Writes the older 32-bit layout, in which the style comes first and the extended style second,
// for the dialog as well as for its controls. Position and size are fixed, since only the variable
// fields differ between definitions.
Bytes DialogTemplate(const DialogDef& d) {
  Bytes b;
  Add32(b, d.style);
  Add32(b, 0);
  Add16(b, static_cast<uint16_t>(d.controls.size()));
  Add16(b, 10);
  Add16(b, 20);
  Add16(b, 200);
  Add16(b, 100);
  AddMenuField(b, d);
  Add16(b, 0);  // default class
  AddWide(b, d.caption);
  // Bit 40h of the style announces the font fields. They must be present exactly when it is set,
  // or a reader would take the first control's bytes for a font, or the reverse.
  if (d.style & 0x40) {
    Add16(b, 8);
    AddWide(b, "MS Sans Serif");
  }
  for (const ControlDef& c : d.controls) {
    // Controls start on 4-byte boundaries counted from the template's start, while the texts
    // before them end anywhere. The padding belongs before the control, so none follows the last
    // one.
    Align(b, 4);
    Add32(b, c.style);
    Add32(b, c.exStyle);
    Add16(b, 5);
    Add16(b, 6);
    Add16(b, 50);
    Add16(b, 14);
    Add16(b, c.id);
    AddClassField(b, c);
    AddWide(b, c.text);
    Add16(b, 0);  // no creation data
  }
  return b;
}

Bytes DialogExTemplate(const DialogDef& d) {
  Bytes b;
  // Version 1 and FFFFh occupy the place of the plain template's style, which is how a reader
  // tells the two layouts apart.
  Add16(b, 1);
  Add16(b, 0xFFFF);
  Add32(b, 0);  // help id
  Add32(b, 0);  // extended style
  Add32(b, d.style);
  Add16(b, static_cast<uint16_t>(d.controls.size()));
  for (uint16_t v : {10, 20, 200, 100}) Add16(b, v);
  AddMenuField(b, d);
  Add16(b, 0);  // default class
  AddWide(b, d.caption);
  if (d.style & 0x40) {
    Add16(b, 8);
    Add16(b, 400);  // weight
    b.push_back(0);  // italic
    b.push_back(1);  // character set
    AddWide(b, "MS Shell Dlg");
  }
  for (const ControlDef& c : d.controls) {
    Align(b, 4);
    Add32(b, 0);  // help id
    Add32(b, c.exStyle);
    // In this layout the extended style precedes the style, the opposite of the plain template's
    // controls.
    Add32(b, c.style);
    for (uint16_t v : {5, 6, 50, 14}) Add16(b, v);
    // The id is 32 bits wide here. FFFFh is widened to all ones so that the customary id -1
    // remains -1 instead of becoming 65535.
    Add32(b, c.id == 0xFFFF ? 0xFFFFFFFFu : c.id);
    AddClassField(b, c);
    AddWide(b, c.text);
    // The count covers just the bytes after it. A reader that ignores it would be two bytes off
    // for the next control.
    Add16(b, 2);  // two bytes of creation data
    Add16(b, 0xABCD);
  }
  return b;
}

Bytes NeDialogTemplate(const DialogDef& d) {
  Bytes b;
  Add32(b, d.style);
  // The control count is a single byte in the 16-bit layout, so a definition should hold at most
  // 255 controls. Texts are 8-bit and nothing is aligned.
  b.push_back(static_cast<uint8_t>(d.controls.size()));
  for (uint16_t v : {1, 2, 100, 50}) Add16(b, v);
  if (!d.menuName.empty()) {
    AddString(b, d.menuName);
  } else if (d.menuOrdinal) {
    b.push_back(0xFF);
    Add16(b, d.menuOrdinal);
  } else {
    b.push_back(0);
  }
  b.push_back(0);  // default class
  AddString(b, d.caption);
  if (d.style & 0x40) {
    Add16(b, 8);
    AddString(b, "Helv");
  }
  // Controls are stacked 18 units apart, at y = 2, 20, 38 and so on, which gives each one a
  // distinct position.
  uint16_t y = 2;
  for (const ControlDef& c : d.controls) {
    for (uint16_t v : {uint16_t(1), y, uint16_t(60), uint16_t(12)}) Add16(b, v);
    y = static_cast<uint16_t>(y + 18);
    // Geometry and id come before the style here, whereas the 32-bit layouts begin with the style
    // fields.
    Add16(b, c.id);
    Add32(b, c.style);
    if (c.className.empty()) {
      b.push_back(static_cast<uint8_t>(c.classOrdinal));
    } else {
      AddString(b, c.className);
    }
    AddString(b, c.text);
    b.push_back(0);  // no creation data
  }
  return b;
}

Bytes NeDialog(bool withFont) {
  DialogDef d;
  // The two styles differ only in bit 40h, so the font fields are the only other difference
  // between the two results.
  d.style = withFont ? 0x80C80040 : 0x80C80000;
  d.caption = "Caption";
  d.menuOrdinal = 0x21;
  // One control gives its class by number and the other by name, which covers both branches of the
  // class field.
  d.controls = {{0x50010000, 0, 1, 0x80, "", "OK"}, {0x50810000, 0, 0x65, 0, "EDIT", ""}};
  return NeDialogTemplate(d);
}

// --- PE files

int PeBuilder::AddSection(const std::string& name, uint32_t chars, Bytes data) {
  // Fixed contents do not depend on the address, so the callback ignores it and returns its own
  // copy.
  return AddSection(name, chars, [data](uint32_t) { return data; });
}

// `make` is only stored here; Build calls it with the section's RVA. The returned index stays
// valid because sections are only appended, and it is what entrySection, importSection and
// exportSection hold.
int PeBuilder::AddSection(const std::string& name, uint32_t chars, std::function<Bytes(uint32_t)> make) {
  sections.push_back(Section{name, chars, std::move(make)});
  return static_cast<int>(sections.size() - 1);
}

namespace {

// The import section's bytes at rva: the descriptors and their closing
// entry, then each module's lookup table and address table, its hint/name
// entries and the module names; with addressTablesFirst the address tables
// come before the descriptors instead. *directory gets the descriptors'
// offset in the section.
Bytes ImportSection(const std::vector<ImportDef>& imports, uint32_t rva, bool addressTablesFirst,
                    size_t* directory) {
  Bytes b;
  // Offsets of each module's lookup and address table within the section, kept until the entries
  // and descriptors can be filled in.
  std::vector<size_t> ilt(imports.size()), iat(imports.size());
  auto addressTables = [&] {
    for (size_t m = 0; m < imports.size(); ++m) {
      iat[m] = b.size();
      // One slot more than there are functions: the extra zero closes the table, so a module
      // without functions still gets a table of 4 bytes.
      b.resize(b.size() + 4 * (imports[m].functions.size() + 1), 0);
    }
  };
  if (addressTablesFirst) addressTables();
  *directory = b.size();
  // With one module importing one function, the descriptors take bytes 0 to 39, the lookup table
  // starts at 40, the address table at 48 and the first hint at 56. With the address tables first,
  // they start at 0, the descriptors at 8 and the lookup table at 48.
  b.resize(b.size() + (imports.size() + 1) * 20, 0);
  for (size_t m = 0; m < imports.size(); ++m) {
    ilt[m] = b.size();
    b.resize(b.size() + 4 * (imports[m].functions.size() + 1), 0);
  }
  if (!addressTablesFirst) addressTables();
  for (size_t m = 0; m < imports.size(); ++m) {
    for (size_t f = 0; f < imports[m].functions.size(); ++f) {
      const ImportDef::Function& fn = imports[m].functions[f];
      uint32_t entry;
      if (fn.byOrdinal) {
        // The top bit marks an import by ordinal, and `hint` then carries the ordinal; no name
        // entry is written.
        entry = 0x80000000u | fn.hint;
      } else {
        // Hint/name entries start at even offsets. The padding must come before the address is
        // taken, or the entry would point at the pad byte.
        Align(b, 2);
        entry = rva + static_cast<uint32_t>(b.size());
        Add16(b, fn.hint);
        AddString(b, fn.name);
      }
      // Both tables hold the same value in the file; a loader later overwrites the address table
      // with the resolved addresses.
      Put32(b, ilt[m] + 4 * f, entry);
      Put32(b, iat[m] + 4 * f, entry);
    }
  }
  for (size_t m = 0; m < imports.size(); ++m) {
    uint32_t nameRva = rva + static_cast<uint32_t>(b.size());
    AddString(b, imports[m].module);
    // Fields at 0, 12 and 16 are the lookup table, module name and address table. The two between
    // them stay 0, as does the whole closing descriptor.
    Put32(b, *directory + 20 * m + 0, rva + static_cast<uint32_t>(ilt[m]));
    Put32(b, *directory + 20 * m + 12, nameRva);
    Put32(b, *directory + 20 * m + 16, rva + static_cast<uint32_t>(iat[m]));
  }
  return b;
}

}  // namespace

int PeBuilder::AddImports(const std::vector<ImportDef>& imports, const std::string& name,
                          bool addressTablesFirst) {
  // The directory size includes the closing all-zero descriptor: two modules give 60 bytes.
  importDirSize = static_cast<uint32_t>((imports.size() + 1) * 20);
  size_t directory = 0;
  ImportSection(imports, 0, addressTablesFirst, &directory);  // the layout does not depend on the RVA
  importDirOffset = static_cast<uint32_t>(directory);
  // The callback keeps copies of its inputs, because it runs in Build, after the caller's list may
  // be gone.
  importSection = AddSection(name, 0xC0000040, [imports, addressTablesFirst](uint32_t rva) {
    size_t unused;
    return ImportSection(imports, rva, addressTablesFirst, &unused);
  });
  return importSection;
}

int PeBuilder::AddExports(const ExportDef& e, const std::string& name) {
  exportSection = AddSection(name, 0x40000040, [e](uint32_t rva) {
    // The 40-byte directory is reserved first and filled last, when the table positions are known.
    // Two functions and one name put the function table at 40, the name table at 48, the ordinals
    // at 52 and the library's name at 54.
    Bytes b(40, 0);
    size_t functions = b.size();
    // Function addresses are written as given, so they are already RVAs and are not shifted by
    // this section's own.
    for (uint32_t f : e.functions) Add32(b, f);
    size_t names = b.size();
    b.resize(b.size() + 4 * e.names.size(), 0);
    size_t ordinals = b.size();
    // These are indexes into the function table without the ordinal base added.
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
  // Counts the directory itself, not the tables and strings behind it.
  exportDirSize = 40;
  return exportSection;
}

int PeBuilder::AddResources(const std::vector<ResourceDef>& resources) {
  // Lays out the usual three levels (type, name or id, language) as the type directories, then all
  // language directories, data entries, names and data. A single resource with an id puts these at
  // 0 (root), 24, 48, 72 (data entry) and 88 (data).
  return AddSection(".rsrc", 0x40000040, [resources](uint32_t rva) {
    auto sameResource = [](const ResourceDef& a, const ResourceDef& b) {
      // When a name is given the ids are ignored; two unnamed resources match by id.
      return a.type == b.type && a.name == b.name && (!a.name.empty() || a.id == b.id);
    };
    // Types in ascending order; in a type, named resources first; each
    // resource with its languages in the order given.
    std::vector<uint32_t> types;
    for (const ResourceDef& r : resources) {
      if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
    }
    std::sort(types.begin(), types.end());
    // members[t][k] lists the indexes of the resources that share type t and one name or id, one
    // for each language; its first index stands for the group.
    std::vector<std::vector<std::vector<size_t>>> members(types.size());
    for (size_t t = 0; t < types.size(); ++t) {
      for (bool named : {true, false}) {
        for (size_t i = 0; i < resources.size(); ++i) {
          // The first pass skips unnamed resources and the second the named ones, since a
          // directory lists its named entries before those with ids. Within a pass the given order
          // is kept, so ids are not sorted.
          if (resources[i].type != types[t] || resources[i].name.empty() == named) continue;
          auto known = std::find_if(members[t].begin(), members[t].end(), [&](const std::vector<size_t>& m) {
            return sameResource(resources[m[0]], resources[i]);
          });
          if (known == members[t].end()) {
            members[t].push_back({i});
          } else {
            known->push_back(i);
          }
        }
      }
    }
    // Reserves a 16-byte header with the two counts and 8 bytes for each entry, and returns its
    // start. Entry k then has its id or name at +16+8k and its target at +20+8k.
    auto directory = [](Bytes& b, uint16_t named, uint16_t ids) {
      size_t at = b.size();
      b.resize(at + 16, 0);
      Put16(b, at + 12, named);
      Put16(b, at + 14, ids);
      b.resize(b.size() + 8u * (named + ids), 0);
      return at;
    };
    Bytes b;
    size_t root = directory(b, 0, static_cast<uint16_t>(types.size()));
    std::vector<size_t> typeDirs(types.size());
    for (size_t t = 0; t < types.size(); ++t) {
      uint16_t named = 0;
      for (const auto& m : members[t]) named += resources[m[0]].name.empty() ? 0 : 1;
      typeDirs[t] = directory(b, named, static_cast<uint16_t>(members[t].size() - named));
      Put32(b, root + 16 + 8 * t, types[t]);
      // The top bit says that the target is another directory rather than a data entry.
      Put32(b, root + 20 + 8 * t, 0x80000000u | static_cast<uint32_t>(typeDirs[t]));
    }
    std::vector<size_t> dataEntries(resources.size());
    for (size_t t = 0; t < types.size(); ++t) {
      for (size_t k = 0; k < members[t].size(); ++k) {
        const std::vector<size_t>& languages = members[t][k];
        size_t langDir = directory(b, 0, static_cast<uint16_t>(languages.size()));
        Put32(b, typeDirs[t] + 20 + 8 * k, 0x80000000u | static_cast<uint32_t>(langDir));
        for (size_t l = 0; l < languages.size(); ++l) {
          Put32(b, langDir + 16 + 8 * l, resources[languages[l]].language);
          // First remembers where the language entry's target has to be written; the next loop
          // replaces it with the offset of the data entry itself.
          dataEntries[languages[l]] = langDir + 20 + 8 * l;  // patched below
        }
      }
    }
    for (size_t i = 0; i < resources.size(); ++i) {
      size_t slot = dataEntries[i];
      dataEntries[i] = b.size();
      b.resize(b.size() + 16, 0);
      Put32(b, slot, static_cast<uint32_t>(dataEntries[i]));
    }
    for (size_t t = 0; t < types.size(); ++t) {
      for (size_t k = 0; k < members[t].size(); ++k) {
        const ResourceDef& r = resources[members[t][k][0]];
        if (r.name.empty()) {
          Put32(b, typeDirs[t] + 16 + 8 * k, r.id);
        } else {
          Align(b, 2);
          // The top bit marks a name offset instead of an id. The string is a character count
          // followed by 16-bit units without a closing 0, and one byte of the name makes one unit.
          Put32(b, typeDirs[t] + 16 + 8 * k, 0x80000000u | static_cast<uint32_t>(b.size()));
          Add16(b, static_cast<uint16_t>(r.name.size()));
          for (unsigned char c : r.name) Add16(b, c);
        }
      }
    }
    for (size_t i = 0; i < resources.size(); ++i) {
      Align(b, 4);
      // The data entry is the one place that holds an RVA; the directories' offsets count from the
      // start of the section.
      Put32(b, dataEntries[i], rva + static_cast<uint32_t>(b.size()));
      Put32(b, dataEntries[i] + 4, static_cast<uint32_t>(resources[i].data.size()));
      b.insert(b.end(), resources[i].data.begin(), resources[i].data.end());
    }
    return b;
  });
}

Bytes PeBuilder::Build() {
  // DOS and PE headers plus 40 bytes for each section, rounded up to the 200h file alignment,
  // which is where the first section's data begins.
  uint32_t headers = (kPeSectionTable + 40 * static_cast<uint32_t>(sections.size()) + 0x1FF) & ~0x1FFu;
  Bytes file(headers, 0);
  uint32_t rva = kSectionRva, raw = headers;
  std::vector<Bytes> contents;
  for (Section& s : sections) {
    s.rva = rva;
    // Sections are generated in order because each one's size decides the address of the next.
    Bytes data = s.make(rva);
    // 201h bytes of data take 400h in the file. An empty section takes none and gets file offset
    // 0.
    s.rawSize = static_cast<uint32_t>((data.size() + 0x1FF) & ~size_t(0x1FF));
    s.rawOffset = s.rawSize ? raw : 0;
    data.resize(s.rawSize, 0);
    contents.push_back(std::move(data));
    raw += s.rawSize;
    // Addresses advance in 1000h steps. The minimum of 1 gives even an empty section its own page,
    // so no two sections share an address.
    rva += (std::max<uint32_t>(s.rawSize, 1) + 0xFFF) & ~0xFFFu;
  }
  for (Bytes& c : contents) file.insert(file.end(), c.begin(), c.end());

  file[0] = 'M';
  file[1] = 'Z';
  Put32(file, 0x3C, kPeOffset);
  std::memcpy(&file[kPeOffset], "PE\0\0", 4);
  Put16(file, kPeOffset + 4, 0x14C);
  // The declared count can be forced to differ from the number of sections; the table below still
  // describes the real ones.
  Put16(file, kPeOffset + 6, forceSectionCountSet ? forceSectionCount : static_cast<uint16_t>(sections.size()));
  Put16(file, kPeOffset + 20, 0xE0);
  Put16(file, kPeOffset + 22, characteristics);
  const uint32_t opt = kPeOffset + 24;
  Put16(file, opt, 0x10B);
  uint32_t codeBase = 0, dataBase = 0, initialized = 0;
  for (const Section& s : sections) {
    // The first executable section supplies the code base. Sections with initialised data that are
    // not executable supply the data base and add to the data size.
    if ((s.characteristics & 0x20000000) && !codeBase) codeBase = s.rva;
    if ((s.characteristics & 0x40) && !(s.characteristics & 0x20000000)) {
      if (!dataBase) dataBase = s.rva;
      initialized += s.rawSize;
    }
  }
  Put32(file, opt + 8, initialized);
  uint32_t entry = entryRva;
  // An entry section overrides entryRva. Its address is known only now, after the layout loop, so
  // callers give an offset within the section.
  if (entrySection >= 0) entry = sections[entrySection].rva + entryOffset;
  Put32(file, opt + 16, entry);
  Put32(file, opt + 20, codeBase);
  Put32(file, opt + 24, dataBase);
  Put32(file, opt + 28, imageBase);
  Put32(file, opt + 32, 0x1000);
  Put32(file, opt + 36, 0x200);
  Put16(file, opt + 40, 4);
  // After the loop `rva` is the first free page, which makes it the size of the loaded image.
  Put32(file, opt + 56, rva);
  Put32(file, opt + 60, headers);
  Put16(file, opt + 68, 2);
  Put32(file, opt + 92, 16);
  if (exportSection >= 0) {
    Put32(file, opt + 96, sections[exportSection].rva);
    Put32(file, opt + 100, exportDirSize);
  }
  if (importSection >= 0) {
    // With address tables placed first the descriptors do not open the section, hence the added
    // offset.
    Put32(file, opt + 104, sections[importSection].rva + importDirOffset);
    Put32(file, opt + 108, importDirSize);
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    size_t at = kPeSectionTable + 40 * i;
    // The field holds 8 bytes; longer names are cut, and a name of exactly 8 has no closing 0.
    std::memcpy(&file[at], s.name.data(), std::min<size_t>(8, s.name.size()));
    Put32(file, at + 8, s.rawSize);
    Put32(file, at + 12, s.rva);
    Put32(file, at + 16, s.rawSize);
    Put32(file, at + 20, s.rawOffset);
    Put32(file, at + 36, s.characteristics);
    // The resource directory is found by the section's name, so a section added by hand as .rsrc
    // is declared too.
    if (s.name == ".rsrc") {
      Put32(file, opt + 112, s.rva);
      Put32(file, opt + 116, s.rawSize);
    }
  }
  return file;
}

PeOptions Imports(std::vector<std::string> names) {
  PeOptions o;
  o.imports = std::move(names);
  return o;
}

Bytes PeFile(const PeOptions& o) {
  PeBuilder pe;
  // The two values differ in bit 2000h, which marks a library.
  pe.characteristics = o.library ? 0x2102 : 0x0102;
  std::vector<ImportDef> imports;
  // Modules are imported without functions, so each lookup table consists of its closing zero.
  for (const std::string& module : o.imports) imports.push_back({module, {}});
  pe.AddImports(imports);
  pe.forceSectionCount = o.sections;
  pe.forceSectionCountSet = true;
  Bytes b = pe.Build();
  Put32(b, kPeOffset + 24 + 56, 0);  // no image size: no system loads it
  // The import section is the only one and its descriptors come first, so this clears the first
  // descriptor's lookup table address.
  if (o.zeroFirstLookup) Put32(b, kSectionRaw, 0);
  // Negative options leave the built value alone, which keeps 0 available as a value to write.
  if (o.importRva >= 0) Put32(b, kPeOffset + 24 + 104, static_cast<uint32_t>(o.importRva));
  if (o.rawSize >= 0) Put32(b, kPeSectionTable + 16, static_cast<uint32_t>(o.rawSize));
  // The tail lies behind the last section's data and no header field accounts for it.
  Append(b, o.tail);
  return b;
}

// --- NE files

namespace {

// A name table: each name with its length before it and its ordinal after
// it, then a 0 byte. The first name (ordinal 0) is left out when empty.
Bytes NameTable(const std::string& first, const std::vector<NeNameDef>& names) {
  Bytes b;
  // The length is one byte, so names are limited to 255 characters.
  auto add = [&b](const std::string& name, uint16_t ordinal) {
    b.push_back(static_cast<uint8_t>(name.size()));
    Append(b, name);
    Add16(b, ordinal);
  };
  if (!first.empty()) add(first, 0);
  for (const NeNameDef& n : names) add(n.name, n.ordinal);
  b.push_back(0);
  return b;
}

// The entry table's bundles and its closing 0 byte; counts the movable
// entries.
Bytes EntryTable(const std::vector<NeBundleDef>& bundles, uint16_t* movable) {
  Bytes b;
  *movable = 0;
  for (const NeBundleDef& bundle : bundles) {
    // A bundle with indicator 0 skips `unused` ordinals and has no entries. Other bundles need at
    // least one entry, because a count of 0 ends the table.
    if (bundle.indicator == 0) {
      b.push_back(bundle.unused);
      b.push_back(0);
      continue;
    }
    b.push_back(static_cast<uint8_t>(bundle.entries.size()));
    b.push_back(bundle.indicator);
    for (const NeEntryDef& e : bundle.entries) {
      b.push_back(e.flags);
      // FFh means movable segments: each entry takes 6 bytes and names its own segment. Otherwise
      // the indicator is the segment number and an entry is 3 bytes, flags and offset.
      if (bundle.indicator == 0xFF) {
        b.push_back(0xCD);  // INT 3Fh
        b.push_back(0x3F);
        b.push_back(e.segment);
        ++*movable;
      }
      Add16(b, e.offset);
    }
  }
  b.push_back(0);
  return b;
}

// The imported-names table: an empty name, the module names, then the
// names relocations import by name (each once). The offsets of the module
// names go into *moduleOffsets, those of the others into *procedureOffsets.
Bytes ImportedNames(const NeDef& def, std::vector<uint16_t>* moduleOffsets,
                    std::vector<std::pair<std::string, uint16_t>>* procedureOffsets) {
  // The leading 0 byte is the empty name at offset 0, so real names start at 1: after a first
  // module KERNEL the next name stands at 8.
  Bytes b(1, 0);
  auto add = [&b](const std::string& name) {
    uint16_t at = static_cast<uint16_t>(b.size());
    b.push_back(static_cast<uint8_t>(name.size()));
    Append(b, name);
    return at;
  };
  for (const std::string& m : def.modules) moduleOffsets->push_back(add(m));
  for (const NeSegmentDef& s : def.segments) {
    for (const NeRelocationDef& r : s.relocations) {
      // The low two bits of the flags give the target kind, and 2 is an import by name. Other
      // kinds have no name to store.
      if ((r.flags & 3) != 2) continue;
      auto known = std::find_if(procedureOffsets->begin(), procedureOffsets->end(),
                                [&r](const auto& p) { return p.first == r.importedName; });
      if (known == procedureOffsets->end()) procedureOffsets->push_back({r.importedName, add(r.importedName)});
    }
  }
  return b;
}

uint16_t ImportedNameOffset(const std::vector<std::pair<std::string, uint16_t>>& offsets,
                            const std::string& name) {
  for (const auto& p : offsets) {
    if (p.first == name) return p.second;
  }
  return 0;
}

// The resource table (its offsets to data left 0 for BuildNe): the shift,
// each type with its entries, a 0 type, the names and a 0 byte. *entries
// gets each entry's position in the table.
Bytes ResourceTable(uint16_t shift, const std::vector<NeResourceTypeDef>& types,
                    std::vector<std::pair<size_t, const NeResourceDef*>>* entries) {
  Bytes t;
  Add16(t, shift);
  for (const NeResourceTypeDef& type : types) {
    Add16(t, type.typeId);
    // FFFFh stands for no override. Any other value changes only the declared count, while the
    // entries written remain the real ones.
    Add16(t, type.countOverride != 0xFFFF ? type.countOverride : static_cast<uint16_t>(type.resources.size()));
    Add32(t, 0);
    for (const NeResourceDef& r : type.resources) {
      // Stores positions together with pointers into `types`, so the definition must outlive the
      // list.
      entries->push_back({t.size(), &r});
      t.resize(t.size() + 12, 0);
      Put16(t, entries->back().first + 4, r.flags);
    }
  }
  Add16(t, 0);
  for (auto& e : *entries) {
    // Bit 8000h marks a numeric id. Without it the field holds the offset of the name from the
    // table's start, and the name is appended behind the closing type.
    if (!(e.second->id & 0x8000)) {
      Put16(t, e.first + 6, static_cast<uint16_t>(t.size()));
      t.push_back(static_cast<uint8_t>(e.second->name.size()));
      Append(t, e.second->name);
    } else {
      Put16(t, e.first + 6, e.second->id);
    }
  }
  t.push_back(0);
  return t;
}

}  // namespace

Bytes BuildNe(const NeDef& def, NeLayout* layoutOut) {
  NeLayout layout;
  const uint32_t ne = NeLayout::kHeader;
  // Tables are appended in file order and their file offsets noted in `layout`; the header is
  // filled in at the end, when all sizes are known.
  Bytes file = DosHeader(ne);
  file.resize(ne + 0x40, 0);

  layout.segmentTable = static_cast<uint32_t>(file.size());
  file.resize(file.size() + 8 * def.segments.size(), 0);

  std::vector<std::pair<size_t, const NeResourceDef*>> resources;
  // Set even when there are no resources. It then equals the resident-name offset, which is how a
  // reader recognises an absent resource table.
  layout.resourceTable = static_cast<uint32_t>(file.size());
  if (!def.resources.empty()) {
    Bytes table = ResourceTable(def.resourceShift, def.resources, &resources);
    file.insert(file.end(), table.begin(), table.end());
  }

  layout.residentNames = static_cast<uint32_t>(file.size());
  if (!def.moduleName.empty() || !def.residentNames.empty()) {
    Bytes names = NameTable(def.moduleName, def.residentNames);
    file.insert(file.end(), names.begin(), names.end());
  }

  std::vector<uint16_t> moduleOffsets;
  std::vector<std::pair<std::string, uint16_t>> procedureOffsets;
  Bytes imported = ImportedNames(def, &moduleOffsets, &procedureOffsets);
  // The module references are offsets into the imported names, which is why those are built first
  // although they follow in the file.
  layout.moduleRefs = static_cast<uint32_t>(file.size());
  for (uint16_t offset : moduleOffsets) Add16(file, offset);
  layout.importedNames = static_cast<uint32_t>(file.size());
  file.insert(file.end(), imported.begin(), imported.end());

  uint16_t movable = 0;
  Bytes entries = EntryTable(def.bundles, &movable);
  layout.entryTable = static_cast<uint32_t>(file.size());
  file.insert(file.end(), entries.begin(), entries.end());

  Bytes nonResident;
  if (!def.description.empty() || !def.nonResidentNames.empty()) {
    nonResident = NameTable(def.description, def.nonResidentNames);
  }
  // Appends at whatever position the file has reached. It is called either here, ahead of the
  // segment data, or after the resources, and an empty table leaves its offset untouched.
  auto placeNonResident = [&] {
    if (nonResident.empty()) return;
    layout.nonResidentNames = static_cast<uint32_t>(file.size());
    file.insert(file.end(), nonResident.begin(), nonResident.end());
  };
  if (!def.nonResidentLast) placeNonResident();

  // Segment data, each followed by its relocation records.
  for (size_t i = 0; i < def.segments.size(); ++i) {
    const NeSegmentDef& s = def.segments[i];
    uint32_t sector = 0;
    layout.segmentData.push_back(0);
    if (!s.data.empty()) {
      // The segment table stores positions in units of 1 << alignShift, so data must start on such
      // a boundary. With a shift of 4, position 213h is padded to 220h and stored as 22h.
      Align(file, size_t(1) << def.alignShift);
      layout.segmentData.back() = static_cast<uint32_t>(file.size());
      sector = static_cast<uint32_t>(file.size() >> def.alignShift);
      file.insert(file.end(), s.data.begin(), s.data.end());
      if (!s.relocations.empty()) {
        Add16(file, static_cast<uint16_t>(s.relocations.size()));
        for (const NeRelocationDef& r : s.relocations) {
          file.push_back(r.sourceType);
          file.push_back(r.flags);
          Add16(file, r.offset);
          Add16(file, r.target1);
          // Imports by name use the offset found for the name; the other kinds take target2 as
          // given.
          Add16(file, (r.flags & 3) == 2 ? ImportedNameOffset(procedureOffsets, r.importedName) : r.target2);
        }
      }
    }
    const size_t entry = layout.segmentTable + 8 * i;
    Put16(file, entry, static_cast<uint16_t>(sector));
    Put16(file, entry + 2, static_cast<uint16_t>(s.data.size()));  // 64 KB as 0
    uint16_t flags = s.flags;
    // Set from the records themselves, so the caller need not keep the flag in step with the list.
    if (!s.relocations.empty()) flags |= kNeHasRelocations;
    Put16(file, entry + 4, flags);
    // A minimum allocation of 0 falls back to the length of the data.
    Put16(file, entry + 6, static_cast<uint16_t>(s.minAlloc ? s.minAlloc : s.data.size()));
  }

  // Resource data, in table order.
  for (const auto& e : resources) {
    const size_t unit = size_t(1) << def.resourceShift;
    Align(file, unit);
    layout.resourceData.push_back(static_cast<uint32_t>(file.size()));
    Put16(file, layout.resourceTable + e.first, static_cast<uint16_t>(file.size() >> def.resourceShift));
    // The length is also in units, rounded up: 10 bytes with a shift of 4 count as 1.
    Put16(file, layout.resourceTable + e.first + 2,
          static_cast<uint16_t>((e.second->data.size() + unit - 1) >> def.resourceShift));
    file.insert(file.end(), e.second->data.begin(), e.second->data.end());
  }
  if (def.nonResidentLast) placeNonResident();

  file[ne] = 'N';
  file[ne + 1] = 'E';
  file[ne + 0x02] = 5;  // linker version
  // Offsets in the header count from the NE header. The non-resident names further down are the
  // exception, with an offset from the start of the file.
  Put16(file, ne + 0x04, static_cast<uint16_t>(layout.entryTable - ne));
  Put16(file, ne + 0x06, static_cast<uint16_t>(entries.size()));
  Put16(file, ne + 0x0C, def.flags);
  Put16(file, ne + 0x0E, def.autoDataSegment);
  Put16(file, ne + 0x10, def.heapSize);
  Put16(file, ne + 0x12, def.stackSize);
  Put32(file, ne + 0x14, def.entryPoint);
  Put32(file, ne + 0x18, def.stackPointer);
  Put16(file, ne + 0x1C, static_cast<uint16_t>(def.segments.size()));
  // A negative override means the real number of modules; 0 or more is declared as it is.
  Put16(file, ne + 0x1E, static_cast<uint16_t>(def.declaredModules >= 0 ? def.declaredModules : def.modules.size()));
  Put16(file, ne + 0x20, static_cast<uint16_t>(nonResident.size()));
  Put16(file, ne + 0x22, static_cast<uint16_t>(layout.segmentTable - ne));
  Put16(file, ne + 0x24, static_cast<uint16_t>(layout.resourceTable - ne));
  Put16(file, ne + 0x26, static_cast<uint16_t>(layout.residentNames - ne));
  Put16(file, ne + 0x28, static_cast<uint16_t>(layout.moduleRefs - ne));
  Put16(file, ne + 0x2A, static_cast<uint16_t>(layout.importedNames - ne));
  Put32(file, ne + 0x2C, layout.nonResidentNames);
  Put16(file, ne + 0x30, movable);
  Put16(file, ne + 0x32, def.alignShift);
  Put16(file, ne + 0x34, static_cast<uint16_t>(resources.size()));
  file[ne + 0x36] = def.targetOs;
  Put16(file, ne + 0x3E, def.windowsVersion);
  if (layoutOut) *layoutOut = std::move(layout);
  return file;
}

Bytes NeResourceFile(uint16_t shift, const std::vector<NeResourceTypeDef>& types, uint32_t* table) {
  NeDef def;
  def.resourceShift = shift;
  def.resources = types;
  NeLayout layout;
  Bytes file = BuildNe(def, &layout);
  *table = layout.resourceTable;
  return file;
}

Bytes NeFile(const NeOptions& o) {
  NeDef def;
  def.targetOs = o.targetSystem;
  def.modules = o.modules;
  def.declaredModules = o.moduleCount;
  NeLayout layout;
  Bytes b = BuildNe(def, &layout);
  if (o.tableSizeOverride >= 0) {
    // Readers can take the distance from the module references to the imported names as the
    // table's size. Moving the second offset changes that distance without moving any bytes.
    Put16(b, NeLayout::kHeader + 0x2A,
          static_cast<uint16_t>(layout.moduleRefs - NeLayout::kHeader + o.tableSizeOverride));
  }
  return b;
}

// --- LE files

Bytes BuildLe(const LeDef& def) {
  // The object table follows the C4h-byte header, and the page table follows the objects' 24-byte
  // records.
  const uint32_t kLe = 0x80, kObjects = kLe + 0xC4;
  uint32_t pages = 0;
  for (const LeObjectDef& o : def.objects) pages += o.pageCount;
  uint32_t pageTable = kObjects + 24 * static_cast<uint32_t>(def.objects.size());
  // Everything up to the data pages starts as zeros, so dataPagesOffset has to leave room for the
  // header and both tables. The page table's entries stay 0.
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
  Put32(file, kLe + 0x40, kObjects - kLe);
  // 0 means the real number of objects.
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
    // Page numbers start at 1 and run on through the objects: with 3 and 2 pages the objects begin
    // at 1 and 4.
    Put32(file, at + 0x0C, index);
    Put32(file, at + 0x10, o.pageCount);
    std::memcpy(&file[at + 0x14], o.name.data(), std::min<size_t>(4, o.name.size()));
    index += o.pageCount;
  }
  if (file.size() < def.dataPagesOffset) file.resize(def.dataPagesOffset, 0);
  // All pages but the last are full: 3 pages of 4096 with 100 bytes in the last give 8292. Without
  // pages there is no data, and the test keeps `pages - 1` from wrapping.
  uint32_t data = pages ? (pages - 1) * def.pageSize + def.lastPageSize : 0;
  file.resize(def.dataPagesOffset + data, def.fill);
  return file;
}

// --- Damaged copies

Bytes Damaged(const Bytes& seed, std::mt19937& random, const std::vector<size_t>& hot) {
  Bytes b = seed;
  // One to eight edits, ending early once a cut has emptied the copy, since the cases below divide
  // by its size.
  int edits = 1 + static_cast<int>(random() % 8);
  for (int e = 0; e < edits && !b.empty(); ++e) {
    switch (random() % 5) {
      case 0:  // a random byte anywhere
        b[random() % b.size()] = static_cast<uint8_t>(random());
        break;
      case 1: {  // a hot field
        // Hot offsets refer to the seed, so an earlier cut can leave one past the end; that edit
        // is then dropped. The list must not be empty.
        size_t at = hot[random() % hot.size()];
        if (at < b.size()) b[at] = static_cast<uint8_t>(random());
        break;
      }
      case 2:  // an extreme 16-bit value
        if (b.size() > 2) {
          // The highest position is size - 2, so both bytes fit and Put16 does not lengthen the
          // copy.
          size_t at = random() % (b.size() - 1);
          Put16(b, at, random() % 2 ? 0xFFFF : 0x8000);
        }
        break;
      case 3:  // cut the file
        // Any length from 0 to the present size, so this can also empty the file or leave it
        // whole.
        b.resize(random() % (b.size() + 1));
        break;
      default:  // grow it
        b.resize(b.size() + random() % 64, static_cast<uint8_t>(random()));
        break;
    }
  }
  return b;
}

// --- Other pieces

Bytes VbxTable(const std::vector<std::string>& names, uint8_t b15, uint8_t b17) {
  Bytes t = {0x03, 0x20, 0x81, 0x80};
  t.resize(19, 0);
  t[15] = b15;
  t[17] = b17;
  // The two bytes decide where the entries begin: 3 and 4 put the first one at 19 + 3 + 4 - 1 =
  // 25.
  t.resize(19 + b15 + b17 - 1, 0xEE);
  for (const auto& n : names) {
    size_t at = t.size();
    t.resize(at + 12, 0);
    Put16(t, at, 0x4300);
    // The stored length is the name's plus one, and the characters follow the 12-byte entry
    // without a closing 0.
    Put16(t, at + 2, static_cast<uint16_t>(n.size() + 1));
    Append(t, n);
  }
  t.resize(t.size() + 12, 0);  // an entry without marker ends the table
  return t;
}

}  // namespace imagebuilder
