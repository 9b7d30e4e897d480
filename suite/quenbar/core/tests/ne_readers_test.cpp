#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "function_lists.h"
#include "image_builder.h"
#include "memory_lister_host.h"
#include "ne_header.h"

namespace {

using namespace quenbar;
using namespace imagebuilder;

// Relocation records: imported ordinal (1), imported name (2), additive
// forms (5, 6) and an internal reference (0).
NeRelocationDef Ordinal(uint16_t module, uint16_t ordinal) { return {3, 1, 0x10, module, ordinal, ""}; }
NeRelocationDef Named(uint16_t module, const std::string& name) { return {3, 2, 0x20, module, 0, name}; }
NeRelocationDef Additive(uint8_t type, uint16_t module) { return {5, type, 0x30, module, 2, "Shared"}; }

// A library with both name tables; "Shared" stands in both.
Bytes NeExporter(uint8_t targetOs = 2) {
  NeDef def;
  def.flags = 0x8302;
  def.targetOs = targetOs;
  def.moduleName = "NEXP";
  def.residentNames = {{"ResOne", 1}, {"Shared", 3}};
  def.description = "NEXP test library";
  def.nonResidentNames = {{"NonResTwo", 2}, {"Shared", 3}};
  def.segments = {{kNeCodeSegment, Bytes(8, 0xCB), 0, {}}};
  return BuildNe(def);
}

// A program importing from NEXP, from a library for another system and
// from a module that is nowhere; one code segment of 64 KB, one data
// segment whose relocations are not listed.
Bytes NeImporter(NeLayout* layout = nullptr) {
  NeDef def;
  def.moduleName = "NIMP";
  def.modules = {"NEXP", "FOREIGN", "NOWHERE"};
  NeSegmentDef code;
  code.data = Bytes(64, 0x90);
  code.relocations = {Ordinal(1, 2),       Ordinal(1, 9),       Named(1, "resone"), Named(1, "Missing"),
                      Additive(5, 1),      Additive(6, 1),      {3, 0, 0x40, 1, 0, ""},
                      Ordinal(2, 1),       Named(2, "ResOne"),  Ordinal(3, 4),      Ordinal(0, 2)};
  NeSegmentDef data;
  data.flags = kNeDataSegment;
  data.data = Bytes(16, 0);
  data.relocations = {Ordinal(1, 1)};
  NeSegmentDef big;
  big.data = Bytes(0x10000, 0x90);  // its length field reads 0
  big.relocations = {Ordinal(1, 3)};
  def.segments = {code, data, big};
  return BuildNe(def, layout);
}

class NeReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    host.AddModule("NEXP", "C:\\W\\NEXP.DLL", NeExporter());
    host.AddModule("FOREIGN", "C:\\W\\FOREIGN.DLL", NeExporter(1));
    host.AddFile("NIMP.EXE", NeImporter());
  }
  MemoryListerHost host;
};

TEST_F(NeReaders, ExportsNonResidentNamesFirstThenResidentNames) {
  RecordingSink rows, report(true);
  EXPECT_EQ(ListNeExports(host, rows, "C:\\W\\NEXP.DLL", false), 1);
  EXPECT_EQ(rows.rows, (Rows{{"2.NonResTwo", 2 | kByName},
                             {"3.Shared", 3 | kByName},
                             {"1.ResOne", 1 | kByOrdinal},
                             {"3.Shared", 3 | kByOrdinal}}));
  EXPECT_EQ(ListNeExports(host, report, "C:\\W\\NEXP.DLL", false), 4);
  EXPECT_EQ(report.lines, (Lines{"       2   NonResTwo\n", "       3   Shared\n", "       1   ResOne\n",
                                 "       3   Shared\n"}));
  EXPECT_TRUE(host.messages.empty());
}

// A library whose names are all resident, as the system's own 16-bit
// modules have them: no non-resident table at all.
Bytes ResidentOnly() {
  NeDef def;
  def.flags = 0x8302;
  def.moduleName = "RONLY";
  def.residentNames = {{"Visible", 1}, {"Second", 7}};
  def.segments = {{kNeCodeSegment, Bytes(8, 0xCB), 0, {}}};
  return BuildNe(def);
}

