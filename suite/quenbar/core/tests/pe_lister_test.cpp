#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "function_lists.h"
#include "image_builder.h"
#include "memory_lister_host.h"

namespace {

using namespace quenbar;
using namespace imagebuilder;

// A library exporting Alpha and beta from base 5; function 1 has no name.
Bytes Exporter(uint32_t base = 5,
               std::vector<std::pair<std::string, uint16_t>> names = {{"Alpha", 0}, {"beta", 2}},
               PeBuilder* layout = nullptr) {
  PeBuilder pe;
  pe.characteristics = 0x2102;
  pe.AddCode(".text", Bytes(16, 0xC3));
  ExportDef e;
  e.dllName = "EXPA.DLL";
  e.base = base;
  e.functions = {0x1000, 0x1004, 0x1008};
  e.names = std::move(names);
  pe.AddExports(e);
  Bytes b = pe.Build();
  if (layout) *layout = pe;
  return b;
}

Bytes NoExports() {
  PeBuilder pe;
  pe.characteristics = 0x2102;
  pe.AddCode(".text", Bytes(16, 0xC3));
  return pe.Build();
}

// Imports by name, by a name in the wrong case, by a named and an unnamed
// ordinal, from a module without exports and from one that is missing.
Bytes Importer(PeBuilder* layout = nullptr) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(16, 0xC3));
  pe.AddImports({
      {"EXPA.DLL", {{"Alpha", 3}, {"alpha", 4}, {"", 7, true}, {"", 6, true}}},
      {"noexp.dll", {{"", 1, true}, {"Gamma", 0}}},
      {"C:\\X\\MISSING.DLL", {{"Delta", 9}, {"", 2, true}}},
  });
  Bytes b = pe.Build();
  if (layout) *layout = pe;
  return b;
}

class PeLister : public ::testing::Test {
 protected:
  void SetUp() override {
    host.AddModule("EXPA", "C:\\LIB\\EXPA.DLL", Exporter());
    host.AddModule("noexp", "C:\\LIB\\NOEXP.DLL", NoExports());
    host.AddFile("IMP.EXE", Importer());
  }
  int List(const char* path, int mode, RecordingSink& out) { return ListPeTable(host, out, path, false, mode); }

  MemoryListerHost host;
};

