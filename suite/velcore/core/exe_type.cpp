/*
 * Works out a module's kind from its path's extension and, where that is not enough, its header.
 * KindFromPath settles .OCX, .FON and .VBX by name alone and otherwise calls exeType, refining the
 * answer for .DLL and .DRV. ClassifyExecutable supplies that answer from an open file, following
 * the DOS header to the new one.
 */
#include "exe_type.h"

#include "byte_view.h"
#include "names.h"

namespace velcore {

const char* const kResolverExtensions[kResolverExtensionCount] = {
    ".DLL", ".DRV", ".EXE", ".VBX", ".XLL", ".OCX", ".3GR", ".FON"};

int ClassifyExecutable(ByteSource& file) {
  uint8_t dos[64];
  if (file.ReadAt(0, dos, sizeof dos) < sizeof dos || GetU16(dos) != 0x5A4D) return kKindMissing;
  uint32_t newHeader = GetU32(dos + 60);
  // The offset is a signed file position: a negative one cannot be reached.
  if (newHeader & 0x80000000u) return kKindMissing;
  uint8_t sig[2];
  if (file.ReadAt(newHeader, sig, 2) < 2) return kKindMissing;
  // The low byte comes first: 'P' (0x50) and 'E' (0x45) read as 0x4550.
  uint16_t word = GetU16(sig);
  if (word > 0x584C) return kKindNeExecutable;
  switch (word) {
    case 0x584C:
      return kKindLx;
    case 0x454C:
      return kExeTypeLe;
    case 0x4550:
      return kKindPeExecutable;
    case 0x454E: {
      uint8_t ne[64];
      if (file.ReadAt(newHeader, ne, sizeof ne) < sizeof ne) return kKindMissing;
      // Byte 0x36 names the target system, and 1 is OS/2.
      return ne[0x36] == 1 ? kKindOs2 : kKindNeExecutable;
    }
    default:
      return kKindNeExecutable;
  }
}

int KindFromPath(const char* path, const std::function<int()>& exeType) {
  std::string ext = SplitPath(path).ext;
  if (ext.empty()) return kKindMissing;
  const char* c = ext.c_str();
  if (EqualNoCase(c, ".OCX")) return kKindOcx;
  if (EqualNoCase(c, ".FON")) return kKindFont;
  if (EqualNoCase(c, ".VBX")) return kKindVbx;
  if (EqualNoCase(c, ".DLL")) {
    int t = exeType();
    // An LE file counts as a 16-bit library here, but as missing under .DRV or .EXE.
    if (t == kKindNeExecutable || t == kExeTypeLe) return kKindNeLibrary;
    if (t == kKindPeExecutable) return kKindPeLibrary;
    return t;
  }
  if (EqualNoCase(c, ".DRV")) {
    int t = exeType();
    if (t == kExeTypeLe) return kKindMissing;
    if (t == kKindPeExecutable) return kKindPeDriver;
    if (t == kKindNeExecutable) return kKindNeDriver;
    return t;
  }
  // ".EXE" and every extension not listed.
  int t = exeType();
  return t == kExeTypeLe ? kKindMissing : t;
}

int ResolverExtensionIndex(const char* ext) {
  for (int i = 0; i < kResolverExtensionCount; ++i)
    if (EqualNoCase(ext, kResolverExtensions[i])) return i;
  return -1;
}

}  // namespace velcore