TEST_F(NeReaders, AMissingNonResidentTableIsAnEmptyOne) {
  Bytes unreachable = NeExporter();  // a non-resident table past the end of the file
  Put32(unreachable, NeLayout::kHeader + kNeNonResidentNames, 0x7FFFFFF0);
  NeDef noResident;  // a non-resident table, but a resident table of size 0
  noResident.description = "no resident names";
  noResident.nonResidentNames = {{"Listed", 1}};
  struct Case {
    const char* name;
    Bytes file;
    Rows rows;  // none: the lister fails with message 6008
  } cases[] = {{"resident names only", ResidentOnly(), {{"1.Visible", 1 | kByOrdinal}, {"7.Second", 7 | kByOrdinal}}},
               {"non-resident table unreachable", unreachable, {}},
               {"resident table of size 0", BuildNe(noResident), {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.AddFile("TABLES.DLL", c.file);
    const bool fails = c.rows.empty();
    for (bool quiet : {false, true}) {
      host.messages.clear();
      RecordingSink rows, report(true);
      EXPECT_EQ(ListNeExports(host, rows, "TABLES.DLL", quiet), fails ? -1 : 1);
      EXPECT_EQ(ListNeExports(host, report, "TABLES.DLL", quiet), fails ? -1 : int(c.rows.size()));
      if (!fails) {  // a failed listing is cleared by its caller
        EXPECT_EQ(rows.rows, c.rows);
      }
      EXPECT_EQ(host.messages, (fails && !quiet ? Messages{{6008, false}, {6008, false}} : Messages{}));
    }
  }
}

// Imports from a module whose names are all resident are found there, by
// ordinal and by name; its module name (entry 0) is no export.
TEST_F(NeReaders, ImportsFromAModuleWithResidentNamesOnly) {
  host.AddModule("RONLY", "C:\\W\\RONLY.DLL", ResidentOnly());
  NeDef def;
  def.modules = {"RONLY"};
  NeSegmentDef code;
  code.data = Bytes(16, 0x90);
  code.relocations = {Ordinal(1, 1), Ordinal(1, 7), Ordinal(1, 2), Named(1, "second"), Named(1, "RONLY")};
  def.segments = {code};
  host.AddFile("USES.EXE", BuildNe(def));
  RecordingSink rows;
  EXPECT_EQ(ListNeImports(host, rows, "USES.EXE", false), 1);
  EXPECT_EQ(rows.rows, (Rows{{"1.-.Visible\tRONLY", 1 | kByOrdinal},
                             {"7.-.Second\tRONLY", 7 | kByOrdinal},
                             {"2.-.<< Not Found >>\tRONLY", kByOrdinal},
                             {"7.-.second\tRONLY", 7 | kByName},
                             {"?.-.RONLY\tRONLY", kByName}}));
  char name[kNameBuffer];
  uint16_t ordinal = 0;
  EXPECT_EQ(FindNeNameByOrdinal(host, "C:\\W\\RONLY.DLL", 7, name, false), 1);
  EXPECT_STREQ(name, "Second");
  EXPECT_EQ(FindNeOrdinalByName(host, "C:\\W\\RONLY.DLL", "VISIBLE", &ordinal), 1);
  EXPECT_EQ(ordinal, 1);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(NeReaders, ImportsFromTheRelocationRecordsCheckedAgainstTheirModules) {
  RecordingSink rows, report(true);
  EXPECT_EQ(ListNeImports(host, rows, "NIMP.EXE", false), 1);
  EXPECT_EQ(rows.rows, (Rows{
                           {"2.-.NonResTwo\tNEXP", 2 | kByOrdinal},
                           {"9.-.<< Not Found >>\tNEXP", kByOrdinal},
                           {"1.-.resone\tNEXP", 1 | kByName},
                           {"?.-.Missing\tNEXP", kByName},
                           {"1.-.<< Not Found >>\tFOREIGN", kByOrdinal},
                           {"?.-.ResOne\tFOREIGN", kByName},
                           {"4.-.<< Not Found >>\tNOWHERE", kByOrdinal},
                           {"3.-.Shared\tNEXP", 3 | kByOrdinal},
                       }));
  EXPECT_EQ(ListNeImports(host, report, "NIMP.EXE", false), 8);
  EXPECT_EQ(report.lines, (Lines{
                              "       2   NEXP.NonResTwo (1)\n",
                              "       9   NEXP.<< Not Found >>\n",
                              "       1   NEXP.resone (2)\n",
                              "       ?   NEXP.Missing\n",
                              "       1   FOREIGN.<< Not Found >>\n",
                              "       ?   FOREIGN.ResOne\n",
                              "       4   NOWHERE.<< Not Found >>\n",
                              "       3   NEXP.Shared (1)\n",
                          }));
  // The exporting modules are searched quietly.
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(NeReaders, HeaderChecksAndTheirMessages) {
  Bytes shortDos = DosHeader(0x40);
  shortDos.resize(40);
  Bytes noMz = NeExporter();
  noMz[0] = 'X';
  Bytes farHeader = NeExporter();
  Put32(farHeader, 0x3C, 0x7FFFFFF0);
  Bytes cutHeader = NeExporter();
  cutHeader.resize(0x40 + 30);
  // A DOS program: what stands at its new-header offset is code.
  Bytes dosProgram = DosHeader(0x40);
  Append(dosProgram, std::string(64, '\x90'));
  struct Case {
    const char* name;
    Bytes file;
    MemoryListerHost::Message message;
  } cases[] = {{"short", shortDos, {6006, true}},          {"no MZ", noMz, {6006, false}},
               {"header past the end", farHeader, {6007, false}}, {"header cut", cutHeader, {6007, false}},
               {"DOS program", dosProgram, {6007, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.AddFile("BAD.EXE", c.file);
    for (auto lister : {ListNeExports, ListNeImports}) {
      host.messages.clear();
      RecordingSink rows;
      EXPECT_EQ(lister(host, rows, "BAD.EXE", false), -1);
      EXPECT_EQ(host.messages, (Messages{c.message}));
      EXPECT_TRUE(rows.rows.empty());
    }
    char name[kNameBuffer];
    uint16_t ordinal;
    EXPECT_EQ(FindNeNameByOrdinal(host, "BAD.EXE", 1, name, true), 0);
    EXPECT_EQ(FindNeOrdinalByName(host, "BAD.EXE", "ResOne", &ordinal), 0);
  }
  host.messages.clear();
  RecordingSink rows;
  EXPECT_EQ(ListNeImports(host, rows, "NOSUCH.EXE", false), -1);
  Bytes noReferences = NeExporter();
  Put16(noReferences, NeLayout::kHeader + kNeModuleRefTable, 0);
  host.AddFile("NOREFS.DLL", noReferences);
  EXPECT_EQ(ListNeImports(host, rows, "NOREFS.DLL", false), -1);
  EXPECT_EQ(host.messages, (Messages{{6004, true}, {6008, false}}));
}

TEST_F(NeReaders, NameLookupsInTheExportingModule) {
  char name[kNameBuffer];
  uint16_t ordinal = 0;
  EXPECT_EQ(FindNeNameByOrdinal(host, "C:\\W\\NEXP.DLL", 3, name, false), 1);
  EXPECT_STREQ(name, "Shared");
  EXPECT_EQ(FindNeNameByOrdinal(host, "C:\\W\\NEXP.DLL", 1, name, false), 1);
  EXPECT_STREQ(name, "ResOne");
  EXPECT_EQ(FindNeNameByOrdinal(host, "C:\\W\\NEXP.DLL", 0, name, false), 0);  // entry 0 is no export
  EXPECT_EQ(FindNeNameByOrdinal(host, "C:\\W\\FOREIGN.DLL", 1, name, false), -1);
  EXPECT_EQ(FindNeOrdinalByName(host, "C:\\W\\NEXP.DLL", "NONRESTWO", &ordinal), 1);
  EXPECT_EQ(ordinal, 2);
  EXPECT_EQ(FindNeOrdinalByName(host, "C:\\W\\NEXP.DLL", "NEXP", &ordinal), 0);
  EXPECT_EQ(FindNeOrdinalByName(host, "C:\\W\\FOREIGN.DLL", "ResOne", &ordinal), 0);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(FindNeNameByOrdinal(host, "NOSUCH.DLL", 1, name, false), 0);
  EXPECT_EQ(host.messages, (Messages{{6004, true}}));
}

TEST_F(NeReaders, ImportNamesOfAModuleReference) {
  Bytes file = NeImporter();
  velcore::MemorySource source(file);
  NeStream stream(source);
  ASSERT_TRUE(stream.Seek(100));
  NeLayout layout;
  NeImporter(&layout);
  NeImportTables tables;
  tables.moduleReferences = layout.moduleRefs;
  tables.importedNames = layout.importedNames;
  tables.moduleCount = 3;
  char module[kNameBuffer], function[kNameBuffer];
  EXPECT_EQ(ReadNeImportNames(stream, tables, 2, module, function, 0), 0);
  EXPECT_STREQ(module, "FOREIGN");
  EXPECT_STREQ(function, "");
  EXPECT_EQ(stream.Tell(), 100u);
  // A larger index reads the last module.
  EXPECT_EQ(ReadNeImportNames(stream, tables, 70, module, function, 1), 0);
  EXPECT_STREQ(module, "NOWHERE");
  EXPECT_STREQ(function, "NEXP");  // offset 1: the first name of the table
  // No module at all: index 0, an empty or reversed table, an entry past
  // the end of the file.
  struct Case {
    int index, count;
    uint64_t references;
  } none[] = {{0, 3, layout.moduleRefs}, {1, 0, layout.moduleRefs}, {1, -2, layout.moduleRefs},
              {1, 3, file.size() - 1}};
  for (const Case& c : none) {
    tables.moduleCount = c.count;
    tables.moduleReferences = c.references;
    std::strcpy(module, "stale");
    EXPECT_EQ(ReadNeImportNames(stream, tables, c.index, module, function, 0), -1);
    EXPECT_STREQ(module, "");
    EXPECT_EQ(stream.Tell(), 100u);
  }
}

// Hostile headers and tables: every walk stays inside the file and ends.
TEST_F(NeReaders, DamagedImportTablesEndTheWalk) {
  NeLayout layout;
  const Bytes good = NeImporter(&layout);
  auto segmentField = [&](Bytes& b, int segment, int field, uint16_t value) {
    Put16(b, layout.segmentTable + 8 * segment + field, value);
  };
  Bytes hugeShift = good;
  Put16(hugeShift, NeLayout::kHeader + kNeAlignShift, 40);
  // A start taken modulo 2^64 would land the first segment's records where
  // its length says: right on its real records.
  segmentField(hugeShift, 0, 2, static_cast<uint16_t>(layout.segmentData[0] + 64 + 1));
  Bytes manyRecords = good;  // the big segment claims 65,535 records
  Put16(manyRecords, layout.segmentData[2] + 0x10000, 0xFFFF);
  Bytes manySegments = good;  // 65,535 segments claimed, 3 in the file
  Put16(manySegments, NeLayout::kHeader + kNeSegmentCount, 0xFFFF);
  Bytes reversed = good;  // imported names before the module references
  Put16(reversed, NeLayout::kHeader + kNeImportedNames,
        static_cast<uint16_t>(layout.moduleRefs - NeLayout::kHeader - 2));
  Bytes farRelocations = good;
  segmentField(farRelocations, 0, 0, 0xFFFF);
  // Rows expected: at least this many, or exactly.
  struct Case {
    const char* name;
    Bytes file;
    size_t rows;
    bool exact;
  } cases[] = {{"alignment shift 40", hugeShift, 0, true},
               {"65,535 records", manyRecords, 8, true},
               {"65,535 segments", manySegments, 8, false},  // the tables after it read as segments
               {"reversed module table", reversed, 0, true},
               {"relocations past the end", farRelocations, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.AddFile("HOSTILE.EXE", c.file);
    RecordingSink rows;
    EXPECT_EQ(ListNeImports(host, rows, "HOSTILE.EXE", false), 1);
    if (c.exact)
      EXPECT_EQ(rows.rows.size(), c.rows);
    else
      EXPECT_GE(rows.rows.size(), c.rows);
  }
}

// Segments whose relocation records are the same records: the walk reads no
// more records than the file can hold.
TEST_F(NeReaders, SharedRelocationRecordsAreReadOnceOver) {
  NeDef def;
  def.modules = {"NEXP"};
  NeSegmentDef code;
  code.data = Bytes(16, 0x90);
  code.relocations.assign(100, Ordinal(1, 2));
  def.segments = {code};
  NeLayout layout;
  Bytes file = BuildNe(def, &layout);
  // 2,000 segment entries, each a copy of the first, in a table at the end.
  const uint32_t table = static_cast<uint32_t>(file.size());
  for (int i = 0; i < 2000; ++i)
    file.insert(file.end(), file.begin() + layout.segmentTable, file.begin() + layout.segmentTable + 8);
  Put16(file, NeLayout::kHeader + kNeSegmentTable, static_cast<uint16_t>(table - NeLayout::kHeader));
  Put16(file, NeLayout::kHeader + kNeSegmentCount, 2000);
  host.AddFile("SHARED.EXE", file);
  RecordingSink rows;
  EXPECT_EQ(ListNeImports(host, rows, "SHARED.EXE", false), 1);
  EXPECT_GE(rows.rows.size(), 100u);
  EXPECT_LE(rows.rows.size(), file.size() / 8);
}

TEST_F(NeReaders, LongNamesAreCutInTheRowNotInTheModule) {
  const std::string function(255, 'f'), module(255, 'M');
  NeDef def;
  def.modules = {module};
  NeSegmentDef code;
  code.data = Bytes(4, 0x90);
  code.relocations = {Named(1, function)};
  def.segments = {code};
  host.AddFile("LONG.EXE", BuildNe(def));
  RecordingSink rows;
  EXPECT_EQ(ListNeImports(host, rows, "LONG.EXE", false), 1);
  ASSERT_EQ(rows.rows.size(), 1u);
  const std::string& row = rows.rows[0].first;
  EXPECT_EQ(row.size(), 279u);
  EXPECT_EQ(row.substr(0, 4), "?.-.");
  EXPECT_EQ(row.substr(row.size() - 256), "\t" + module);
}

// A generated pair: a library of 1,000 non-resident and 500 resident names
// and a program with 4,000 relocation records that import from it and from
// a module that is nowhere, by ordinal and by name (in another case).
// However many records name a module, it is searched for once and its file
// is read once per listing.
TEST_F(NeReaders, EachSupplyingModuleIsSearchedAndReadOncePerListing) {
  NeDef library;
  library.flags = 0x8302;
  library.moduleName = "BIG";
  library.description = "big library";
  for (int i = 0; i < 1000; ++i) library.nonResidentNames.push_back({"Fn" + std::to_string(i), uint16_t(i + 1)});
  for (int i = 0; i < 500; ++i) library.residentNames.push_back({"Rn" + std::to_string(i), uint16_t(i + 1001)});
  library.segments = {{kNeCodeSegment, Bytes(8, 0xCB), 0, {}}};
  host.AddModule("BIG", "C:\\W\\BIG.DLL", BuildNe(library));

  NeDef program;
  program.modules = {"BIG", "GONE"};
  Rows expected;
  std::vector<NeSegmentDef> segments;
  for (int s = 0; s < 2; ++s) {
    NeSegmentDef code;
    code.data = Bytes(16, 0x90);
    for (int k = 0; k < 2000; ++k) {
      const int n = (s * 2000 + k) * 7 % 1700;  // ordinals 1 to 1500 and names 0 to 1499 exist
      const uint16_t module = k % 5 == 4 ? 2 : 1;
      const std::string m = module == 1 ? "BIG" : "GONE";
      if (k % 2) {
        const uint16_t ordinal = static_cast<uint16_t>(n + 1);
        code.relocations.push_back(Ordinal(module, ordinal));
        const std::string name = n < 1000 ? "Fn" + std::to_string(n) : "Rn" + std::to_string(n - 1000);
        if (module == 1 && n < 1500)
          expected.push_back({std::to_string(ordinal) + ".-." + name + "\t" + m, ordinal | kByOrdinal});
        else
          expected.push_back({std::to_string(ordinal) + ".-.<< Not Found >>\t" + m, kByOrdinal});
      } else {
        const std::string name = n < 1000 ? "fn" + std::to_string(n) : "RN" + std::to_string(n - 1000);
        code.relocations.push_back(Named(module, name));
        if (module == 1 && n < 1500)
          expected.push_back({std::to_string(n + 1) + ".-." + name + "\t" + m, uint32_t(n + 1) | kByName});
        else
          expected.push_back({"?.-." + name + "\t" + m, kByName});
      }
    }
    segments.push_back(code);
  }
  program.segments = segments;
  host.AddFile("MANY.EXE", BuildNe(program));

  RecordingSink rows;
  EXPECT_EQ(ListNeImports(host, rows, "MANY.EXE", false), 1);
  EXPECT_EQ(rows.rows, expected);
  EXPECT_EQ(host.searches, 2);  // BIG and GONE
  EXPECT_EQ(host.reads["C:\\W\\BIG.DLL"], 1);
  EXPECT_EQ(host.reads["GONE"], 1);  // not found by the search: tried under its bare name
}

}  // namespace
