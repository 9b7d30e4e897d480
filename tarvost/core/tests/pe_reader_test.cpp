// The PE reader: sections, code and data objects, imports and exports, and
// files whose headers do not add up.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "byte_view.h"
#include "loader_fixture.h"

namespace {

using PeReader = LoaderTest;

constexpr size_t kSectionTable = 0x80 + 248;

void SetSectionField(Bytes& file, int section, size_t field, uint32_t value) {
  Put32(file, kSectionTable + 40 * section + field, value);
}

TEST_F(PeReader, TheSectionCountIsBoundByTheSectionsRead) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x4000, 0x90));
  pe.AddData(".data", Bytes(0x10, 1));
  pe.forceSectionCountSet = true;
  pe.forceSectionCount = 400;
  ASSERT_EQ(Open("many.exe", pe.Build()), 1);
  // The 8,192-byte block read holds 204 section headers; the rest of the
  // state behind the 300-entry table stays untouched.
  EXPECT_EQ(app->segmentCount, 204u);
  EXPECT_STREQ(app->firstCodeObjectName, ".text");

  // A file cut short inside its section table has only what it holds.
  PeBuilder small;
  small.AddCode(".text", Bytes(0x10, 0x90));
  small.forceSectionCountSet = true;
  small.forceSectionCount = 90;
  Bytes cut = small.Build();
  cut.resize(kSectionTable + 40 * 3 + 20);
  Open("cut.exe", cut);
  EXPECT_EQ(app->segmentCount, 3u);
}

TEST_F(PeReader, AFileWithoutSectionsOpensWithNoCode) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  pe.forceSectionCountSet = true;
  pe.forceSectionCount = 0;
  ASSERT_EQ(Open("none.exe", pe.Build()), 1);
  EXPECT_EQ(app->segmentCount, 0u);
  EXPECT_EQ(app->codeLength, 0u);
  EXPECT_EQ(app->dataSize, 0u);
  EXPECT_NE(Listing().find("Number of Objects = 0000 (dec), Imagebase = 00400000h"), std::string::npos);
}

TEST_F(PeReader, WithoutAnExecutableSectionTheFirstIsTheCode) {
  PeBuilder pe;
  pe.AddData(".data", Bytes(0x10, 1));
  pe.AddData(".data2", Bytes(0x10, 1));
  ASSERT_EQ(Open("data.exe", pe.Build()), 1);
  EXPECT_STREQ(app->firstCodeObjectName, ".data");
  EXPECT_EQ(app->codeRva, 0x1000u);
  EXPECT_EQ(app->hasSecondCodeObject, 0u);
}

TEST_F(PeReader, TheSecondCodeObjectIsNeverTakenFromThePreviousFile) {
  PeBuilder two;
  two.AddCode(".text", Bytes(0x10, 0x90));
  two.AddData(".data", Bytes(0x10, 1));
  two.AddCode("CODE2", Bytes(0x10, 0x90));
  two.AddCode("CODE3", Bytes(0x10, 0x90));
  ASSERT_EQ(Open("two.exe", two.Build()), 1);
  ASSERT_EQ(app->hasSecondCodeObject, 0u);
  // Code last: section 3 (executable in the previous file) is not this
  // file's.
  PeBuilder last;
  last.AddData(".data", Bytes(0x10, 1));
  last.AddData(".rdata", Bytes(0x10, 1));
  last.AddCode("CODE2", Bytes(0x10, 0x90));
  ASSERT_EQ(OpenAgain("last.exe", last.Build()), 1);
  EXPECT_STREQ(app->firstCodeObjectName, "CODE2");
  EXPECT_EQ(app->hasSecondCodeObject, 0u);
  EXPECT_EQ(app->codeExtraLength, 0u);
  EXPECT_STREQ(app->secondCodeObjectName, "");
}

TEST_F(PeReader, HugeRawSizesNeitherWrapNorOutgrowTheFile) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x200, 0x90));
  pe.AddCode("CODE2", Bytes(0x200, 0x90));
  Bytes file = pe.Build();
  SetSectionField(file, 0, 16, 0xFFFFFF00u);
  SetSectionField(file, 1, 16, 0x200);
  ASSERT_EQ(Open("huge.exe", file), 1);
  EXPECT_EQ(app->codeReadLength, file.size());
  EXPECT_LE(uint64_t(app->codeLength) + app->codeExtraLength, app->codeReadLength);
  EXPECT_GE(app->codeBufferSize, app->codeReadLength + kCodeBufferSlack);
  // The report still prints the header's own values.
  EXPECT_NE(Listing().find("Size: FFFFFF00"), std::string::npos);
}