TEST_F(PeLister, ExportsInTableOrderWithTheirOrdinals) {
  RecordingSink rows, report(true);
  EXPECT_EQ(List("C:\\LIB\\EXPA.DLL", kListExports, rows), 2);
  EXPECT_EQ(rows.rows, (Rows{{"5.Alpha", 5 | kByName}, {"7.beta", 7 | kByName}}));
  EXPECT_EQ(List("C:\\LIB\\EXPA.DLL", kListExports, report), 2);
  EXPECT_EQ(report.lines, (Lines{"       5   Alpha\n", "       7   beta\n"}));
  EXPECT_TRUE(report.rows.empty());
  // Ordinals are 16-bit: base + entry wraps.
  host.AddFile("WRAP.DLL", Exporter(0xFFFF, {{"Last", 0}, {"First", 1}}));
  RecordingSink wrapped;
  EXPECT_EQ(List("WRAP.DLL", kListExports, wrapped), 2);
  EXPECT_EQ(wrapped.rows, (Rows{{"65535.Last", 0xFFFF | kByName}, {"0.First", 0 | kByName}}));
  // No export directory: nothing, and no error.
  RecordingSink none;
  EXPECT_EQ(List("C:\\LIB\\NOEXP.DLL", kListExports, none), 0);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(PeLister, ImportsCheckedAgainstTheirModulesExports) {
  RecordingSink rows;
  EXPECT_EQ(List("IMP.EXE", kListImports, rows), 8);
  EXPECT_EQ(rows.rows, (Rows{
                           {"5.3.Alpha\tEXPA", 5 | kByName},
                           {"4.4.<< alpha not found >>\tEXPA", kByName},
                           {"7.7.beta\tEXPA", 7 | kByOrdinal},
                           {"6.6.<< Ordinal not found >>\tEXPA", kByOrdinal},
                           {"1.1.<< Function name not found >>\tnoexp", kByOrdinal},
                           {"0.0.<< Gamma not found >>\tnoexp", kByName},
                           {"9.9.<< Error opening module MISSING >>\tMISSING", kByName},
                           {"2.2.<< Error opening module MISSING >>\tMISSING", kByOrdinal},
                       }));
  // A module the search does not find gives its rows without a message.
  EXPECT_TRUE(host.messages.empty());

  RecordingSink report(true);
  EXPECT_EQ(List("IMP.EXE", kListImports, report), 8);
  EXPECT_EQ(report.lines, (Lines{
                              "       5        3  EXPA.Alpha (2)\n",
                              "       4        4  EXPA.<< alpha not found >> (2)\n",
                              "       7        7  EXPA.beta (1)\n",
                              "       6        6   EXPA.<< Ordinal not found >> (1)\n",
                              "       1        1   noexp.<< Function name not found >> (1)\n",
                              "       0        0  noexp.<< Gamma not found >> (2)\n",
                              "       9        9  << Error opening module MISSING >>.MISSING (2)\n",
                              "       2        2   << Error opening module MISSING >>.MISSING (1)\n",
                          }));
}

TEST_F(PeLister, HeaderChecksAndTheirMessages) {
  Bytes noMz = Exporter();
  noMz[0] = 'X';
  Bytes badSignature = Exporter();
  badSignature[kPeOffset + 1] = 'X';
  Bytes pe32Plus = Exporter();
  Put16(pe32Plus, kPeOffset + 24, 0x20B);
  Bytes farHeader = Exporter();
  Put32(farHeader, 0x3C, 0xFFFFFFF0);
  Bytes cutHeader = Exporter();
  cutHeader.resize(kPeOffset + 100);
  Bytes tiny = {'M', 'Z'};
  LeDef le;  // a driver the kind test lets through to the PE lister
  le.objects = {{0x1000, 0, 0x2045, 1, "CODE"}};
  Bytes leDriver = BuildLe(le);
  struct Case {
    const char* name;
    Bytes file;
    MemoryListerHost::Message message;
  } cases[] = {{"no MZ", noMz, {3007, true}},          {"bad signature", badSignature, {3007, true}},
               {"PE32+", pe32Plus, {3007, true}},       {"header past the end", farHeader, {3007, true}},
               {"header cut", cutHeader, {3007, true}}, {"two bytes", tiny, {3007, true}},
               {"LE driver", leDriver, {3007, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.messages.clear();
    host.AddFile("BAD.DLL", c.file);
    RecordingSink rows;
    EXPECT_EQ(List("BAD.DLL", kListExports, rows), -1);
    EXPECT_EQ(host.messages, (Messages{c.message}));
  }
  host.messages.clear();
  RecordingSink rows;
  EXPECT_EQ(List("NOSUCH.DLL", kListImports, rows), -1);
  host.unmappable["BAD.DLL"] = true;
  EXPECT_EQ(List("BAD.DLL", kListImports, rows), -1);
  EXPECT_EQ(host.messages, (Messages{{6004, true}, {3006, true}}));
}

TEST_F(PeLister, ExportingModuleThatCannotBeReadShowsWhyAndTheWalkGoesOn) {
  Bytes pe32Plus = Exporter();
  Put16(pe32Plus, kPeOffset + 24, 0x20B);
  host.AddModule("EXPA", "C:\\LIB\\EXPA.DLL", pe32Plus);
  RecordingSink rows;
  EXPECT_EQ(List("IMP.EXE", kListImports, rows), 8);
  EXPECT_EQ(rows.rows[0], (std::pair<std::string, uint32_t>{"3.3.<< Error opening module EXPA >>\tEXPA", kByName}));
  EXPECT_EQ(rows.rows[4].first, "1.1.<< Function name not found >>\tnoexp");
  // Once per import of that module.
  EXPECT_EQ(host.messages, (Messages(4, {3007, true})));
}

TEST_F(PeLister, DirectoriesAreFoundThroughTheSectionsRawSize) {
  PeBuilder layout;
  Bytes file = Importer(&layout);
  const uint32_t entry = kPeSectionTable + 40 * layout.importSection;
  // A virtual size that covers the directory does not place it...
  Bytes rawTooSmall = file;
  Put32(rawTooSmall, entry + 8, 0x10000);
  Put32(rawTooSmall, entry + 16, 0);
  // ...the raw size does, whatever the virtual size says.
  Bytes virtualZero = file;
  Put32(virtualZero, entry + 8, 0);
  host.AddFile("RAW0.EXE", rawTooSmall);
  host.AddFile("VIRT0.EXE", virtualZero);
  RecordingSink none, all;
  EXPECT_EQ(List("RAW0.EXE", kListImports, none), 0);
  EXPECT_EQ(List("VIRT0.EXE", kListImports, all), 8);
}

TEST_F(PeLister, DescriptorsWithoutLookupTableListNothing) {
  PeBuilder layout;
  Bytes file = Importer(&layout);
  const uint32_t raw = layout.sections[layout.importSection].rawOffset;
  Put32(file, raw, 0);  // the first descriptor's OriginalFirstThunk
  host.AddFile("NOILT.EXE", file);
  RecordingSink rows;
  EXPECT_EQ(List("NOILT.EXE", kListImports, rows), 0);
  EXPECT_TRUE(rows.rows.empty());
}

TEST_F(PeLister, LookupByOrdinalComparesIn32Bits) {
  // Base 10001h: ordinal 1 - base is FFFF0000h, not the name-ordinal 0.
  host.AddModule("HIGH", "HIGH.DLL", Exporter(0x10001, {{"Zero", 0}}));
  char module[kNameBuffer] = "HIGH", name[kNameBuffer] = {};
  uint16_t ordinal = 1;
  EXPECT_EQ(LookupPeExport(host, module, &ordinal, name, 0, false), kLookupNoOrdinal);
  EXPECT_STREQ(module, "HIGH.DLL");  // the module name becomes its path
  // By name the ordinal is base + entry, kept in 16 bits.
  std::strcpy(module, "HIGH");
  std::strcpy(name, "Zero");
  EXPECT_EQ(LookupPeExport(host, module, &ordinal, name, 0, true), kLookupNameFound);
  EXPECT_EQ(ordinal, 1);
  std::strcpy(module, "EXPA");
  std::strcpy(name, "Beta");
  EXPECT_EQ(LookupPeExport(host, module, &ordinal, name, 0, true), kLookupNoExports);
  EXPECT_EQ(ordinal, 1);  // unchanged when not found
}

// Export tables whose entries leave the file: the walk ends at the first
// entry outside it, and the count is what was listed.
TEST_F(PeLister, ExportWalkStopsAtTheFirstEntryOutsideTheFile) {
  PeBuilder layout;
  Bytes file = Exporter(1, {{"One", 0}, {"Two", 1}, {"Three", 2}}, &layout);
  // The directory starts the export section; the name addresses follow the
  // three function addresses.
  const uint32_t raw = layout.sections[layout.exportSection].rawOffset;
  const uint32_t names = raw + 40 + 3 * 4;
  Bytes claimsMore = file;
  Put32(claimsMore, raw + 24, 100000);  // NumberOfNames
  Bytes secondOutside = file;
  Put32(secondOutside, names + 4, 0x7FFFFFF0);  // Names[1] far outside
  host.AddFile("MORE.DLL", claimsMore);
  host.AddModule("HOLE", "HOLE.DLL", secondOutside);
  RecordingSink more, hole;
  EXPECT_EQ(List("MORE.DLL", kListExports, more), 3);
  EXPECT_EQ(more.rows.size(), 3u);
  EXPECT_EQ(List("HOLE.DLL", kListExports, hole), 1);
  EXPECT_EQ(hole.rows, (Rows{{"1.One", 1 | kByName}}));
  // A lookup walks no further either: Three, behind the name outside, is
  // not found by its name nor by its ordinal.
  char module[kNameBuffer] = "HOLE", name[kNameBuffer] = "Three";
  uint16_t ordinal = 0;
  EXPECT_EQ(LookupPeExport(host, module, &ordinal, name, 0, true), kLookupNoExports);
  std::strcpy(module, "HOLE");
  ordinal = 3;
  EXPECT_EQ(LookupPeExport(host, module, &ordinal, name, 0, false), kLookupNoOrdinal);
}

TEST_F(PeLister, LongNamesAreCutInTheRowNotInTheModule) {
  const std::string function(255, 'f');
  const std::string module(200, 'M');
  PeBuilder pe;
  pe.AddImports({{module + ".DLL", {{function, 1}}}});
  host.AddFile("LONG.EXE", pe.Build());
  RecordingSink rows, report(true);
  EXPECT_EQ(List("LONG.EXE", kListImports, rows), 1);
  ASSERT_EQ(rows.rows.size(), 1u);
  const std::string& row = rows.rows[0].first;
  EXPECT_EQ(row.size(), 279u);
  EXPECT_EQ(row.substr(0, 4), "1.1.");
  EXPECT_EQ(row.substr(row.size() - module.size() - 1), "\t" + module);
  // The report keeps the whole text.
  EXPECT_EQ(List("LONG.EXE", kListImports, report), 1);
  EXPECT_NE(report.lines[0].find("<< Error opening module " + module + " >>." + module), std::string::npos);
}

// A generated pair: a module of 2000 named exports (from base 10; names
// 1000 and up share their function with an earlier name) and an importer
// of 4000 functions from it, by name and by ordinal, in 400 descriptors that
// alternate with descriptors of a missing module. However many imports
// a module supplies, it is searched for and read once per listing.
TEST_F(PeLister, EachSupplyingModuleIsSearchedAndReadOncePerListing) {
  const int kNames = 2000, kDescriptors = 400, kPerDescriptor = 10;
  auto exported = [](int i) { return "Fn" + std::to_string(i); };
  ExportDef e;
  e.dllName = "BIG.DLL";
  e.base = 10;
  e.functions.assign(kNames / 2, 0x1000);
  for (int i = 0; i < kNames; ++i) e.names.push_back({exported(i), static_cast<uint16_t>(i % (kNames / 2))});
  PeBuilder big;
  big.characteristics = 0x2102;
  big.AddCode(".text", Bytes(16, 0xC3));
  big.AddExports(e);
  host.AddModule("BIG", "C:\\LIB\\BIG.DLL", big.Build());

  std::vector<ImportDef> descriptors;
  Rows expected;
  for (int d = 0; d < kDescriptors; ++d) {
    ImportDef def{d % 2 ? "GONE.DLL" : "BIG.DLL", {}};
    const std::string module = d % 2 ? "GONE" : "BIG";
    for (int k = 0; k < kPerDescriptor; ++k) {
      const int n = (d * kPerDescriptor + k) * 7 % (kNames + 300);  // some past the last name
      const uint16_t hint = static_cast<uint16_t>(n);
      if (k % 2) {  // by ordinal: ordinals 10 to 1009 carry names, from 1010 on none
        const uint16_t ordinal = static_cast<uint16_t>(n + 10);
        def.functions.push_back({"", ordinal, true});
        std::string prefix = std::to_string(ordinal) + "." + std::to_string(ordinal) + ".";
        if (d % 2)
          expected.push_back({prefix + "<< Error opening module GONE >>\tGONE", kByOrdinal});
        else if (n < kNames / 2)
          expected.push_back({prefix + exported(n) + "\tBIG", ordinal | kByOrdinal});
        else
          expected.push_back({prefix + "<< Ordinal not found >>\tBIG", kByOrdinal});
      } else {
        def.functions.push_back({exported(n), hint});
        const std::string h = std::to_string(hint);
        if (d % 2) {
          expected.push_back({h + "." + h + ".<< Error opening module GONE >>\tGONE", kByName});
        } else if (n < kNames) {
          const uint16_t ordinal = static_cast<uint16_t>(10 + n % (kNames / 2));
          expected.push_back({std::to_string(ordinal) + "." + h + "." + exported(n) + "\tBIG", ordinal | kByName});
        } else {
          expected.push_back({h + "." + h + ".<< " + exported(n) + " not found >>\tBIG", kByName});
        }
      }
    }
    descriptors.push_back(def);
  }
  PeBuilder importer;
  importer.AddCode(".text", Bytes(16, 0xC3));
  importer.AddImports(descriptors);
  host.AddFile("MANY.EXE", importer.Build());

  RecordingSink rows;
  EXPECT_EQ(List("MANY.EXE", kListImports, rows), kDescriptors * kPerDescriptor);
  EXPECT_EQ(rows.rows, expected);
  EXPECT_EQ(host.searches, 2);  // BIG and GONE
  EXPECT_EQ(host.reads["C:\\LIB\\BIG.DLL"], 1);
  EXPECT_TRUE(host.messages.empty());
}

// A module search that, like the system's, answers with the module's name
// in the case it was asked in: BIG and big lead to C:\LIB\BIG.DLL and
// C:\LIB\big.DLL, which name one file.
class CaseKeepingHost : public MemoryListerHost {
 public:
  int ResolveModule(char* name) override {
    ++searches;
    const std::string path = std::string("C:\\LIB\\") + name + ".DLL";
    if (!files.count(path)) return -1;
    std::strcpy(name, path.c_str());
    return 0;
  }
};

TEST(PeListerSuppliers, AModuleNamedInTwoCasesIsReadOnce) {
  CaseKeepingHost host;
  host.AddFile("C:\\LIB\\BIG.DLL", Exporter());
  host.AddFile("C:\\LIB\\big.DLL", Exporter());
  PeBuilder pe;
  pe.AddCode(".text", Bytes(16, 0xC3));
  pe.AddImports({{"BIG.DLL", {{"Alpha", 1}}}, {"big.dll", {{"beta", 2}}}});
  host.AddFile("CASES.EXE", pe.Build());
  RecordingSink rows;
  EXPECT_EQ(ListPeTable(host, rows, "CASES.EXE", false, kListImports), 2);
  EXPECT_EQ(rows.rows, (Rows{{"5.1.Alpha\tBIG", 5 | kByName}, {"7.2.beta\tbig", 7 | kByName}}));
  EXPECT_EQ(host.reads["C:\\LIB\\BIG.DLL"] + host.reads["C:\\LIB\\big.DLL"], 1);
}

// Descriptors that share one lookup table: the walk reads no more thunks
// than the file can hold, so 500 descriptors over a table of 500 imports
// cannot make 250,000 rows.
TEST_F(PeLister, SharedLookupTablesAreReadOnceOver) {
  std::vector<ImportDef> descriptors(500, ImportDef{"EXPA.DLL", {{"", 7, true}}});
  descriptors[0].functions.assign(500, {"", 7, true});
  PeBuilder layout;
  layout.AddCode(".text", Bytes(16, 0xC3));
  layout.AddImports(descriptors);
  Bytes file = layout.Build();
  const uint32_t directory = layout.sections[layout.importSection].rawOffset + layout.importDirOffset;
  const Bytes firstLookup(file.begin() + directory, file.begin() + directory + 4);
  for (uint32_t d = 1; d < descriptors.size(); ++d)
    std::copy(firstLookup.begin(), firstLookup.end(), file.begin() + directory + 20 * d);
  host.AddFile("SHARED.EXE", file);
  RecordingSink rows;
  const int walked = List("SHARED.EXE", kListImports, rows);
  EXPECT_GE(walked, 500);
  EXPECT_LE(walked, static_cast<int>(file.size() / 4));
  EXPECT_EQ(rows.rows.size(), static_cast<size_t>(walked));
  EXPECT_EQ(rows.rows[499], (std::pair<std::string, uint32_t>{"7.7.beta\tEXPA", 7 | kByOrdinal}));
}

}  // namespace
