// The PE lister: exports and imports of a flat file image, every import
// looked up in the export table of the module that supplies it.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "byte_view.h"
#include "function_lists.h"
#include "lister_output.h"
#include "names.h"
#include "supplier_table.h"
#include "text_copy.h"

namespace quenbar {

namespace {

// NT headers, from their "PE\0\0".
constexpr uint32_t kPeHeaderSize = 248;
constexpr uint32_t kSectionCount = 6;
constexpr uint32_t kOptionalHeaderSize = 0x14;
constexpr uint32_t kOptionalMagic = 0x18;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint32_t kDataDirectories = 0x78;  // PE32: export entry, then import entry
constexpr uint32_t kSectionTable = 24;       // + SizeOfOptionalHeader

// A section header.
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kSectionAddress = 12;
constexpr uint32_t kSectionRawSize = 16;
constexpr uint32_t kSectionRawPointer = 20;

// The export directory.
constexpr uint32_t kExportDirectorySize = 40;
constexpr uint32_t kExportBase = 16;
constexpr uint32_t kExportNameCount = 24;
constexpr uint32_t kExportNames = 32;
constexpr uint32_t kExportNameOrdinals = 36;

// An import descriptor.
constexpr uint32_t kDescriptorSize = 20;
constexpr uint32_t kDescriptorLookup = 0;
constexpr uint32_t kDescriptorStamp = 4;
constexpr uint32_t kDescriptorName = 12;

constexpr uint32_t kImportByOrdinal = 0x80000000u;

enum Directory { kExportDirectory = 0, kImportDirectory = 1 };

ByteView ViewOf(const FileImage& image) { return ByteView{image.Data(), image.Size()}; }

// The checks of "MZ", the PE signature and a 32-bit optional header: the
// offset of the NT headers, or false.
bool FindPeHeaders(const ByteView& file, uint32_t* pe) {
  uint16_t mz = 0, magic = 0;
  uint32_t at = 0;
  if (!file.U16(0, &mz) || mz != 0x5A4D || !file.U32(0x3C, &at)) return false;
  const uint8_t* header = file.At(at, kPeHeaderSize);
  if (!header || std::memcmp(header, "PE\0\0", 4) != 0) return false;
  magic = GetU16(header + kOptionalMagic);
  if (magic != kPe32Magic) return false;  // PE32+ and others are read as something else
  *pe = at;
  return true;
}

// A directory's address and the section whose file data holds it; every
// address reached from the directory is converted through that section.
class DirectoryView {
 public:
  DirectoryView(const ByteView& file, uint32_t pe, Directory which) : file_(file) {
    const uint8_t* header = file.data + pe;
    rva_ = GetU32(header + kDataDirectories + 8 * which);
    const uint16_t sections = GetU16(header + kSectionCount);
    const uint64_t table = pe + uint64_t{kSectionTable} + GetU16(header + kOptionalHeaderSize);
    for (uint32_t i = 0; i < sections; ++i) {
      const uint8_t* s = file.At(table + uint64_t{kSectionHeaderSize} * i, kSectionHeaderSize);
      if (!s) break;  // the table runs out of the file
      uint32_t address = GetU32(s + kSectionAddress);
      if (address <= rva_ && rva_ < uint64_t{address} + GetU32(s + kSectionRawSize)) {
        delta_ = static_cast<int64_t>(GetU32(s + kSectionRawPointer)) - address;
        found_ = true;
        break;
      }
    }
  }

  bool Found() const { return found_; }
  uint32_t Rva() const { return rva_; }
  uint64_t FileSize() const { return file_.size; }

