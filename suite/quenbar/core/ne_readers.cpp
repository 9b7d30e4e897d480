// The NE readers: exports from the name tables, imports from the relocation
// records of the code segments, each import checked against the name
// tables of the module that supplies it.
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "byte_view.h"
#include "function_lists.h"
#include "lister_output.h"
#include "names.h"
#include "ne_header.h"
#include "supplier_table.h"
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

// Where a name table stands: ready to be read from the stream's position,
// absent (a module whose names are all resident has no non-resident table:
// offset or size 0, as good as an empty one), or not readable.
enum class NameTable { kReady, kAbsent, kUnreadable };

NameTable SeekNonResidentNames(NeFile& ne) {
  uint32_t offset = ne.U32(kNeNonResidentNames);
  if (offset == 0 || ne.U16(kNeNonResidentSize) == 0) return NameTable::kAbsent;
  return ne.stream->Seek(offset) ? NameTable::kReady : NameTable::kUnreadable;
}

// The resident table holds at least the module's name: one of size 0 is no
// table.
NameTable SeekResidentNames(NeFile& ne) {
  return ne.stream->Seek(uint64_t{ne.header} + ne.U16(kNeResidentNames)) &&
                 ne.U16(kNeModuleRefTable) != ne.U16(kNeResidentNames)
             ? NameTable::kReady
             : NameTable::kUnreadable;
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

// The questions asked of one exporting module's name tables and their
// answers, all found in one walk of the tables: by ordinal the first entry
// with that ordinal, by name the first entry with that name in any case;
// the non-resident table first, then the resident table.
class NeSupplier {
 public:
  void AskOrdinal(uint16_t ordinal) { ordinals_.emplace(ordinal, std::nullopt); }
  void AskName(const char* name) { names_.emplace(velcore::UpperCase(name), std::nullopt); }

  // Reads the module: -1 when it is not for Windows, else 0 (also when it
  // cannot be read or a table is missing: messages unless quiet). The
  // resident table is read only while a question is still open.
  int Read(ListerHost& host, const char* path, bool quiet) {
    NeFile ne;
    if (!OpenNeFile(host, path, quiet, &ne)) return 0;
    if (ne.fields[kNeTargetOs] != kTargetWindows) return -1;
    size_t open = ordinals_.size() + names_.size();
    for (auto seek : {SeekNonResidentNames, SeekResidentNames}) {
      if (open == 0) break;
      const NameTable table = seek(ne);
      if (table == NameTable::kAbsent) continue;
      if (table == NameTable::kUnreadable) {
        if (!quiet) host.Show(kMsgNoLinks, false);
        break;
      }
      WalkNames(*ne.stream, [&](const char* name, uint16_t ordinal) {
        auto byOrdinal = ordinals_.find(ordinal);
        if (byOrdinal != ordinals_.end() && !byOrdinal->second) {
          byOrdinal->second = std::string(name);
          --open;
        }
        auto byName = names_.find(velcore::UpperCase(name));
        if (byName != names_.end() && !byName->second) {
          byName->second = ordinal;
          --open;
        }
        return open == 0;
      });
    }
    return 0;
  }

  // The answers, for questions asked before Read: nullopt when not found.
  const std::optional<std::string>& NameOf(uint16_t ordinal) const { return ordinals_.at(ordinal); }
  const std::optional<uint16_t>& OrdinalOf(const char* name) const { return names_.at(velcore::UpperCase(name)); }

 private:
  std::unordered_map<uint16_t, std::optional<std::string>> ordinals_;
  std::unordered_map<std::string, std::optional<uint16_t>> names_;
};

// The imports of one segment's relocation records: visit(record, module,
// function) for each record of type 1 or 2 whose module can be read. The
// records end at their count, at the end of the file, or when the walk has
// read as many records as the whole file can hold (*budget): segments whose
// records overlap cannot make it read more.
template <typename Visit>
void WalkSegmentImports(NeStream& stream, const NeImportTables& tables, uint64_t relocations, uint64_t* budget,
                        Visit& visit) {
  uint16_t count;
  if (!stream.Seek(relocations) || !stream.U16(&count)) return;
  uint8_t record[kRelocationSize];
  char module[kNameBuffer], function[kNameBuffer];
  for (uint32_t i = 0; i < count && *budget > 0 && stream.Read(record, sizeof record); ++i) {
    --*budget;
    const uint8_t type = record[kRelocationType];
    if (type != kImportedOrdinal && type != kImportedName) continue;
    const uint16_t target = GetU16(record + kRelocationTarget);
    if (ReadNeImportNames(stream, tables, GetU16(record + kRelocationModule), module, function,
                          type == kImportedName ? target : 0) == 0)
      visit(type, target, module, function);
  }
}

// Every imported function of the code segments' relocation records, in
// file order, as WalkSegmentImports visits them.
template <typename Visit>
void WalkImports(NeFile& ne, const NeImportTables& tables, Visit&& visit) {
  NeStream& stream = *ne.stream;
  const uint16_t segments = ne.U16(kNeSegmentCount);
  const uint16_t shift = ne.U16(kNeAlignShift);
  uint8_t entry[kNeSegmentEntrySize];
  uint64_t budget = ne.source->Size() / kRelocationSize;
  if (!stream.Seek(uint64_t{ne.header} + ne.U16(kNeSegmentTable))) return;
  for (uint32_t i = 0; i < segments && stream.Read(entry, sizeof entry); ++i) {
    const uint16_t flags = GetU16(entry + kSegmentFlags), sector = GetU16(entry + kSegmentSector);
    if ((flags & kNeSegmentData) || !(flags & kNeSegmentRelocations) || sector == 0) continue;
    // A shift too large gives a start past the end of the file: skipped.
    const uint64_t start = NeSectorOffset(sector, shift);
    if (start > ne.source->Size()) continue;
    const uint64_t next = stream.Tell();
    const uint64_t relocations = start + NeLengthBytes(GetU16(entry + kSegmentLength));
    WalkSegmentImports(stream, tables, relocations, &budget, visit);
    stream.Seek(next);
  }
}

// One imported function's report line or row.
void WriteImport(FunctionSink& out, uint8_t type, uint16_t target, const char* module, const char* function,
                 const NeSupplier& supplier, int* lines) {
  std::string line, prefix, name;
  uint32_t data;
  if (type == kImportedOrdinal) {
    const std::optional<std::string>& found = supplier.NameOf(target);
    if (found && !found->empty()) {
      line = Text("%8u   %s.%s (1)\n", target, module, found->c_str());
      name = *found;
      data = target;
    } else {
      line = Text("%8u   %s.<< Not Found >>\n", target, module);
      name = "<< Not Found >>";
      data = 0;
    }
    prefix = Text("%u.-.", target);
    data |= FunctionItemData::kByOrdinal;
  } else {
    name = function;
    if (const std::optional<uint16_t>& ordinal = supplier.OrdinalOf(function)) {
      line = Text("%8u   %s.%s (2)\n", *ordinal, module, function);
      prefix = Text("%u.-.", *ordinal);
      data = *ordinal;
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
    NameTable (*seek)(NeFile&);
    uint32_t kind;
  } tables[] = {{SeekNonResidentNames, FunctionItemData::kByName},
                {SeekResidentNames, FunctionItemData::kByOrdinal}};
  for (const Table& table : tables) {
    const NameTable found = table.seek(ne);
    if (found == NameTable::kAbsent) continue;
    if (found == NameTable::kUnreadable) {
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

// Each import is looked up as FindNeNameByOrdinal and FindNeOrdinalByName
// would (quietly), in two walks of the relocation records: the first
// gathers what every supplying module is asked, then each module is read
// once, and the second walk writes the answers.
int ListNeImports(ListerHost& host, FunctionSink& out, const char* path, bool quiet) {
  NeFile ne;
  if (!OpenNeFile(host, path, quiet, &ne)) return -1;
  if (ne.U16(kNeModuleRefTable) == 0) {
    if (!quiet) host.Show(kMsgNoLinks, false);
    return -1;
  }
  const NeImportTables tables = ImportTables(ne);
  // A module that the search does not find is tried under its bare name.
  SupplierTable<NeSupplier> suppliers(host, true);
  WalkImports(ne, tables, [&](uint8_t type, uint16_t target, const char* module, const char* function) {
    NeSupplier* supplier = suppliers.Of(module);
    if (type == kImportedOrdinal)
      supplier->AskOrdinal(target);
    else
      supplier->AskName(function);
  });
  suppliers.ReadEach([&](const char* file, NeSupplier& supplier) { supplier.Read(host, file, true); });
  int lines = 0;
  WalkImports(ne, tables, [&](uint8_t type, uint16_t target, const char* module, const char* function) {
    WriteImport(out, type, target, module, function, *suppliers.Of(module), &lines);
  });
  return out.IsReport() ? lines : 1;
}

int FindNeNameByOrdinal(ListerHost& host, const char* modulePath, uint16_t ordinal, char* name, bool quiet) {
  NeSupplier supplier;
  supplier.AskOrdinal(ordinal);
  if (supplier.Read(host, modulePath, quiet) < 0) return -1;
  const std::optional<std::string>& found = supplier.NameOf(ordinal);
  if (!found) return 0;
  CopyText(name, kNameBuffer, found->c_str());
  return 1;
}

int FindNeOrdinalByName(ListerHost& host, const char* modulePath, const char* name, uint16_t* ordinal) {
  NeSupplier supplier;
  supplier.AskName(name);
  supplier.Read(host, modulePath, true);
  const std::optional<uint16_t>& found = supplier.OrdinalOf(name);
  if (!found) return 0;
  *ordinal = *found;
  return 1;
}

}  // namespace quenbar
