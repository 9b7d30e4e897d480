// The NE readers: exports from the name tables, imports from the relocation
// records of the code segments, each import checked against the name
// tables of the module that supplies it.
#include <cstring>

#include "byte_view.h"
#include "function_lists.h"
#include "lister_output.h"
#include "names.h"
#include "ne_header.h"
#include "text_copy.h"

namespace quenbar {

bool NeStream::Seek(uint64_t at) {
  if (at > file_.Size()) return false;
  position_ = at;
  return true;
}

bool NeStream::Read(void* out, size_t count) {
  size_t got = file_.ReadAt(position_, out, count);
  position_ += got;
  return got == count;
}

bool NeStream::U8(uint8_t* value) { return Read(value, 1); }

bool NeStream::U16(uint16_t* value) {
  uint8_t bytes[2];
  if (!Read(bytes, 2)) return false;
  *value = GetU16(bytes);
  return true;
}

bool NeStream::Name(char* out, uint8_t* length) {
  std::memset(out, 0, kNameBuffer);
  return U8(length) && Read(out, *length);
}

namespace {

// The DOS header's pointer to the new header.
constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kNewHeaderPointer = 0x3C;

constexpr uint8_t kTargetWindows = 2;

// A segment-table entry's fields and a relocation record.
constexpr uint32_t kSegmentSector = 0;
constexpr uint32_t kSegmentLength = 2;
constexpr uint32_t kSegmentFlags = 4;
constexpr size_t kRelocationSize = 8;
constexpr uint32_t kRelocationType = 1;
constexpr uint32_t kRelocationModule = 4;
constexpr uint32_t kRelocationTarget = 6;
constexpr uint8_t kImportedOrdinal = 1;
constexpr uint8_t kImportedName = 2;

// An open NE file whose headers passed the checks.
struct NeFile {
  std::unique_ptr<velcore::ByteSource> source;
  std::unique_ptr<NeStream> stream;
  uint32_t header = 0;  // file offset of the NE header
  uint8_t fields[kNeHeaderSize] = {};