TEST_F(PeReader, SectionSizesPastFourGigabytesAreNotCutTo32Bits) {
  // A file of more than 4 GB whose sections add up to just 4 GB: cut to 32
  // bits, the sum left no code at all. The code buffer takes what a 32-bit
  // size can hold, and when that cannot be had the open says so.
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x200, 0x90));
  pe.AddData(".big", Bytes(0x200, 1));
  Bytes file = pe.Build();
  SetSectionField(file, 1, 16, 0xFFFFFE00u);
  zeroTail = 0x100000000ull;
  host.allocationLimit = 256u << 20;
  EXPECT_EQ(Open("big.exe", file), 0);
  EXPECT_EQ(app->codeLength, 0x200u);
  EXPECT_EQ(app->codeReadLength, UINT32_MAX - kCodeBufferSlack);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Cannot Allocate File Buffer Memory"});
}

TEST_F(PeReader, DataObjectChoice) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, uint32_t>> sections;
    const char* expected;
  } const cases[] = {
      {"a section named DATA", {{".text", 0x60000020}, {"CONST", 0x40000040}, {"DATA", 0xC0000040}, {".reloc", 0x40}},
       "DATA"},
      {"the first named one", {{".text", 0x60000020}, {".data", 0xC0000040}, {"DGROUP", 0xC0000040}, {"x", 0}},
       ".data"},
      {"initialised data that is no table", {{".text", 0x60000020}, {".rdata", 0x40}, {".bss2", 0x40}, {"x", 0}},
       ".bss2"},
      {"the last section", {{".text", 0x60000020}, {".rdata", 0x40}, {".idata", 0x40}}, ".idata"},
      {"the last section is never searched", {{".text", 0x60000020}, {".data", 0xC0000040}}, ".data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeBuilder pe;
    for (const auto& s : c.sections) pe.AddSection(s.first, s.second, Bytes(0x10, 1));
    ASSERT_EQ(Open("data.exe", pe.Build()), 1);
    int index = -1;
    for (uint32_t i = 0; i < app->segmentCount; ++i) {
      if (std::strcmp(app->sectionTable[i].name, c.expected) == 0) index = static_cast<int>(i);
    }
    ASSERT_GE(index, 0);
    EXPECT_EQ(app->dataRva, app->sectionTable[index].rva);
    EXPECT_EQ(app->dataFileOffset, app->sectionTable[index].rawOffset);
  }
}

TEST_F(PeReader, ImportsByOrdinalAreNamedByACounterAndTheModuleStem) {
  std::string longName(120, 'L');
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  pe.AddImports({{"WSOCK32.dll", {{"", 0x73, true}, {"send", 0x13}, {"", 0x11, true}}},
                 {"ab", {{"", 1, true}}},
                 {longName + ".dll", {{"", 2, true}}},
                 {"B.DLL", {{"@TApplication@$bdtr$qv", 5}}}});
  ASSERT_EQ(Open("imp.exe", pe.Build()), 1);
  ASSERT_EQ(app->importModuleCount, 4u);
  const ImportModuleRecord& ws = app->importModules[0];
  ASSERT_EQ(ws.functionCount, 3);
  EXPECT_STREQ(ws.functions[0].name, "WSOCK32:NoName0000");
  EXPECT_EQ(ws.functions[0].hint, 0x73);
  EXPECT_STREQ(ws.functions[1].name, "send");
  EXPECT_STREQ(ws.functions[2].name, "WSOCK32:NoName0001");
  EXPECT_EQ(ws.functions[2].hint, 0x11);
  // A name shorter than 4 characters leaves no stem.
  EXPECT_STREQ(app->importModules[1].functions[0].name, ":NoName0000");
  // Long names are cut to 79 characters, the record stays terminated.
  EXPECT_EQ(std::strlen(app->importModules[2].name), 79u);
  EXPECT_EQ(std::strlen(app->importModules[2].functions[0].name), 79u);
  EXPECT_STREQ(app->importModules[3].functions[0].name, "TApplication::~TApplication(void)");
}