  // The count bytes at an address, or null outside the file.
  const uint8_t* At(uint64_t rva, uint64_t count) const {
    int64_t offset = static_cast<int64_t>(rva) + delta_;
    return offset < 0 ? nullptr : file_.At(static_cast<uint64_t>(offset), count);
  }
  // A zero-terminated name at an address as the name buffers hold it (at
  // most kNameBuffer - 1 characters, none past the end of the file); false
  // outside the file.
  bool Name(uint32_t rva, std::string_view* out) const {
    int64_t offset = static_cast<int64_t>(rva) + delta_;
    if (offset < 0 || static_cast<uint64_t>(offset) >= file_.size) return false;
    const char* text = reinterpret_cast<const char*>(file_.data + offset);
    const size_t room = std::min(file_.size - static_cast<size_t>(offset), kNameBuffer - 1);
    *out = std::string_view(text, static_cast<size_t>(std::find(text, text + room, '\0') - text));
    return true;
  }

 private:
  const ByteView& file_;
  uint32_t rva_ = 0;
  int64_t delta_ = 0;
  bool found_ = false;
};

// The export table's name arrays.
struct ExportNames {
  uint32_t base, count, names, ordinals;
};

bool ReadExportDirectory(const DirectoryView& exports, ExportNames* out) {
  const uint8_t* d = exports.At(exports.Rva(), kExportDirectorySize);
  if (!d) return false;
  *out = {GetU32(d + kExportBase), GetU32(d + kExportNameCount), GetU32(d + kExportNames),
          GetU32(d + kExportNameOrdinals)};
  return true;
}

// Name i and its name-ordinal entry; false once either lies outside the
// file, which ends every walk of the table.
bool ReadExportName(const DirectoryView& exports, const ExportNames& table, uint32_t i, std::string_view* name,
                    uint16_t* nameOrdinal) {
  const uint8_t* nameRva = exports.At(uint64_t{table.names} + 4ull * i, 4);
  const uint8_t* ordinal = exports.At(uint64_t{table.ordinals} + 2ull * i, 2);
  if (!nameRva || !ordinal) return false;
  *nameOrdinal = GetU16(ordinal);
  return exports.Name(GetU32(nameRva), name);
}

// A module mapped and checked as the lister's own file is.
struct MappedModule {
  std::unique_ptr<FileImage> image;
  uint32_t pe = 0;
};

// 0, or the message that says why the file cannot be read.
int MapPeFile(ListerHost& host, const char* path, MappedModule* out) {
  int message = 0;
  out->image = host.MapFile(path, &message);
  if (!out->image) return message;
  if (!FindPeHeaders(ViewOf(*out->image), &out->pe)) return kMsgBadImagePointer;
  return 0;
}

// A module that imports come from and what its export table answers them.
class Supplier {
 public:
  // The questions; an imported name must stay where it is until Read.
  void AskName(std::string_view name) { names_.emplace(name, std::nullopt); }
  void AskOrdinal(uint16_t ordinal) { ordinals_.emplace(ordinal, std::nullopt); }

  // Maps the module (its path) and answers every question in one walk of
  // its names: by name the first equal name, by ordinal the first name
  // that carries it.
  void Read(ListerHost& host, const char* path) {
    MappedModule module;
    message_ = MapPeFile(host, path, &module);
    if (message_ != 0) return;
    const ByteView file = ViewOf(*module.image);
    DirectoryView exports(file, module.pe, kExportDirectory);
    ExportNames table;
    if (!exports.Found() || !ReadExportDirectory(exports, &table)) return;
    hasExports_ = true;
    size_t open = names_.size() + ordinals_.size();
    std::string_view name;
    uint16_t nameOrdinal;
    for (uint32_t i = 0; i < table.count && open > 0 && ReadExportName(exports, table, i, &name, &nameOrdinal);
         ++i) {
      auto byName = names_.find(name);
      if (byName != names_.end() && !byName->second) {
        byName->second = static_cast<uint16_t>(nameOrdinal + table.base);
        --open;
      }
      // In 32 bits: a base above 65535 matches no 16-bit ordinal.
      const uint32_t ordinal = table.base + nameOrdinal;
      auto byOrdinal = ordinal > 0xFFFF ? ordinals_.end() : ordinals_.find(static_cast<uint16_t>(ordinal));
      if (byOrdinal != ordinals_.end() && !byOrdinal->second) {
        byOrdinal->second = std::string(name);
        --open;
      }
    }
  }

