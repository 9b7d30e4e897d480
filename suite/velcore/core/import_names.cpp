#include "import_names.h"

#include <cstdlib>
#include <cstring>

#include "byte_view.h"
#include "names.h"

namespace velcore {

namespace {

ReaderResult Fail(int result, int message, bool error) {
  ReaderResult r;
  r.result = result;
  r.message.id = message;
  r.message.error = error;
  return r;
}

CompulsoryResult Compulsory(const ReaderResult& r) {
  CompulsoryResult c;
  static_cast<ReaderResult&>(c) = r;
  return c;
}

CompulsoryResult ReadNeModuleTable(ByteSource& file, uint32_t newHeader, const uint8_t* ne,
                                   const NameSink& add) {
  uint16_t moduleRefs = GetU16(ne + 0x28);
  uint16_t importedNames = GetU16(ne + 0x2A);
  // The entry count comes from the distance between the two tables, not from
  // the header's module count; a table that ends before it starts is empty.
  int tableSize = static_cast<int>(importedNames) - static_cast<int>(moduleRefs);
  uint64_t tableStart = static_cast<uint64_t>(newHeader) + moduleRefs;
  if (moduleRefs == 0 || tableStart > file.Size() || tableSize <= 0)
    return Compulsory(Fail(0, kMsgNoLinks, false));

  size_t entries = static_cast<size_t>(tableSize) / 2;
  uint8_t* table = static_cast<uint8_t*>(std::malloc(entries * 2 + 1));
  if (!table) return Compulsory(Fail(0, kMsgNoMemory, true));
  if (file.ReadAt(tableStart, table, entries * 2) < entries * 2) {
    std::free(table);
    return Compulsory(Fail(0, kMsgReadError, true));
  }
  uint64_t namesStart = static_cast<uint64_t>(newHeader) + importedNames;
  for (size_t i = 0; i < entries; ++i) {
    uint64_t at = namesStart + GetU16(table + 2 * i);
    uint8_t length;
    if (file.ReadAt(at, &length, 1) < 1) {
      std::free(table);
      return Compulsory(Fail(0, kMsgReadError, true));
    }
    char name[260] = {};
    file.ReadAt(at + 1, name, length);
    add(name);
  }
  std::free(table);
  CompulsoryResult done;
  done.result = static_cast<int>(entries);
  return done;
}

}  // namespace

CompulsoryResult ReadCompulsoryModuleNames(ByteSource& file, const NameSink& add) {
  uint8_t dos[64];
  if (file.ReadAt(0, dos, sizeof dos) < sizeof dos)
    return Compulsory(Fail(0, kMsgNoExeHeader, true));
  if (GetU16(dos) != 0x5A4D) return Compulsory(Fail(0, kMsgNoExeHeader, false));
  uint32_t newHeader = GetU32(dos + 60);
  uint8_t sig[2];
  // A negative file position cannot be reached; neither can a word past the
  // end of the file.
  if ((newHeader & 0x80000000u) || file.ReadAt(newHeader, sig, 2) < 2)
    return Compulsory(Fail(0, kMsgNoWindowsHeader, false));
  uint16_t word = GetU16(sig);
  if (word > 0x584C) return Compulsory(Fail(0, kMsgNoWindowsHeader, false));
  if (word == 0x584C) return Compulsory(Fail(-1, kMsgOs2Refused, false));
  if (word == 0x454C) return Compulsory(Fail(-1, kMsgLeRefused, false));
  if (word == 0x4550) {
    CompulsoryResult pe;
    pe.readPe = true;
    return pe;
  }
  if (word != 0x454E) return Compulsory(Fail(0, kMsgNoWindowsHeader, false));
  uint8_t ne[64];
  if (file.ReadAt(newHeader, ne, sizeof ne) < sizeof ne)
    return Compulsory(Fail(0, kMsgNoWindowsHeader, false));
  if (ne[0x36] == 1) return Compulsory(Fail(-1, kMsgOs2Refused, false));
  return ReadNeModuleTable(file, newHeader, ne, add);
}

ReaderResult ReadPeImportModules(const uint8_t* view, size_t size, const NameSink& add) {
  const ByteView file{view, size};
  uint16_t mz = 0;
  if (!file.U16(0, &mz) || mz != 0x5A4D) return ReaderResult();
  uint32_t pe = 0;
  const uint8_t* header = file.U32(60, &pe) ? file.At(pe, 248) : nullptr;
  // A 64-bit image (PE32+) keeps its directories elsewhere: refused too.
  if (!header || std::memcmp(header, "PE\0\0", 4) != 0 || GetU16(header + 0x18) != 0x10B)
    return Fail(-1, kMsgBadImagePointer, true);
  ReaderResult r;
  r.result = ListPeImportNames(view, size, pe, add);
  return r;
}

int ListPeImportNames(const uint8_t* view, size_t size, size_t peOffset, const NameSink& add) {
  const ByteView file{view, size};
  const uint8_t* pe = view + peOffset;
  const uint16_t sections = GetU16(pe + 6);
  const uint32_t importRva = GetU32(pe + 0x80);
  const uint64_t table = peOffset + 24ull + GetU16(pe + 0x14);

  // The section whose file data holds the import directory.
  const uint8_t* holder = nullptr;
  for (uint32_t i = 0; i < sections && !holder; ++i) {
    const uint8_t* s = file.At(table + 40ull * i, 40);
    if (!s) break;  // the table runs off the end of the file
    uint32_t sva = GetU32(s + 12);
    if (sva <= importRva && importRva < static_cast<uint64_t>(sva) + GetU32(s + 16)) holder = s;
  }
  if (!holder) return 0;

  // Addresses become view offsets through that one section.
  const int64_t delta = static_cast<int64_t>(GetU32(holder + 20)) - GetU32(holder + 12);
  auto offsetOf = [delta](uint32_t rva) { return static_cast<int64_t>(rva) + delta; };
  int added = 0;
  for (int64_t d = offsetOf(importRva); d >= 0; d += 20) {
    const uint8_t* descriptor = file.At(static_cast<uint64_t>(d), 20);
    if (!descriptor) break;
    uint32_t lookup = GetU32(descriptor);
    uint32_t stamp = GetU32(descriptor + 4);
    uint32_t nameRva = GetU32(descriptor + 12);
    if (lookup == 0 || (nameRva == 0 && stamp == 0)) break;
    int64_t nameAt = offsetOf(nameRva);
    char name[260];
    // A name outside the file ends the walk, as the end of the file does.
    if (nameAt < 0 || !CopyViewString(file, static_cast<uint64_t>(nameAt), name, sizeof name - 1)) break;
    add(BaseName(name).c_str());
    ++added;
  }
  return added;
}

}  // namespace velcore