TEST_F(PeReader, ImportCapsAreEnforcedWhereTheTablesAreFilled) {
  std::vector<ImportDef> modules;
  for (int m = 0; m < 30; ++m) modules.push_back({"M" + std::to_string(m) + ".dll", {{"f", 0}}});
  ImportDef big{"BIG.dll", {}};
  for (int f = 0; f < 1600; ++f) big.functions.push_back({"", static_cast<uint16_t>(f), true});
  modules[0] = big;
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  pe.AddImports(modules);
  ASSERT_EQ(Open("caps.exe", pe.Build()), 1);
  EXPECT_EQ(app->importModuleCount, 25u);
  EXPECT_EQ(app->importModules[0].functionCount, 1500);
  EXPECT_STREQ(app->importModules[0].functions[1499].name, "BIG:NoName1499");
  EXPECT_STREQ(app->importModules[24].name, "M24.dll");
}

TEST_F(PeReader, ImportsOutsideIdataAreFoundThroughTheirSection) {
  // The import directory lies in ".rdata", whose file mapping differs from
  // the code object's.
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  pe.AddData(".data", Bytes(0x400, 1));
  pe.AddImports({{"USER32.dll", {{"MessageBoxA", 0x1BE}}}}, ".rdata");
  pe.AddData(".reloc", Bytes(0x10, 0));
  ASSERT_EQ(Open("rdata.exe", pe.Build()), 1);
  EXPECT_EQ(app->importsOutsideIdata, 1);
  EXPECT_EQ(app->importAreaSize, 5 * 40u);
  ASSERT_EQ(app->importModuleCount, 1u);
  EXPECT_STREQ(app->importModules[0].name, "USER32.dll");
  EXPECT_STREQ(app->importModules[0].functions[0].name, "MessageBoxA");
  EXPECT_EQ(app->importModules[0].functions[0].hint, 0x1BE);
}

TEST_F(PeReader, AddressTablesBelowTheImportDirectoryAreRead) {
  // Outside ".idata", with the address tables before the import directory,
  // as the common compilers' linkers place them.
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  pe.AddImports({{"USER32.dll", {{"MessageBoxA", 0x1BE}, {"", 5, true}}}, {"KERNEL32.dll", {{"ExitProcess", 0x9B}}}},
                ".rdata", true);
  Bytes file = pe.Build();
  ASSERT_EQ(pe.importDirOffset, 20u);  // the two address tables
  ASSERT_EQ(Open("iatfirst.exe", file), 1);
  EXPECT_EQ(app->importsOutsideIdata, 1);
  ASSERT_EQ(app->importModuleCount, 2u);
  // The entries as stored: the RVAs of the hint/name entries (after the
  // address tables, 3 descriptors and the lookup tables: 20 + 60 + 20
  // bytes) and the ordinal import's flag and number.
  const uint32_t rdata = pe.sections[1].rva;
  const ImportFunctionRecord* user = app->importModules[0].functions;
  EXPECT_EQ(user[0].slotAddress, 0x400000 + rdata);
  EXPECT_EQ(user[0].slotValue, rdata + 100);
  EXPECT_EQ(user[1].slotValue, 0x80000005u);
  EXPECT_EQ(app->importModules[1].functions[0].slotValue, rdata + 114);
  const std::string listing = Listing();
  char line[80];
  std::snprintf(line, sizeof line, " Addr:%08X hint(01BE) Name: MessageBoxA\n", rdata + 100);
  EXPECT_NE(listing.find(line), std::string::npos) << listing;
  std::snprintf(line, sizeof line, " Addr:%08X hint(009B) Name: ExitProcess\n", rdata + 114);
  EXPECT_NE(listing.find(line), std::string::npos);
  EXPECT_NE(listing.find(" Addr:80000005 hint(0005) Name: USER32:NoName0000\n"), std::string::npos);
}

