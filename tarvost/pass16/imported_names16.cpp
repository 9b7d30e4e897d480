// Imported names by ordinal: an NE file imports functions by module and
// ordinal, so their names come from the system's own 16-bit modules
// (krnl386.exe, gdi.exe, user.exe, keyboard.drv) or from a library named
// after the imported module, whose name tables give each ordinal's name.
// One module's names are held at a time.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "byte_view.h"
#include "demangle.h"
#include "image_io.h"
#include "listing_pass16.h"
#include "ne_header.h"
#include "pass16_internal.h"
#include "text_copy.h"

namespace pass16 {

namespace {

// The start of a module file is read in one block of this size.
constexpr uint32_t kModuleReadBytes = 0x2FFFF;
constexpr uint32_t kNewHeaderField = 0x3C;
// Name tables give at most this many names in all.
constexpr uint32_t kMaxNameEntries = kOrdinalNameSlots;
// A name table's length byte allows this many characters.
constexpr size_t kMaxCountedName = 255;
// A module keeps at most this many imported functions.
constexpr uint16_t kMaxFunctionsNamed = 799;

// A module name is used as a file name in the system folder: it must name
// a file there, not a device or another folder.
bool UsableAsFileName(const char* name) {
  if (!name[0] || std::strstr(name, "..") || std::strpbrk(name, "\\/:")) return false;
  char base[8];
  size_t n = 0;
  while (name[n] && name[n] != '.' && n < sizeof base - 1) {
    base[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
    ++n;
  }
  base[n] = '\0';
  if (name[n] && name[n] != '.') return true;  // longer than any device name
  static const char* const kDevices[] = {"CON", "AUX", "PRN", "NUL"};
  for (const char* device : kDevices) {
    if (std::strcmp(base, device) == 0) return false;
  }
  const bool numbered = n == 4 && base[3] >= '1' && base[3] <= '9';
  return !(numbered && (std::strncmp(base, "COM", 3) == 0 || std::strncmp(base, "LPT", 3) == 0));
}

// Entries of a name table (a length byte, the name, the ordinal; length 0
// ends it) into the ordinal slots, while fewer than kMaxNameEntries were
// read.
void ReadNameTable(kesdrunState& app, const ByteView& view, uint64_t pos, uint32_t* entries) {
  uint8_t length;
  while (*entries < kMaxNameEntries && view.U8(pos, &length) && length != 0) {
    // The whole name: an encoded one is decoded before it is cut to the
    // slot (its cut form may not decode at all).
    char name[kMaxCountedName + 1];
    uint64_t next;
    CopyCountedString(view, pos, name, kMaxCountedName, &next);
    uint16_t ordinal;
    if (!view.U16(next, &ordinal)) return;
    ++*entries;
    pos = next + 2;
    if (ordinal >= kOrdinalNameSlots) continue;
    CopyDemangled(name, app.demangleNames != 0, app.moduleOrdinalNames[ordinal], kOrdinalNameField);
  }
}

// Opens fileName in the system folder, else in the current folder.
std::unique_ptr<HostFile> OpenModuleFile(kesdrunState& app, const char* fileName) {
  char folder[kPathMax];
  char path[kPathMax + kNameField + 16];
  std::unique_ptr<HostFile> file;
  if (app.host->GetSystemDir(folder, sizeof folder)) {
    std::snprintf(path, sizeof path, "%s%s", folder, fileName);
    file = app.host->OpenFile(path, FileMode::ReadOnly);
  }
  if (!file && app.host->GetCurrentDir(folder, sizeof folder)) {
    std::snprintf(path, sizeof path, "%s%s", folder, fileName);
    file = app.host->OpenFile(path, FileMode::ReadOnly);
  }
  return file;
}

// The names of the module file just opened; false when it is no NE module.
bool ReadModuleNames(kesdrunState& app) {
  uint32_t got = 0;
  if (!app.moduleFile->Seek(0)) return false;
  app.moduleFile->Read(app.headerBuffer, kModuleReadBytes, &got);
  if (got > kModuleReadBytes) got = kModuleReadBytes;
  const ByteView view{app.headerBuffer, got, 0};
  uint16_t mz = 0, ne = 0, signature = 0, resident = 0, nonResidentSize = 0;
  uint32_t nonResident = 0;
  if (!view.U16(0, &mz) || mz != 0x5A4D || !view.U16(kNewHeaderField, &ne) || !view.U16(ne, &signature) ||
      signature != 0x454E || !view.U16(uint64_t(ne) + kNeResidentNames, &resident)) {
    return false;
  }
  view.U32(uint64_t(ne) + kNeNonResidentNames, &nonResident);
  view.U16(uint64_t(ne) + kNeNonResidentSize, &nonResidentSize);

  std::memset(app.moduleOrdinalNames, 0, sizeof app.moduleOrdinalNames);
  uint32_t entries = 0;
  const uint64_t residentAt = uint64_t(ne) + resident;
  ReadNameTable(app, view, residentAt, &entries);
  // The non-resident table, at its 32-bit file offset; 0 or size 0: none.
  if (nonResident != 0 && nonResidentSize != 0 && nonResident != residentAt) {
    std::vector<uint8_t> table(nonResidentSize);
    uint32_t read = 0;
    if (app.moduleFile->Seek(nonResident)) app.moduleFile->Read(table.data(), nonResidentSize, &read);
    if (read > nonResidentSize) read = nonResidentSize;
    ReadNameTable(app, ByteView{table.data(), read, nonResident}, 0, &entries);
  }
  return true;
}

// The four system modules by the module names that lead to them.
struct SystemModule {
  const char* prefix;
  bool wholeName;
  const char* file;
  int32_t Pass16State::*flag;
};
const SystemModule kSystemModules[] = {
    {"KERNEL", false, "\\krnl386.exe", &Pass16State::kernelNamesLoaded},
    {"GDI", false, "\\gdi.exe", &Pass16State::gdiNamesLoaded},
    {"USER", false, "\\user.exe", &Pass16State::userNamesLoaded},
    {"KEYBOARD", true, "\\keyboard.drv", &Pass16State::keyboardNamesLoaded},
};

static_assert(sizeof kSystemModules / sizeof kSystemModules[0] ==
                  sizeof Pass16State::systemNamesUnreadable / sizeof(bool),
              "one unreadable flag a system module");

// Makes the names of the module's library available, trying the rules in
// order: false when none of them has names. A module whose names could not
// be read is not looked for again in this listing.
bool ModuleNamesReady(kesdrunState& app, const char* module, uint32_t index) {
  for (size_t r = 0; r < sizeof kSystemModules / sizeof kSystemModules[0]; ++r) {
    const SystemModule& rule = kSystemModules[r];
    const bool applies = rule.wholeName ? std::strcmp(module, rule.prefix) == 0
                                        : std::strncmp(module, rule.prefix, std::strlen(rule.prefix)) == 0;
    if (!applies) continue;
    int32_t& flag = app.*rule.flag;
    if (!flag && !app.systemNamesUnreadable[r]) {
      flag = LoadModuleOrdinalNames(app, rule.file);
      app.systemNamesUnreadable[r] = !flag;
    }
    if (flag) return true;
  }
  int32_t& flag = app.moduleNamesLoaded[index];
  if (!flag && !app.moduleNamesUnreadable[index] && UsableAsFileName(module)) {
    char file[kNameField + 8];
    std::snprintf(file, sizeof file, "\\%s%s", module, ".dll");
    flag = LoadModuleOrdinalNames(app, file);
    app.moduleNamesUnreadable[index] = !flag;
  }
  return flag != 0;
}

// An import by name gives the name the file's imported-names table holds
// at its offset.
bool ImportedNameAt(kesdrunState& app, uint16_t offset, char* name, size_t max) {
  const uint64_t table = uint64_t(app.newHeaderOffset & 0xFFFF) + GetU16(app.neHeader + kNeImportedNames);
  uint8_t raw[256];
  const uint32_t got = ReadInputFilled(app, table + offset, raw, sizeof raw);
  if (got == 0 || raw[0] == 0) return false;
  const ByteView view{raw, got, 0};
  return CopyCountedString(view, 0, name, max) && name[0];
}

// "%s.%s" with the module's and the function's names, cut to fit.
void JoinName(char* out, size_t size, const char* module, const char* function) {
  CopyText(out, size, module);
  size_t used = std::strlen(out);
  if (used + 1 < size) {
    out[used++] = '.';
    CopyText(out + used, size - used, function);
  }
}

}  // namespace

ImportModuleRecord* ImportModule(kesdrunState& app, const Relocation& r) {
  const uint32_t modules = app.importModuleCount < kMaxImportModules ? app.importModuleCount : kMaxImportModules;
  if (r.target1 == 0 || r.target1 > modules) return nullptr;
  return &app.importModules[r.target1 - 1];
}

const char* ImportedFunctionName(const ImportModuleRecord& module, uint16_t ordinal) {
  const uint32_t count = module.functionCount < kMaxImportFunctions ? module.functionCount : kMaxImportFunctions;
  for (uint32_t f = 0; f < count; ++f) {
    if (module.functions[f].hint == ordinal) return module.functions[f].name;
  }
  return nullptr;
}

void NameImportedFunctions(Pass& pass) {
  kesdrunState& app = pass.app;
  for (uint32_t k = 0; k < pass.relocationCount; ++k) {
    const Relocation r = pass.Record(k);
    if ((r.sourceType != kSourceSegment && r.sourceType != kSourceFarPointer && r.sourceType != kSourceOffset) ||
        !r.IsImport()) {
      continue;
    }
    ImportModuleRecord* module = ImportModule(app, r);
    if (!module) continue;
    const uint16_t n = r.target2;
    char moduleName[kNameField];
    CopyText(moduleName, sizeof moduleName, module->name);
    ImportFunctionRecord& fn = module->functions[module->functionCount];
    fn.hint = n;
    fn.slotAddress = 0;
    fn.slotValue = 0;
    char function[kNameField];
    if (!((r.flags & 3) == kTargetName && ImportedNameAt(app, n, function, sizeof function - 1))) {
      if (ModuleNamesReady(app, moduleName, r.target1) && n < kOrdinalNameSlots) {
        char* slot = app.moduleOrdinalNames[n];
        if (!slot[0]) std::snprintf(slot, kOrdinalNameField, "Ord{%04Xh}", n);
        CopyText(function, sizeof function, slot);
      } else {
        std::snprintf(function, sizeof function, "Ord{%04Xh}", n);
      }
    }
    JoinName(fn.name, sizeof fn.name, moduleName, function);
    bool known = false;
    for (uint32_t f = 0; f < module->functionCount && !known; ++f) {
      known = std::strcmp(module->functions[f].name, fn.name) == 0;
    }
    if (!known && module->functionCount < kMaxFunctionsNamed) ++module->functionCount;
  }
}

}  // namespace pass16

int LoadModuleOrdinalNames(kesdrunState& app, const char* fileName) {
  app.ClearModuleNameFlags();
  FreeHostBuffer(app, app.headerBuffer);
  app.headerBuffer = static_cast<uint8_t*>(app.host->Allocate(pass16::kModuleReadBytes));
  if (!app.headerBuffer) return 0;
  app.moduleFile = pass16::OpenModuleFile(app, fileName);
  const bool read = app.moduleFile && pass16::ReadModuleNames(app);
  app.moduleFile.reset();
  FreeHostBuffer(app, app.headerBuffer);
  return read ? 1 : 0;
}