  uint16_t U16(uint32_t field) const { return GetU16(fields + field); }
  uint32_t U32(uint32_t field) const { return GetU32(fields + field); }
};

// Opens the file and checks its DOS header and its NE header; on failure
// shows why (unless quiet) and returns false.
bool OpenNeFile(ListerHost& host, const char* path, bool quiet, NeFile* ne) {
  auto fail = [&](int message, bool error) {
    if (!quiet) host.Show(message, error);
    return false;
  };
  ne->source = host.OpenStream(path);
  if (!ne->source) return fail(kMsgCannotOpen, true);
  ne->stream.reset(new NeStream(*ne->source));
  uint8_t dos[kDosHeaderSize];
  if (!ne->stream->Read(dos, sizeof dos)) return fail(kMsgNoExeHeader, true);
  if (GetU16(dos) != 0x5A4D) return fail(kMsgNoExeHeader, false);
  ne->header = GetU32(dos + kNewHeaderPointer);
  // A DOS program passes the kind test too: its new header is no NE header.
  if (!ne->stream->Seek(ne->header) || !ne->stream->Read(ne->fields, kNeHeaderSize) ||
      std::memcmp(ne->fields, "NE", 2) != 0)
    return fail(kMsgNoWindowsHeader, false);
  return true;
}

bool SeekNonResidentNames(NeFile& ne) {
  uint32_t offset = ne.U32(kNeNonResidentNames);
  return offset != 0 && ne.stream->Seek(offset) && ne.U16(kNeNonResidentSize) != 0;
}

bool SeekResidentNames(NeFile& ne) {
  return ne.stream->Seek(uint64_t{ne.header} + ne.U16(kNeResidentNames)) &&
         ne.U16(kNeModuleRefTable) != ne.U16(kNeResidentNames);
}

// Walks a name table from the stream's position: visit(name, ordinal) for
// every entry after entry 0, until it returns true (then true). The table
// ends at a length byte of 0 or at the end of the file.
template <typename Visit>
bool WalkNames(NeStream& stream, Visit&& visit) {
  char name[kNameBuffer];
  uint8_t length;
  uint16_t ordinal;
  for (int entry = 0; stream.Name(name, &length) && length != 0 && stream.U16(&ordinal); ++entry)
    if (entry > 0 && visit(name, ordinal)) return true;
  return false;
}

void AddExport(FunctionSink& out, const char* name, uint16_t ordinal, uint32_t kind, int* lines) {
  if (out.IsReport()) {
    out.Line(Text("%8u   %s\n", ordinal, name).c_str());
    ++*lines;
  } else {
    AddRow(out, Text("%u.", ordinal), name, "", ordinal | kind);
  }
}

NeImportTables ImportTables(const NeFile& ne) {
  NeImportTables tables;
  tables.moduleReferences = uint64_t{ne.header} + ne.U16(kNeModuleRefTable);
  tables.importedNames = uint64_t{ne.header} + ne.U16(kNeImportedNames);
  tables.moduleCount = (static_cast<int>(ne.U16(kNeImportedNames)) - ne.U16(kNeModuleRefTable)) / 2;
  return tables;
}

// The module of an import as a file to search: its path when the suite's
// search finds one, else the bare name (which then fails to open).
void ModuleFile(ListerHost& host, const char* module, char* path) {
  CopyText(path, kNameBuffer, module);
  host.ResolveModule(path);
}

// One relocation record of type 1 or 2, looked up and written.
void AddImport(ListerHost& host, FunctionSink& out, NeStream& stream, const NeImportTables& tables,
               const uint8_t* record, int* lines) {
  const uint8_t type = record[kRelocationType];
  const uint16_t target = GetU16(record + kRelocationTarget);
  char module[kNameBuffer], function[kNameBuffer], path[kNameBuffer];
  if (ReadNeImportNames(stream, tables, GetU16(record + kRelocationModule), module, function,
                        type == kImportedName ? target : 0) != 0)
    return;
  ModuleFile(host, module, path);
  std::string line, prefix, name;
  uint32_t data;
  if (type == kImportedOrdinal) {
    char found[kNameBuffer] = {};
    if (FindNeNameByOrdinal(host, path, target, found, true) == 1 && found[0]) {
      line = Text("%8u   %s.%s (1)\n", target, module, found);
      name = found;
      data = target;
    } else {
      line = Text("%8u   %s.<< Not Found >>\n", target, module);
      name = "<< Not Found >>";
      data = 0;
    }
    prefix = Text("%u.-.", target);
    data |= FunctionItemData::kByOrdinal;
  } else {
    uint16_t ordinal = 0;
    name = function;
    if (FindNeOrdinalByName(host, path, function, &ordinal) == 1) {
      line = Text("%8u   %s.%s (2)\n", ordinal, module, function);
      prefix = Text("%u.-.", ordinal);
      data = ordinal;
    } else {
      line = Text("       ?   %s.%s\n", module, function);
      prefix = "?.-.";
      data = 0;
    }
    data |= FunctionItemData::kByName;
  }
  if (out.IsReport()) {
    out.Line(line.c_str());
    ++*lines;
  } else {
    AddRow(out, prefix, name, std::string("\t") + module, data);
  }
}

// The imports of one segment's relocation records. The records end at
// their count, at the end of the file, or when the walk has read as many
// records as the whole file can hold (*budget): segments whose records
// overlap cannot make it read more.
void ListSegmentImports(ListerHost& host, FunctionSink& out, NeStream& stream, const NeImportTables& tables,
                        uint64_t relocations, uint64_t* budget, int* lines) {
  uint16_t count;
  if (!stream.Seek(relocations) || !stream.U16(&count)) return;
  uint8_t record[kRelocationSize];
  for (uint32_t i = 0; i < count && *budget > 0 && stream.Read(record, sizeof record); ++i) {
    --*budget;
    uint8_t type = record[kRelocationType];
    if (type == kImportedOrdinal || type == kImportedName) AddImport(host, out, stream, tables, record, lines);
  }
}

// The name tables of an exporting module, searched in turn (non-resident
// first) until match returns true: 1 then, 0 when no entry matched or a
// table is missing (message 6008 unless quiet), -1 for a module that is not
// for Windows.
template <typename Match>
int SearchNames(ListerHost& host, const char* path, bool quiet, Match&& match) {
  NeFile ne;
  if (!OpenNeFile(host, path, quiet, &ne)) return 0;
  if (ne.fields[kNeTargetOs] != kTargetWindows) return -1;
  for (auto seek : {SeekNonResidentNames, SeekResidentNames}) {
    if (!seek(ne)) {
      if (!quiet) host.Show(kMsgNoLinks, false);
      return 0;
    }
    if (WalkNames(*ne.stream, match)) return 1;
  }
  return 0;
}

}  // namespace

int ReadNeImportNames(NeStream& file, const NeImportTables& tables, int moduleIndex, char* moduleName,
                      char* functionName, uint16_t nameOffset) {
  std::memset(moduleName, 0, kNameBuffer);
  std::memset(functionName, 0, kNameBuffer);
  if (moduleIndex <= 0 || tables.moduleCount <= 0) return -1;
  const int entry = moduleIndex < tables.moduleCount ? moduleIndex : tables.moduleCount;
  const uint64_t kept = file.Tell();
  uint16_t offset;
  uint8_t length;
  bool found = file.Seek(tables.moduleReferences + 2ull * (entry - 1)) && file.U16(&offset) &&
               file.Seek(tables.importedNames + offset) && file.Name(moduleName, &length);
  if (found && nameOffset != 0 && !(file.Seek(tables.importedNames + nameOffset) && file.Name(functionName, &length)))
    std::memset(functionName, 0, kNameBuffer);  // a name past the end of the file: none
  file.Seek(kept);
  return found ? 0 : -1;
}

int ListNeExports(ListerHost& host, FunctionSink& out, const char* path, bool quiet) {
  NeFile ne;
  if (!OpenNeFile(host, path, quiet, &ne)) return -1;
  int lines = 0;
  struct Table {
    bool (*seek)(NeFile&);
    uint32_t kind;
  } tables[] = {{SeekNonResidentNames, FunctionItemData::kByName},
                {SeekResidentNames, FunctionItemData::kByOrdinal}};
  for (const Table& table : tables) {
    if (!table.seek(ne)) {
      if (!quiet) host.Show(kMsgNoLinks, false);
      return -1;
    }
    WalkNames(*ne.stream, [&](const char* name, uint16_t ordinal) {
      AddExport(out, name, ordinal, table.kind, &lines);
      return false;
    });
  }
  return out.IsReport() ? lines : 1;
}

int ListNeImports(ListerHost& host, FunctionSink& out, const char* path, bool quiet) {
  NeFile ne;
  if (!OpenNeFile(host, path, quiet, &ne)) return -1;
  if (ne.U16(kNeModuleRefTable) == 0) {
    if (!quiet) host.Show(kMsgNoLinks, false);
    return -1;
  }
  const NeImportTables tables = ImportTables(ne);
  NeStream& stream = *ne.stream;
  int lines = 0;
  const uint16_t segments = ne.U16(kNeSegmentCount);
  const uint16_t shift = ne.U16(kNeAlignShift);
  uint8_t entry[kNeSegmentEntrySize];
  uint64_t budget = ne.source->Size() / kRelocationSize;
  if (stream.Seek(uint64_t{ne.header} + ne.U16(kNeSegmentTable))) {
    for (uint32_t i = 0; i < segments && stream.Read(entry, sizeof entry); ++i) {
      const uint16_t flags = GetU16(entry + kSegmentFlags), sector = GetU16(entry + kSegmentSector);
      if ((flags & kNeSegmentData) || !(flags & kNeSegmentRelocations) || sector == 0) continue;
      // A shift too large gives a start past the end of the file: skipped.
      const uint64_t start = NeSectorOffset(sector, shift);
      if (start > ne.source->Size()) continue;
      const uint64_t next = stream.Tell();
      const uint64_t relocations = start + NeLengthBytes(GetU16(entry + kSegmentLength));
      ListSegmentImports(host, out, stream, tables, relocations, &budget, &lines);
      stream.Seek(next);
    }
  }
  return out.IsReport() ? lines : 1;
}

int FindNeNameByOrdinal(ListerHost& host, const char* modulePath, uint16_t ordinal, char* name, bool quiet) {
  return SearchNames(host, modulePath, quiet, [&](const char* entry, uint16_t entryOrdinal) {
    if (entryOrdinal != ordinal) return false;
    CopyText(name, kNameBuffer, entry);
    return true;
  });
}

int FindNeOrdinalByName(ListerHost& host, const char* modulePath, const char* name, uint16_t* ordinal) {
  int found = SearchNames(host, modulePath, true, [&](const char* entry, uint16_t entryOrdinal) {
    if (!velcore::EqualNoCase(entry, name)) return false;
    *ordinal = entryOrdinal;
    return true;
  });
  return found == 1 ? 1 : 0;
}

}  // namespace quenbar