TEST_F(PeReader, NamesRelativeToAnInitSection) {
  // Old linkers put the import names in ".INIT": with such a section the
  // name RVAs are taken relative to it.
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  pe.AddImports({{"K.dll", {{"Fn", 7}}}});
  pe.AddSection(".INIT", 0x40, Bytes(0x10, 0));
  pe.AddData(".reloc", Bytes(0x10, 0));
  Bytes file = pe.Build();
  // ".INIT" gets a copy of the import section at the same RVA, with the
  // module's name changed.
  const PeBuilder::Section& idata = pe.sections[1];
  const PeBuilder::Section& init = pe.sections[2];
  std::copy(file.begin() + idata.rawOffset, file.begin() + idata.rawOffset + idata.rawSize,
            file.begin() + init.rawOffset);
  SetSectionField(file, 2, 12, idata.rva);
  auto at = std::search(file.begin() + init.rawOffset, file.end(), std::begin("K.dll"), std::end("K.dll") - 1);
  ASSERT_NE(at, file.end());
  *at = 'J';
  ASSERT_EQ(Open("init.exe", file), 1);
  ASSERT_EQ(app->importModuleCount, 1u);
  EXPECT_STREQ(app->importModules[0].name, "J.dll");
  EXPECT_STREQ(app->importModules[0].functions[0].name, "Fn");
}

TEST_F(PeReader, AModuleNameBeyondTheFileDropsAllImports) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  pe.AddImports({{"A.dll", {{"f", 0}}}, {"B.dll", {{"g", 0}}}});
  Bytes file = pe.Build();
  Put32(file, pe.sections[1].rawOffset + 20 + 12, 0x7FFF0000);
  ASSERT_EQ(Open("far.exe", file), 1);
  EXPECT_EQ(app->importModuleCount, 0u);
  EXPECT_NE(Listing().find("Number of Imported Modules =    0 (decimal)"), std::string::npos);
}

ExportDef FiveExports() {
  ExportDef e;
  e.dllName = "five.dll";
  e.base = 1;
  e.functions = {0x1000, 0x1004, 0x1008, 0x100C, 0x1010};
  e.names = {{"One", 0}, {"Three", 2}, {"Five", 4}};
  return e;
}

TEST_F(PeReader, UnnamedExportsGetRunningNames) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x20, 0x90));
  pe.AddExports(FiveExports());
  ASSERT_EQ(Open("five.dll", pe.Build()), 1);
  ASSERT_EQ(app->exportCount, 5u);
  const char* names[] = {"One", "Three", "Five", "ExpFn0000()", "ExpFn0001()"};
  const uint16_t ordinals[] = {1, 3, 5, 2, 4};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(app->exportNames[i], names[i]);
    EXPECT_EQ(app->exportOrdinals[i], ordinals[i]);
  }
  EXPECT_EQ(app->exportAddresses[3], 0x401004u);
  EXPECT_EQ(app->hasExports, 1);
}

TEST_F(PeReader, AnExportDirectoryAtTheStartOfAnotherSection) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x20, 0x90));
  pe.AddExports(FiveExports(), ".rdata");
  pe.AddData(".reloc", Bytes(0x10, 0));
  ASSERT_EQ(Open("rdata.dll", pe.Build()), 1);
  EXPECT_EQ(app->exportCount, 5u);
  EXPECT_EQ(app->exportAreaRva, pe.sections[1].rva);
  EXPECT_EQ(app->exportAreaFileOffset, pe.sections[1].rawOffset);
  EXPECT_EQ(app->exportAreaSize, pe.sections[1].rawSize);
}

