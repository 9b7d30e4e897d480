#include "import_names.h"

#include <cstdlib>
#include <cstring>
#include <string>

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
  uint16_t moduleRefs = Word(ne + 0x28);
  uint16_t importedNames = Word(ne + 0x2A);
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
    uint64_t at = namesStart + Word(table + 2 * i);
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
  if (Word(dos) != 0x5A4D) return Compulsory(Fail(0, kMsgNoExeHeader, false));
  uint32_t newHeader = Dword(dos + 60);
  uint8_t sig[2];
  // A negative file position cannot be reached; neither can a word past the
  // end of the file.
  if ((newHeader & 0x80000000u) || file.ReadAt(newHeader, sig, 2) < 2)
    return Compulsory(Fail(0, kMsgNoWindowsHeader, false));
  uint16_t word = Word(sig);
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
  if (size < 2 || Word(view) != 0x5A4D) return ReaderResult();
  if (size < 64) return Fail(-1, kMsgBadImagePointer, true);
  uint32_t pe = Dword(view + 60);
  if (pe > size || size - pe < 248 || std::memcmp(view + pe, "PE\0\0", 4) != 0)
    return Fail(-1, kMsgBadImagePointer, true);
  ReaderResult r;
  r.result = ListPeImportNames(view, size, pe, add);
  return r;
}

int ListPeImportNames(const uint8_t* view, size_t size, size_t peOffset, const NameSink& add) {
  const uint8_t* pe = view + peOffset;
  uint16_t sections = Word(pe + 6);
  uint16_t optionalSize = Word(pe + 0x14);
  uint32_t importRva = Dword(pe + 0x80);

  uint64_t table = static_cast<uint64_t>(peOffset) + 24 + optionalSize;
  bool found = false;
  uint64_t va = 0, rawOffset = 0;
  for (uint32_t i = 0; i < sections; ++i) {
    uint64_t at = table + 40ull * i;
    if (at + 40 > size) break;  // the table runs off the end of the file
    uint32_t sva = Dword(view + at + 12);
    uint32_t rawSize = Dword(view + at + 16);
    if (sva <= importRva && importRva < static_cast<uint64_t>(sva) + rawSize) {
      va = sva;
      rawOffset = Dword(view + at + 20);
      found = true;
      break;
    }
  }
  if (!found) return 0;

  // Addresses become view offsets through that one section.
  auto offsetOf = [&](uint32_t rva) -> int64_t {
    return static_cast<int64_t>(rva) - static_cast<int64_t>(va) + static_cast<int64_t>(rawOffset);
  };
  int added = 0;
  for (int64_t d = offsetOf(importRva); d >= 0 && static_cast<uint64_t>(d) + 20 <= size; d += 20) {
    const uint8_t* descriptor = view + d;
    uint32_t lookup = Dword(descriptor);
    uint32_t stamp = Dword(descriptor + 4);
    uint32_t nameRva = Dword(descriptor + 12);
    if (lookup == 0 || (nameRva == 0 && stamp == 0)) break;
    int64_t nameAt = offsetOf(nameRva);
    if (nameAt < 0 || static_cast<uint64_t>(nameAt) >= size) continue;  // name outside the file
    size_t room = size - static_cast<size_t>(nameAt);
    if (room > 259) room = 259;
    const char* text = reinterpret_cast<const char*>(view + nameAt);
    std::string name(text, strnlen(text, room));
    add(BaseName(name.c_str()).c_str());
    ++added;
  }
  return added;
}

}  // namespace velcore
