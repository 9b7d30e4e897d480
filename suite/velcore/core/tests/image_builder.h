// Small executable images built byte by byte for the readers' tests: DOS
// stubs, NE files with module-reference tables, PE files with import
// descriptors. No platform headers: the Windows tests write the same images
// to disk.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace imagebuilder {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
inline void PutText(Bytes& b, size_t at, const std::string& s) {
  if (b.size() < at + s.size()) b.resize(at + s.size());
  std::memcpy(b.data() + at, s.data(), s.size());
}
inline void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A 64-byte DOS header ("MZ") whose new-header offset is newHeader.
inline Bytes DosHeader(uint32_t newHeader) {
  Bytes b(64, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 60, newHeader);
  return b;
}

// A DOS header followed at 0x40 by a header word and 62 zero bytes.
inline Bytes WithHeaderWord(const char word[2], size_t extra = 62) {
  Bytes b = DosHeader(0x40);
  b.resize(0x40 + 2 + extra, 0);
  b[0x40] = static_cast<uint8_t>(word[0]);
  b[0x41] = static_cast<uint8_t>(word[1]);
  return b;
}

struct NeOptions {
  std::vector<std::string> modules;
  uint8_t targetSystem = 2;   // 1 = OS/2
  uint16_t moduleCount = 0xFFFF;  // what the header claims; the readers must not trust it
  int tableSizeOverride = -1;     // bytes between the two tables, when set
};

// An NE file at 0x40: header, module-reference table at NE+0x40, then the
// imported-names table (an empty name first, as linkers write it).
inline Bytes NeFile(const NeOptions& o) {
  Bytes b = DosHeader(0x40);
  b.resize(0x80, 0);
  b[0x40] = 'N';
  b[0x41] = 'E';
  b[0x40 + 0x36] = o.targetSystem;
  Put16(b, 0x40 + 0x1E, o.moduleCount);
  uint16_t refs = 0x40;
  uint16_t tableSize = static_cast<uint16_t>(o.modules.size() * 2);
  uint16_t names = static_cast<uint16_t>(
      refs + (o.tableSizeOverride >= 0 ? o.tableSizeOverride : tableSize));
  Put16(b, 0x40 + 0x28, refs);
  Put16(b, 0x40 + 0x2A, names);
  Bytes nameTable(1, 0);
  for (size_t i = 0; i < o.modules.size(); ++i) {
    Put16(b, 0x40 + refs + 2 * i, static_cast<uint32_t>(nameTable.size()));
    nameTable.push_back(static_cast<uint8_t>(o.modules[i].size()));
    Append(nameTable, o.modules[i]);
  }
  if (b.size() < size_t(0x40) + names) b.resize(size_t(0x40) + names, 0);
  PutText(b, 0x40 + names, std::string(nameTable.begin(), nameTable.end()));
  return b;
}

struct PeOptions {
  std::vector<std::string> imports;  // module names as stored ("KERNEL32.dll")
  bool library = false;
  bool zeroFirstLookup = false;      // first descriptor's lookup-table address 0
  int64_t importRva = -1;            // override of the import directory address
  int64_t rawSize = -1;              // override of the section's raw size
  uint16_t sections = 1;             // section count the header claims
  std::string tail;                  // bytes appended after the section
};

inline PeOptions Imports(std::vector<std::string> names) {
  PeOptions o;
  o.imports = std::move(names);
  return o;
}

constexpr uint32_t kPeOffset = 0x80;
constexpr uint32_t kSectionRva = 0x1000;
constexpr uint32_t kSectionRaw = 0x200;

// A PE file: header at 0x80 (optional header of 0xE0 bytes), one section
// ".idata" at address 0x1000 / file offset 0x200 holding the descriptors
// and the names, then the tail.
inline Bytes PeFile(const PeOptions& o) {
  Bytes b = DosHeader(kPeOffset);
  b.resize(kSectionRaw, 0);
  PutText(b, kPeOffset, std::string("PE\0\0", 4));
  Put16(b, kPeOffset + 4, 0x14C);
  Put16(b, kPeOffset + 6, o.sections);
  Put16(b, kPeOffset + 0x14, 0xE0);
  Put16(b, kPeOffset + 0x16, o.library ? 0x2102 : 0x0102);
  Put16(b, kPeOffset + 0x18, 0x10B);
  Put32(b, kPeOffset + 0x80, o.importRva >= 0 ? static_cast<uint32_t>(o.importRva) : kSectionRva);
  Put32(b, kPeOffset + 0x84, static_cast<uint32_t>((o.imports.size() + 1) * 20));

  Bytes section;
  size_t descriptors = (o.imports.size() + 1) * 20;
  section.resize(descriptors, 0);
  for (size_t i = 0; i < o.imports.size(); ++i) {
    uint32_t nameRva = kSectionRva + static_cast<uint32_t>(section.size());
    Append(section, o.imports[i]);
    section.push_back(0);
    Put32(section, i * 20, (o.zeroFirstLookup && i == 0) ? 0 : kSectionRva + 0x800);
    Put32(section, i * 20 + 12, nameRva);
    Put32(section, i * 20 + 16, kSectionRva + 0x800);
  }
  size_t raw = (section.size() + 0x1FF) & ~size_t(0x1FF);
  section.resize(raw, 0);
  size_t table = kPeOffset + 24 + 0xE0;
  PutText(b, table, ".idata");
  Put32(b, table + 8, static_cast<uint32_t>(raw));
  Put32(b, table + 12, kSectionRva);
  Put32(b, table + 16, o.rawSize >= 0 ? static_cast<uint32_t>(o.rawSize) : static_cast<uint32_t>(raw));
  Put32(b, table + 20, kSectionRaw);
  Put32(b, table + 36, 0xC0000040);
  b.insert(b.end(), section.begin(), section.end());
  Append(b, o.tail);
  return b;
}

// A 16-bit Visual Basic control table: the signature and its 19-byte record
// (bytes 15 and 17 give the distance to the first entry), then one entry per
// name (marker 0x4300, L = length + 1, 8 more bytes, the name).
inline Bytes VbxTable(const std::vector<std::string>& names, uint8_t b15 = 3, uint8_t b17 = 2) {
  Bytes t = {0x03, 0x20, 0x81, 0x80};
  t.resize(19, 0);
  t[15] = b15;
  t[17] = b17;
  t.resize(19 + b15 + b17 - 1, 0xEE);
  for (const auto& n : names) {
    size_t at = t.size();
    t.resize(at + 12, 0);
    Put16(t, at, 0x4300);
    Put16(t, at + 2, static_cast<uint32_t>(n.size() + 1));
    Append(t, n);
  }
  t.resize(t.size() + 12, 0);  // an entry without marker ends the table
  return t;
}

}  // namespace imagebuilder
