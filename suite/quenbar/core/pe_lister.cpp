// The PE lister: exports and imports of a flat file image, every import
// looked up in the export table of the module that supplies it.
#include <cstring>

#include "byte_view.h"
#include "function_lists.h"
#include "lister_output.h"
#include "names.h"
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

  // The count bytes at an address, or null outside the file.
  const uint8_t* At(uint64_t rva, uint64_t count) const {
    int64_t offset = static_cast<int64_t>(rva) + delta_;
    return offset < 0 ? nullptr : file_.At(static_cast<uint64_t>(offset), count);
  }
  // A zero-terminated name at an address (at most kNameBuffer - 1
  // characters); false outside the file.
  bool Name(uint32_t rva, char* out) const {
    int64_t offset = static_cast<int64_t>(rva) + delta_;
    if (offset < 0) {
      out[0] = '\0';
      return false;
    }
    return CopyViewString(file_, static_cast<uint64_t>(offset), out, kNameBuffer - 1);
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
bool ReadExportName(const DirectoryView& exports, const ExportNames& table, uint32_t i, char* name,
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

bool MapPeFile(ListerHost& host, const char* path, MappedModule* out) {
  int message = 0;
  out->image = host.MapFile(path, &message);
  if (!out->image) {
    host.Show(message, true);
    return false;
  }
  if (!FindPeHeaders(ViewOf(*out->image), &out->pe)) {
    host.Show(kMsgBadImagePointer, true);
    return false;
  }
  return true;
}

// One imported function, looked up and written.
class ImportWriter {
 public:
  ImportWriter(ListerHost& host, FunctionSink& out, const std::string& module)
      : host_(host), out_(out), module_(module) {}

  void ByOrdinal(uint16_t ordinal) {
    char path[kNameBuffer], name[kNameBuffer] = {};
    CopyText(path, sizeof path, module_.c_str());
    uint16_t found = ordinal;
    int code = LookupPeExport(host_, path, &found, name, 0, false);
    const char* m = module_.c_str();
    const std::string prefix = Text("%u.%u.", ordinal, ordinal);
    std::string what;
    switch (code) {
      case kLookupOrdinalFound:
        Line(Text("%8u %8u  %s.%s (1)\n", ordinal, ordinal, m, name));
        what = name;
        break;
      case kLookupNoOrdinal:
        Line(Text("%8u %8u   %s.<< Ordinal not found >> (1)\n", ordinal, ordinal, m));
        what = "<< Ordinal not found >>";
        break;
      case kLookupNoExports:
        Line(Text("%8u %8u   %s.<< Function name not found >> (1)\n", ordinal, ordinal, m));
        what = "<< Function name not found >>";
        break;
      default:
        Line(Text("%8u %8u   << Error opening module %s >>.%s (1)\n", ordinal, ordinal, m, m));
        what = Text("<< Error opening module %s >>", m);
        break;
    }
    uint32_t resolved = code == kLookupOrdinalFound ? ordinal : 0;
    AddRow(out_, prefix, what, "\t" + module_, resolved | FunctionItemData::kByOrdinal);
  }

  void ByName(uint16_t hint, const char* name) {
    char path[kNameBuffer], wanted[kNameBuffer];
    CopyText(path, sizeof path, module_.c_str());
    CopyText(wanted, sizeof wanted, name);
    uint16_t ordinal = hint;
    int code = LookupPeExport(host_, path, &ordinal, wanted, 0, true);
    const char* m = module_.c_str();
    uint16_t shown = hint;  // the exported ordinal once found
    uint32_t resolved = 0;
    std::string what;
    switch (code) {
      case kLookupNameFound:
        Line(Text("%8u %8u  %s.%s (2)\n", ordinal, hint, m, name));
        what = name;
        shown = ordinal;
        resolved = ordinal;
        break;
      case kLookupNoExports:
        Line(Text("%8u %8u  %s.<< %s not found >> (2)\n", hint, hint, m, name));
        what = Text("<< %s not found >>", name);
        break;
      default:
        Line(Text("%8u %8u  << Error opening module %s >>.%s (2)\n", hint, hint, m, m));
        what = Text("<< Error opening module %s >>", m);
        break;
    }
    AddRow(out_, Text("%u.%u.", shown, hint), what, "\t" + module_,
           resolved | FunctionItemData::kByName);
  }

 private:
  void Line(const std::string& text) {
    if (out_.IsReport()) out_.Line(text.c_str());
  }

  ListerHost& host_;
  FunctionSink& out_;
  const std::string& module_;
};

}  // namespace

int ListPeTable(ListerHost& host, FunctionSink& out, const char* path, bool quiet, int mode) {
  MappedModule file;
  if (!MapPeFile(host, path, &file)) return -1;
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
  char name[kNameBuffer];
  uint16_t nameOrdinal;
  for (uint32_t i = 0; i < table.count && ReadExportName(exports, table, i, name, &nameOrdinal); ++i) {
    uint16_t ordinal = static_cast<uint16_t>(table.base + nameOrdinal);
    if (out.IsReport())
      out.Line(Text("%8u   %s\n", ordinal, name).c_str());
    else
      AddRow(out, Text("%u.", ordinal), name, "", ordinal | FunctionItemData::kByName);
    ++written;
  }
  return written;
}

int ListPeImports(ListerHost& host, FunctionSink& out, bool quiet, const FileImage& image, uint32_t pe) {
  (void)quiet;
  const ByteView file = ViewOf(image);
  DirectoryView imports(file, pe, kImportDirectory);
  if (!imports.Found()) return 0;
  int walked = 0;
  for (uint64_t at = imports.Rva();; at += kDescriptorSize) {
    const uint8_t* d = imports.At(at, kDescriptorSize);
    if (!d) break;
    uint32_t lookup = GetU32(d + kDescriptorLookup);
    uint32_t nameRva = GetU32(d + kDescriptorName);
    if (lookup == 0 || (nameRva == 0 && GetU32(d + kDescriptorStamp) == 0)) break;
    char stored[kNameBuffer];
    if (!imports.Name(nameRva, stored)) break;
    const std::string module = velcore::BaseName(stored);
    ImportWriter writer(host, out, module);
    for (uint64_t slot = lookup;; slot += 4) {
      const uint8_t* thunk = imports.At(slot, 4);
      if (!thunk || GetU32(thunk) == 0) break;
      uint32_t value = GetU32(thunk);
      if (value & kImportByOrdinal) {
        writer.ByOrdinal(static_cast<uint16_t>(value));
      } else {
        const uint8_t* hint = imports.At(value, 2);
        char name[kNameBuffer];
        if (!hint || !imports.Name(value + 2, name)) break;
        writer.ByName(GetU16(hint), name);
      }
      ++walked;
    }
  }
  return walked;
}

int LookupPeExport(ListerHost& host, char* moduleName, uint16_t* ordinal, char* functionName, int unused,
                   bool byName) {
  (void)unused;
  if (host.ResolveModule(moduleName) < 0) return kLookupNoModule;
  MappedModule module;
  if (!MapPeFile(host, moduleName, &module)) return kLookupNoModule;
  const ByteView file = ViewOf(*module.image);
  DirectoryView exports(file, module.pe, kExportDirectory);
  ExportNames table;
  if (!exports.Found() || !ReadExportDirectory(exports, &table)) return kLookupNoExports;
  char name[kNameBuffer];
  uint16_t nameOrdinal;
  for (uint32_t i = 0; i < table.count && ReadExportName(exports, table, i, name, &nameOrdinal); ++i) {
    if (byName) {
      if (std::strcmp(name, functionName) != 0) continue;
      *ordinal = static_cast<uint16_t>(nameOrdinal + table.base);
      return kLookupNameFound;
    }
    // In 32 bits: a base above 65535 matches no 16-bit ordinal.
    if (uint32_t{*ordinal} - table.base == nameOrdinal) {
      CopyText(functionName, kNameBuffer, name);
      return kLookupOrdinalFound;
    }
  }
  return byName ? kLookupNoExports : kLookupNoOrdinal;
}

}  // namespace quenbar