TEST_F(PeReader, DamagedExportTables) {
  struct Case {
    const char* what;
    std::function<void(Bytes&, uint32_t dir)> damage;
    int result;
    uint32_t minExports, maxExports;
    std::vector<std::string> messages;
  };
  // FiveExports in ".rdata": the directory, 5 function RVAs, 3 name RVAs,
  // 3 name indexes.
  const uint32_t kNames = 40 + 4 * 5, kIndexes = kNames + 4 * 3;
  const Case cases[] = {
      {"no DLL name", [](Bytes& f, uint32_t dir) { Put32(f, dir + 12, 0); }, 0, 0, 0,
       {"Error: Could Not Find Export DLL Name"}},
      {"a directory beyond its section's data (the area would be negative)",
       [](Bytes& f, uint32_t) { Put32(f, 0x98 + 96, 0x2000 + 0x800); }, 0, 0, 0, {}},
      {"a directory below every section", [](Bytes& f, uint32_t) { Put32(f, 0x98 + 96, 0x10); }, 0, 0, 0, {}},
      // The damaged entry is left out; its function is listed unnamed.
      {"a name outside the area", [&](Bytes& f, uint32_t dir) { Put32(f, dir + kNames + 4, 0x7FFFFFF0); }, 1, 5, 5,
       {}},
      {"a name index beyond the functions", [&](Bytes& f, uint32_t dir) { Put16(f, dir + kIndexes + 2, 9); }, 1, 5, 5,
       {}},
      {"a name array outside the area", [](Bytes& f, uint32_t dir) { Put32(f, dir + 32, 0x10); }, 1, 5, 5, {}},
      // The function array starts 16 bytes before the area (right after
      // the directory is 40 bytes into it): no element of it is read, not
      // even the one whose position would wrap round to the area's start.
      {"a function array just below the area",
       [](Bytes& f, uint32_t dir) { Put32(f, dir + 28, GetU32(&f[dir + 28]) - 40 - 16); },
       1, 0, 0, {}},
      // Reading stops at the end of the area, whatever the count says.
      {"a function count far beyond the area", [](Bytes& f, uint32_t dir) { Put32(f, dir + 20, 0xFFFFFFFF); }, 1, 3,
       (0x200 - 40) / 4, {}},
      // The first element's two bytes inside the area would make an address
      // in the code (1000h) of it: the element is not read at all.
      {"a function array straddling the end of the area",
       [](Bytes& f, uint32_t dir) {
         Put32(f, dir + 28, GetU32(&f[dir + 28]) - 40 + 0x200 - 2);
         Put16(f, dir + 0x200 - 2, 0x1000);
       },
       1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeBuilder pe;
    pe.AddCode(".text", Bytes(0x20, 0x90));
    pe.AddExports(FiveExports(), ".rdata");
    Bytes file = pe.Build();
    c.damage(file, pe.sections[1].rawOffset);
    host.messages.clear();
    EXPECT_EQ(Open("bad.dll", file), c.result);
    EXPECT_EQ(Messages(), c.messages);
    if (c.result) {
      EXPECT_GE(app->exportCount, c.minExports);
      EXPECT_LE(app->exportCount, c.maxExports);
      // An entry left out is never listed with an empty name.
      for (uint32_t k = 0; k < app->exportCount; ++k) EXPECT_STRNE(app->exportNames[k], "") << k;
    }
  }
}

TEST_F(PeReader, ExportsStopAt3500) {
  ExportDef e;
  e.dllName = "many.dll";
  for (int i = 0; i < 4000; ++i) {
    e.functions.push_back(0x1000 + i);
    e.names.push_back({"F" + std::to_string(i), static_cast<uint16_t>(i)});
  }
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x1000, 0x90));
  pe.AddExports(e);
  ASSERT_EQ(Open("many.dll", pe.Build()), 1);
  EXPECT_EQ(app->exportCount, 3500u);
  EXPECT_STREQ(app->exportNames[3499], "F3499");
}

TEST_F(PeReader, APe32PlusFileDoesNotUpsetTheReader) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x40, 0x90));
  pe.AddImports({{"KERNEL32.dll", {{"ExitProcess", 1}}}});
  Bytes file = pe.Build();
  // The wider optional header: the reader still takes the section table at
  // its usual place and reads what it finds there without harm.
  Put16(file, 0x98, 0x20B);
  Put16(file, 0x94, 0xF0);
  Bytes shifted = file;
  shifted.insert(shifted.begin() + kSectionTable, 16, 0xEE);
  for (const Bytes* f : {&file, &shifted}) {
    int result = Open("wide.exe", *f);
    ASSERT_TRUE(result == 0 || result == 1);
    EXPECT_TRUE(host.messages.empty());
    if (result == 1) {
      EXPECT_LE(app->segmentCount, 204u);
      EXPECT_LE(app->importModuleCount, 25u);
      EXPECT_LE(uint64_t(app->codeLength) + app->codeExtraLength, app->codeReadLength);
      EXPECT_GE(app->codeBufferSize, app->codeReadLength + kCodeBufferSlack);
      EXPECT_GT(app->lineCount, 0u);
    }
  }
}

}  // namespace
