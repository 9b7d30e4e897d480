/*
 * Checks how executables are classified from their headers, how a kind is chosen from extension
 * and header, the resolver's extension order, and the path and registry helpers. The two larger
 * tests loop over a table and print a label or the path on a mismatch. Executables are byte arrays
 * in memory and KindFromPath gets its header result from a lambda, so no sample files are needed.
 */
#include <gtest/gtest.h>

#include "exe_type.h"
#include "image_builder.h"
#include "names.h"

namespace {

using namespace velcore;
using namespace imagebuilder;

int Classify(const Bytes& b) {
  MemorySource source(b);
  return ClassifyExecutable(source);
}

TEST(ClassifyExecutable, HeaderTable) {
  Bytes neOs2 = WithHeaderWord("NE");
  // The NE header starts at 0x40 and its byte 0x36 holds the target system: 1 is OS/2, 2 is
  // Windows.
  neOs2[0x40 + 0x36] = 1;
  Bytes neWin = WithHeaderWord("NE");
  neWin[0x40 + 0x36] = 2;
  Bytes neShort = WithHeaderWord("NE", 30);  // NE header cut short
  Bytes noMz = WithHeaderWord("PE");
  noMz[0] = 'Z';
  Bytes pastEnd = DosHeader(0x1000);
  // As a signed 32-bit value this offset is below zero; as an unsigned one it lies far past the
  // end of the data.
  Bytes negative = DosHeader(0x80000040);
  Bytes above = WithHeaderWord("ZM");  // 0x4D5A, above "LX"
  Bytes other = WithHeaderWord("AB");
  Bytes cut = DosHeader(0x40);
  cut.pop_back();
  Bytes wordCut = DosHeader(0x40);
  // The new header would start at 0x40, right where the 64 bytes end, so this byte is the first
  // half of its two-byte word.
  wordCut.push_back('P');  // one byte of the word only
  struct Case {
    const char* what;
    Bytes bytes;
    int kind;
  } cases[] = {
      {"empty", {}, kKindMissing},
      {"63 bytes", cut, kKindMissing},
      {"no MZ", noMz, kKindMissing},
      {"new header past the end", pastEnd, kKindMissing},
      {"negative new header", negative, kKindMissing},
      {"half a header word", wordCut, kKindMissing},
      {"PE", WithHeaderWord("PE"), kKindPeExecutable},
      {"LE", WithHeaderWord("LE"), kExeTypeLe},
      {"LX", WithHeaderWord("LX"), kKindLx},
      {"NE target 1", neOs2, kKindOs2},
      {"NE target 2", neWin, kKindNeExecutable},
      {"NE header cut short", neShort, kKindMissing},
      {"word above LX", above, kKindNeExecutable},
      {"unknown word", other, kKindNeExecutable},
  };
  for (const auto& c : cases) EXPECT_EQ(Classify(c.bytes), c.kind) << c.what;
}

TEST(KindFromPath, ExtensionAndHeaderTable) {
  struct Case {
    const char* path;
    int exeType;
    int kind;
  } cases[] = {
      {"C:\\A\\PROG.EXE", kKindNeExecutable, kKindNeExecutable},
      {"C:\\A\\PROG.EXE", kKindPeExecutable, kKindPeExecutable},
      {"C:\\A\\PROG.EXE", kExeTypeLe, kKindMissing},
      {"C:\\A\\PROG.EXE", kKindMissing, kKindMissing},
      {"prog.scr", kKindPeExecutable, kKindPeExecutable},  // unlisted: as ".EXE"
      {"prog.386", kExeTypeLe, kKindMissing},
      {"lib.dll", kKindNeExecutable, kKindNeLibrary},
      {"lib.Dll", kKindPeExecutable, kKindPeLibrary},
      {"lib.dll", kExeTypeLe, kKindNeLibrary},
      {"lib.dll", kKindOs2, kKindOs2},
      {"lib.dll", kKindLx, kKindLx},
      {"lib.dll", kKindMissing, kKindMissing},
      {"drv.drv", kKindNeExecutable, kKindNeDriver},
      {"drv.DRV", kKindPeExecutable, kKindPeDriver},
      {"drv.drv", kExeTypeLe, kKindMissing},
      {"drv.drv", kKindOs2, kKindOs2},
      {"drv.drv", kKindMissing, kKindMissing},
  };
  // The lambda supplies the header result, so one path can be tried with several types: LE gives
  // kKindNeLibrary for .dll but kKindMissing for .exe and .drv.
  for (const auto& c : cases)
    EXPECT_EQ(KindFromPath(c.path, [&] { return c.exeType; }), c.kind) << c.path << " " << c.exeType;
}

TEST(KindFromPath, ExtensionsThatNeedNoHeader) {
  // ADD_FAILURE records the failure without leaving the lambda; the return value only lets
  // KindFromPath carry on.
  auto never = []() -> int {
    ADD_FAILURE() << "the header was read";
    return 0;
  };
  EXPECT_EQ(KindFromPath("x.ocx", never), kKindOcx);
  EXPECT_EQ(KindFromPath("X.FON", never), kKindFont);
  EXPECT_EQ(KindFromPath("x.vbx", never), kKindVbx);
  EXPECT_EQ(KindFromPath("C:\\DIR.X\\NOEXT", never), kKindMissing);  // dot in the folder only
  EXPECT_EQ(KindFromPath("", never), kKindMissing);
}

TEST(ResolverExtensions, SearchOrderAndLookup) {
  const char* order[] = {".DLL", ".DRV", ".EXE", ".VBX", ".XLL", ".OCX", ".3GR", ".FON"};
  // The loop indexes order by kResolverExtensionCount, so the array must gain an entry whenever
  // that count grows.
  for (int i = 0; i < kResolverExtensionCount; ++i) {
    EXPECT_STREQ(kResolverExtensions[i], order[i]);
    EXPECT_EQ(ResolverExtensionIndex(order[i]), i);
  }
  EXPECT_EQ(ResolverExtensionIndex(".exe"), 2);
  EXPECT_EQ(ResolverExtensionIndex(".com"), -1);
  EXPECT_EQ(ResolverExtensionIndex(""), -1);
}

TEST(Names, SplitPathLikeTheDosLibrary) {
  PathParts p = SplitPath("C:\\WIN\\SYSTEM\\KERNEL32.DLL");
  EXPECT_EQ(p.drive, "C:");
  EXPECT_EQ(p.dir, "\\WIN\\SYSTEM\\");
  EXPECT_EQ(p.name, "KERNEL32");
  EXPECT_EQ(p.ext, ".DLL");
  // The folder is cut at the last slash before the last dot is sought: a.b/ keeps its dot, and
  // c.d.e splits into c.d and .e.
  p = SplitPath("a.b/c.d.e");
  EXPECT_EQ(p.drive, "");
  EXPECT_EQ(p.dir, "a.b/");
  EXPECT_EQ(p.name, "c.d");
  EXPECT_EQ(p.ext, ".e");
  EXPECT_EQ(BaseName("VBRUN300"), "VBRUN300");
  EXPECT_EQ(BaseName("C:\\X.EXE"), "X");
}

TEST(Names, LoadedModuleNamesMatchWithAndWithoutExtension) {
  EXPECT_TRUE(ModuleNameMatches("kernel32.dll", "KERNEL32"));
  EXPECT_TRUE(ModuleNameMatches("kernel32.dll", "Kernel32.DLL"));
  EXPECT_TRUE(ModuleNameMatches("KRNL386", "krnl386"));
  // Only the loaded name's extension may be dropped: a mere prefix, or a wanted name with another
  // extension, is no match.
  EXPECT_FALSE(ModuleNameMatches("kernel32.dll", "KERNEL"));
  EXPECT_FALSE(ModuleNameMatches("kernel32.dll", "KERNEL32.DRV"));
  EXPECT_FALSE(ModuleNameMatches("user32.dll", "KERNEL32"));
}

TEST(Names, RegistryKeysByProduct) {
  EXPECT_EQ(RegistryKeyPath(6, "Preferences"), "Software\\Tobrin Software Ltd\\Ramsolt\\4.70\\Preferences");
  EXPECT_EQ(RegistryKeyPath(8, "MRU_List"), "Software\\Tobrin Software Ltd\\Velmora\\4.70\\MRU_List");
  // Only 6 and 8 have branches of their own; 7, 9 and 0 show the shared fallback.
  EXPECT_EQ(RegistryKeyPath(7, "Location"), "Software\\Tobrin Software Ltd\\Quenlit\\4.70\\Location");
  EXPECT_EQ(RegistryKeyPath(9, "Location"), "Software\\Tobrin Software Ltd\\Quenlit\\4.70\\Location");
  EXPECT_EQ(RegistryKeyPath(0, "x"), "Software\\Tobrin Software Ltd\\Quenlit\\4.70\\x");
}

}  // namespace