  // LookupPeExport's result for a question asked before Read; the message
  // of a module that could not be read is shown again for each import. By
  // name *ordinal becomes the exported ordinal when found; by ordinal
  // functionName (kNameBuffer characters) receives the name.
  int Answer(ListerHost& host, bool byName, std::string_view name, uint16_t* ordinal, char* functionName) const {
    if (message_ != 0) {
      host.Show(message_, true);
      return kLookupNoModule;
    }
    if (!hasExports_) return kLookupNoExports;
    if (byName) {
      const std::optional<uint16_t>& exported = names_.at(name);
      if (!exported) return kLookupNoExports;
      *ordinal = *exported;
      return kLookupNameFound;
    }
    const std::optional<std::string>& named = ordinals_.at(*ordinal);
    if (!named) return kLookupNoOrdinal;
    CopyText(functionName, kNameBuffer, named->c_str());
    return kLookupOrdinalFound;
  }

 private:
  int message_ = 0;
  bool hasExports_ = false;
  std::unordered_map<std::string_view, std::optional<uint16_t>> names_;
  std::unordered_map<uint16_t, std::optional<std::string>> ordinals_;
};

// Every imported function in file order: visit(module, byName, number,
// name) with the ordinal (by ordinal) or the hint and the name (by name).
// The walk ends at the end of the descriptors, at the first descriptor,
// lookup-table entry or name outside the file, or once it has read as many
// lookup-table entries as the whole file can hold: descriptors that share
// their tables cannot make it read more.
template <typename Visit>
void WalkImports(const DirectoryView& imports, Visit&& visit) {
  uint64_t budget = imports.FileSize() / 4;
  for (uint64_t at = imports.Rva();; at += kDescriptorSize) {
    const uint8_t* d = imports.At(at, kDescriptorSize);
    if (!d) return;
    uint32_t lookup = GetU32(d + kDescriptorLookup);
    uint32_t nameRva = GetU32(d + kDescriptorName);
    if (lookup == 0 || (nameRva == 0 && GetU32(d + kDescriptorStamp) == 0)) return;
    std::string_view stored;
    if (!imports.Name(nameRva, &stored)) return;
    const std::string module = velcore::BaseName(std::string(stored).c_str());
    for (uint64_t slot = lookup;; slot += 4) {
      if (budget == 0) return;
      --budget;
      const uint8_t* thunk = imports.At(slot, 4);
      if (!thunk || GetU32(thunk) == 0) break;
      uint32_t value = GetU32(thunk);
      if (value & kImportByOrdinal) {
        visit(module, false, static_cast<uint16_t>(value), std::string_view());
      } else {
        const uint8_t* hint = imports.At(value, 2);
        std::string_view name;
        if (!hint || !imports.Name(value + 2, &name)) break;
        visit(module, true, GetU16(hint), name);
      }
    }
  }
}

// One imported function's report line or row, by the lookup's result.
void WriteImport(FunctionSink& out, const std::string& module, bool byName, uint16_t number, const char* name,
                 int code, uint16_t exported, const char* exportedName) {
  const char* m = module.c_str();
  std::string line, what;
  uint16_t shown = number;
  uint32_t resolved = 0;
  if (byName) {
    if (code == kLookupNameFound) {
      line = Text("%8u %8u  %s.%s (2)\n", exported, number, m, name);
      what = name;
      shown = exported;
      resolved = exported;
    } else if (code == kLookupNoExports) {
      line = Text("%8u %8u  %s.<< %s not found >> (2)\n", number, number, m, name);
      what = Text("<< %s not found >>", name);
    } else {
      line = Text("%8u %8u  << Error opening module %s >>.%s (2)\n", number, number, m, m);
      what = Text("<< Error opening module %s >>", m);
    }
  } else if (code == kLookupOrdinalFound) {
    line = Text("%8u %8u  %s.%s (1)\n", number, number, m, exportedName);
    what = exportedName;
    resolved = number;
  } else if (code == kLookupNoOrdinal) {
    line = Text("%8u %8u   %s.<< Ordinal not found >> (1)\n", number, number, m);
    what = "<< Ordinal not found >>";
  } else if (code == kLookupNoExports) {
    line = Text("%8u %8u   %s.<< Function name not found >> (1)\n", number, number, m);
    what = "<< Function name not found >>";
  } else {
    line = Text("%8u %8u   << Error opening module %s >>.%s (1)\n", number, number, m, m);
    what = Text("<< Error opening module %s >>", m);
  }
  if (out.IsReport())
    out.Line(line.c_str());
  else
    AddRow(out, Text("%u.%u.", shown, number), what, "\t" + module,
           resolved | (byName ? FunctionItemData::kByName : FunctionItemData::kByOrdinal));
}

}  // namespace

int ListPeTable(ListerHost& host, FunctionSink& out, const char* path, bool quiet, int mode) {
  MappedModule file;
  if (int message = MapPeFile(host, path, &file)) {
    host.Show(message, true);
    return -1;
  }
  if (mode == kListExports) return ListPeExports(out, quiet, *file.image, file.pe);
  return ListPeImports(host, out, quiet, *file.image, file.pe);
}

int ListPeExports(FunctionSink& out, bool quiet, const FileImage& image, uint32_t pe) {
  (void)quiet;
  const ByteView file = ViewOf(image);
  DirectoryView exports(file, pe, kExportDirectory);
  ExportNames table;
  if (!exports.Found() || !ReadExportDirectory(exports, &table)) return 0;
  int written = 0;
  std::string_view name;
  uint16_t nameOrdinal;
  for (uint32_t i = 0; i < table.count && ReadExportName(exports, table, i, &name, &nameOrdinal); ++i) {
    uint16_t ordinal = static_cast<uint16_t>(table.base + nameOrdinal);
    const std::string text(name);
    if (out.IsReport())
      out.Line(Text("%8u   %s\n", ordinal, text.c_str()).c_str());
    else
      AddRow(out, Text("%u.", ordinal), text, "", ordinal | FunctionItemData::kByName);
    ++written;
  }
  return written;
}

// Each import is looked up as LookupPeExport would, but in two walks of the
// table: the first gathers what every supplying module is asked, then each
// module is read once, and the second walk writes the answers.
int ListPeImports(ListerHost& host, FunctionSink& out, bool quiet, const FileImage& image, uint32_t pe) {
  (void)quiet;
  const ByteView file = ViewOf(image);
  DirectoryView imports(file, pe, kImportDirectory);
  if (!imports.Found()) return 0;
  SupplierTable<Supplier> suppliers(host, false);
  WalkImports(imports, [&](const std::string& module, bool byName, uint16_t number, std::string_view name) {
    if (Supplier* supplier = suppliers.Of(module)) {
      if (byName)
        supplier->AskName(name);
      else
        supplier->AskOrdinal(number);
    }
  });
  suppliers.ReadEach([&](const char* path, Supplier& supplier) { supplier.Read(host, path); });
  int walked = 0;
  WalkImports(imports, [&](const std::string& module, bool byName, uint16_t number, std::string_view name) {
    Supplier* supplier = suppliers.Of(module);
    uint16_t exported = number;
    char exportedName[kNameBuffer] = {};
    int code = supplier ? supplier->Answer(host, byName, name, &exported, exportedName) : kLookupNoModule;
    WriteImport(out, module, byName, number, std::string(name).c_str(), code, exported, exportedName);
    ++walked;
  });
  return walked;
}

int LookupPeExport(ListerHost& host, char* moduleName, uint16_t* ordinal, char* functionName, int unused,
                   bool byName) {
  (void)unused;
  if (host.ResolveModule(moduleName) < 0) return kLookupNoModule;
  Supplier supplier;
  const std::string wanted = byName ? functionName : "";
  if (byName)
    supplier.AskName(wanted);
  else
    supplier.AskOrdinal(*ordinal);
  supplier.Read(host, moduleName);
  return supplier.Answer(host, byName, wanted, ordinal, functionName);
}

}  // namespace quenbar
