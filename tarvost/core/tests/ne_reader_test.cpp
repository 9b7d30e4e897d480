// NE files through the open driver: the reader's tables, the NE header
// report, and damaged tables.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "loader_fixture.h"
#include "ne_reader.h"

namespace {

using NeReader = LoaderTest;

TEST_F(NeReader, ProgramReport) {
  // The report lists the names in reading order: resident names, then non-resident ones, then the
  // entries behind the highest named ordinal. That ordinal is 4 here, so FUNC001 is ordinal 5.
  // Ordinal 3 has no name either, but lies below 4 and is not listed.
  ASSERT_EQ(Open("sample.exe", BuildNe(SampleNeProgram())), 1);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(Listing(), R"(Disassembly of File: sample.exe


+++++++++++++++++++ SEGMENT INFO ++++++++++++++++++++++++
Number of Code/Data Segments = 03

    CSEG001  File Offset: 00000140  Size:0040  Flags:0x0010 -> CODE, MOVEABLE
    DSEG002  File Offset: 00000180  Size:0020  Flags:0x0001 -> DATA, FIXED
    CSEG003  File Offset: 000001A0  Size:0030  Flags:0x0000 -> CODE, FIXED

+++++++++++++++++++ MENU INFORMATION ++++++++++++++++++

Number of Menus =    1 (decimal)


MenuID_0001

      File {Popup}
           Exit  [ID=0064h]

+++++++++++++++++ DIALOG INFORMATION ++++++++++++++++++

Number of Dialogs =    1 (decimal)

Name: DialogID_0010, # of Controls=002, Caption:"Caption"
     001 - ControlID:0001, Control Class:"" Control Text:"OK" 
     002 - ControlID:0065, Control Class:"EDIT" Control Text:"" 

+++++++++++++++++++ IMPORTED FUNCTIONS ++++++++++++++++++
Number of Imported Modules =    2 (decimal)

   Import Module 001: KERNEL
   Import Module 002: USER

+++++++++++++++++++ ENTRY TABLE FUNCTIONS ++++++++++++++++++
Number of Entry Table Functions = 0005 (decimal)


 Addr:0001.0010 Ord:0000d Type:00h Name: SAMPLE 
 Addr:0001.0010 Ord:0000d Type:00h Name: Sample program 
 Addr:0001.0010 Ord:0001d Type:01h Name: WINMAIN {Exported}
 Addr:0001.0020 Ord:0002d Type:01h Name: HELPER {Exported}
 Addr:0001.0004 Ord:0004d Type:FFh Name: TApp::Run(void) {Exported}


++++++ INTERNAL FUNCTIONS ++++++++++++++++++

 Addr:0003.0000 Ord:0005d Type:03h Name: FUNC001 
 Addr:0003.0012 Ord:0006d Type:03h Name: FUNC002 {Exported}
 Addr:0003.0024 Ord:0007d Type:03h Name: FUNC003 


+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++
Program Entry Point = 0001:0010


)");
  EXPECT_EQ(Lines()[app->codeStartLine], "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");

  // The tables behind the report.
  const kesdrunState& a = *app;
  EXPECT_EQ(a.isNeFile, 1);
  EXPECT_EQ(a.flatImage, 0);
  EXPECT_EQ(a.neSegmentCount, 3);
  EXPECT_EQ(a.neAlignShift, 4);
  // Slot 0 stands for the program entry point and is counted with the seven ordinals. The module
  // name and the description carry ordinal 0 and so show the address 0001.0010.
  EXPECT_EQ(a.neEntryCount, 8);
  // The first name in each table counts too: the module name here, the description in the
  // non-resident table.
  EXPECT_EQ(a.residentNameCount, 2u);
  EXPECT_EQ(a.nonResidentNameCount, 3u);
  EXPECT_EQ(a.neCodeSegmentTotal, 2u);
  EXPECT_EQ(a.neDataSegmentTotal, 1u);
  EXPECT_EQ(a.lastCodeSegment, 3u);
  EXPECT_STREQ(a.firstCodeObjectName, "Segment 1");
  // The code read runs from the lowest sector over the highest segment and
  // 64 KB beyond; the data object is the last DATA segment.
  EXPECT_EQ(a.neMinSector, 0x14u);
  EXPECT_EQ(a.neMaxSector, 0x1Au);
  EXPECT_EQ(a.neLastSegmentIndex, 2u);
  EXPECT_EQ(a.codeFileOffset, 0x140u);
  // The two CODE segments alone, 0x40 + 0x30; the DATA segment between them is read with the code
  // but not counted.
  EXPECT_EQ(a.codeLength, 0x70u);
  // 0x60 is the distance from the lowest segment at 0x140 to the highest at 0x1A0, 0x30 the length
  // of the highest, and 65535 the extra read behind it.
  EXPECT_EQ(a.codeReadLength, 0x60u + 0x30u + 65535u);
  // Element 0 is the count and the rest are segment numbers from 1, so the second segment appears
  // as 2.
  EXPECT_EQ(a.neDataSegments[0], 1u);
  EXPECT_EQ(a.neDataSegments[1], 2u);
  EXPECT_EQ(a.datahSegment, 1);
  EXPECT_EQ(a.datahSegmentCount, 1);
  EXPECT_EQ(a.dataFileOffset, 0x180u);
  EXPECT_EQ(a.dataSize, 0x20u);
  // Exports carry their entry's segment and offset; the internal functions
  // joined them.
  ASSERT_EQ(a.exportCount, 8u);
  EXPECT_STREQ(a.exportNames[7], "FUNC003");
  EXPECT_EQ(a.exportOrdinals[7], 7);
  // The segment number fills the high 16 bits and the offset the low 16, so 3:0024 becomes
  // 0x00030024.
  EXPECT_EQ(a.exportAddresses[7], 0x00030024u);
  EXPECT_EQ(a.exportAddresses[4], 0x00010004u);  // TApp::Run, movable
  // The internal functions raise this from 4 to 7 when they join the exports.
  EXPECT_EQ(a.maxExportOrdinal, 7u);
}

TEST_F(NeReader, LibraryReport) {
  NeLayout layout;
  Bytes file = BuildNe(SampleNeLibrary(), &layout);
  // Makes sure the sample still puts the names past 64 KB; otherwise a reader that kept only 16
  // bits of their file offset would pass too.
  ASSERT_GT(layout.nonResidentNames, 0x10000u);
  ASSERT_EQ(Open("sample.dll", file), 1);
  EXPECT_TRUE(host.messages.empty());
  std::string modules;
  // The file refers to 30 modules, but 25 are kept, so the expected text stops at MOD25.
  for (int i = 1; i <= 25; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "   Import Module %03d: MOD%d\n", i, i);
    modules += line;
  }
  EXPECT_EQ(Listing(), R"(Disassembly of File: sample.dll


+++++++++++++++++++ SEGMENT INFO ++++++++++++++++++++++++
Number of Code/Data Segments = 02

    CSEG001  File Offset: 00000200  Size:0000  Flags:0x0010 -> CODE, MOVEABLE
    DSEG002  File Offset: 00010200  Size:0010  Flags:0x0011 -> DATA, MOVEABLE

+++++++++++++++++++ MENU INFORMATION ++++++++++++++++++

        There Are No Menu Resources in This Application

+++++++++++++++++ DIALOG INFORMATION ++++++++++++++++++

        There Are No Dialog Resources in This Application

+++++++++++++++++++ IMPORTED FUNCTIONS ++++++++++++++++++
Number of Imported Modules =   25 (decimal)

)" + modules + R"(
+++++++++++++++++++ ENTRY TABLE FUNCTIONS ++++++++++++++++++
Number of Entry Table Functions = 0005 (decimal)


 Addr:0000.0000 Ord:0000d Type:00h Name: LIBRARY 
 Addr:0000.0000 Ord:0000d Type:00h Name: A library 
 Addr:0001.0100 Ord:0006d Type:01h Name: FIRST {Exported}
 Addr:0002.0002 Ord:0008d Type:FFh Name: FAR {Exported}
 Addr:0001.FFF0 Ord:0009d Type:FFh Name: MOVED {Exported}




+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++
Program Entry Point Not Available


)");
  const kesdrunState& a = *app;
  EXPECT_EQ(a.importModuleCount, 25u);
  EXPECT_EQ(a.nonResidentNameCount, 3u);
  // Slots 1 to 5 stay empty; the first entry takes slot 6.
  EXPECT_EQ(a.neEntryCount, 10);
  EXPECT_EQ(a.neEntryType[5], 0);
  EXPECT_EQ(a.neEntrySegment[6], 1);
  EXPECT_EQ(a.neEntryOffset[7], 0x0200);
  EXPECT_EQ(a.neEntryFlags[7], 0);
  // A length field of 0 is 64 KB for everything but the printed field.
  EXPECT_EQ(a.sectionTable[0].rawSize, 0x10000u);
  EXPECT_EQ(a.codeLength, 0x10000u);
  // The segments start at 0x200 and 0x10200, which gives a distance of 0x10000, then the last
  // segment's 0x10 bytes and the extra 65535.
  EXPECT_EQ(a.codeReadLength, 0x10000u + 0x10u + 65535u);
  EXPECT_EQ(NeSegmentByteLength(a.neSegmentTable[0]), 0x10000u);
  EXPECT_EQ(a.dataFileOffset, 0x10200u);
}

TEST_F(NeReader, TheDataObjectIsTheLastDataSegment) {
  NeDef ne = SampleNeProgram();
  ne.segments.push_back({kNeDataSegment, Bytes(0x50, 'e')});
  ASSERT_EQ(Open("twodata.exe", BuildNe(ne)), 1);
  ASSERT_EQ(app->neDataSegments[0], 2u);
  EXPECT_EQ(app->neDataSegments[2], 4u);
  // The segment number 4 is index 3 in the section table, which counts from 0.
  EXPECT_EQ(app->dataFileOffset, app->sectionTable[3].rawOffset);
  EXPECT_EQ(app->dataSize, 0x50u);
}

TEST_F(NeReader, ZeroSegmentsEndTheOpen) {
  NeDef ne;
  ne.moduleName = "FONT";
  ne.resources = {{0x8008, {{0x8001, "", Bytes(0x200, 0)}}}};
  EXPECT_EQ(Open("font.fon", BuildNe(ne)), 0);
  // The file has resources but no segments; the open ends with one message and one beep, and no
  // work file is left open.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Tarvost Message: This 16 Bit Windows NE File has zero Segments"});
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(app->workFile, nullptr);
}

TEST_F(NeReader, ASmallFileOpensWithWhatItHolds) {
  // It ends before 248, where a PE file's section table is read again.
  NeDef tiny;
  tiny.segments = {{kNeCodeSegment, Bytes{0xCB}}};
  tiny.alignShift = 0;
  Bytes small = BuildNe(tiny);
  // Guards the premise: if the builder's output grew past 248 bytes, the short read would no
  // longer be exercised.
  ASSERT_LE(small.size(), 248u);
  EXPECT_EQ(Open("tiny.exe", small), 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_NE(Listing().find("CSEG001"), std::string::npos);
}

// Damaged or hostile tables: each opens without reading outside what the
// file supplied or the tables hold, and with the sound reading of the field.
TEST_F(NeReader, DamagedTables) {
  constexpr uint32_t ne = NeLayout::kHeader;
  // A case works in three steps: define changes the description before the file is built, damage
  // patches the finished bytes at offsets taken from the layout, and check looks at the opened
  // state and the listing text.
  struct Case {
    const char* what;
    std::function<void(NeDef&)> define;
    std::function<void(Bytes&, const NeLayout&)> damage;
    std::function<void(const kesdrunState&, const std::string& listing)> check;
  };
  auto none = [](Bytes&, const NeLayout&) {};
  const Case cases[] = {
      {"no non-resident table (offset and size 0), as in Wine's modules",
       [](NeDef& d) { d.description.clear(), d.nonResidentNames.clear(); }, none,
       [](const kesdrunState& a, const std::string&) {
         EXPECT_EQ(a.nonResidentNameCount, 0u);
         // WINMAIN, ordinal 1, is now the highest name, so ordinals 2 to 7 all become internal
         // functions.
         ASSERT_EQ(a.exportCount, 2u + 6u);  // the resident names and FUNC001 to FUNC006
         EXPECT_STREQ(a.exportNames[1], "WINMAIN");
         EXPECT_STREQ(a.exportNames[2], "FUNC001");
       }},
      {"a non-resident table at offset 0 with a size",
       [](NeDef& d) { d.description.clear(), d.nonResidentNames.clear(); },
       [](Bytes& b, const NeLayout&) { Put16(b, ne + 0x20, 0x40); },
       [](const kesdrunState& a, const std::string&) { EXPECT_EQ(a.nonResidentNameCount, 0u); }},
      {"a non-resident table of size 0",
       [](NeDef&) {}, [](Bytes& b, const NeLayout&) { Put16(b, ne + 0x20, 0); },
       [](const kesdrunState& a, const std::string&) { EXPECT_EQ(a.nonResidentNameCount, 0u); }},
      {"a non-resident table longer than its size says: its names run to the 0 length byte",
       [](NeDef&) {}, [](Bytes& b, const NeLayout&) { Put16(b, ne + 0x20, 2); },
       [](const kesdrunState& a, const std::string& listing) {
         // The size tells only whether there is a table; how far it runs is decided by its 0
         // length byte, so a size of 2 still gives all three names.
         EXPECT_EQ(a.nonResidentNameCount, 3u);
         EXPECT_NE(listing.find("Ord:0002d Type:01h Name: HELPER {Exported}"), std::string::npos);
       }},
      {"names whose ordinals lie past the entry table's slots",
       [](NeDef& d) { d.residentNames = {{"HIGH", 3500}, {"TOP", 0xFFFF}, {"WINMAIN", 1}}; }, none,
       [](const kesdrunState& a, const std::string& listing) {
         // The slots run from 0 to 3,499, so 3,500 is the first ordinal outside. The highest named
         // ordinal is held at the last slot, which leaves no entries behind it and hence no
         // internal functions.
         EXPECT_EQ(a.maxExportOrdinal, 3499u);
         EXPECT_EQ(listing.find("HIGH"), std::string::npos);
         EXPECT_EQ(listing.find("TOP"), std::string::npos);
         EXPECT_NE(listing.find("Name: WINMAIN {Exported}"), std::string::npos);
         EXPECT_EQ(listing.find("INTERNAL FUNCTIONS"), std::string::npos);
       }},
      {"ordinals without entries running past the slots",
       [](NeDef& d) {
         d.bundles.clear();
         // 14 runs of 255 pass the last slot, so the real entry added after them would be ordinal
         // 3,571 and must not be stored.
         for (int i = 0; i < 14; ++i) d.bundles.push_back({0, {}, 255});  // 3,570 ordinals
         d.bundles.push_back({1, {{0x01, 0x0010}}});
       },
       none,
       [](const kesdrunState& a, const std::string& listing) {
         // The slots end at 3,500 (the report then lists the first 2,001).
         EXPECT_EQ(a.neEntryType[kMaxEntrySlots - 1], 0);
         EXPECT_EQ(a.neEntryCount, 2001);
         // The highest named ordinal is still 4, so ordinal 2000 is internal function 2000 - 4 =
         // 1996. Ordinals without an entry are listed too, with type 00h.
         EXPECT_NE(listing.find("Ord:2000d Type:00h Name: FUNC1996 \n\n"), std::string::npos);
       }},
      {"internal functions once the export tables are full",
       [](NeDef& d) {
         d.residentNames.clear();
         // With the module name in front there is one name more than the tables can hold, so the
         // export count has to stop at the capacity before any internal function is added.
         for (int i = 0; i < kMaxExports; ++i) d.residentNames.push_back({"N" + std::to_string(i), 1});
         d.description.clear(), d.nonResidentNames.clear();
       },
       none,
       [](const kesdrunState& a, const std::string& listing) {
         EXPECT_EQ(a.exportCount, static_cast<uint32_t>(kMaxExports));
         EXPECT_EQ(listing.find("FUNC001"), std::string::npos);
       }},
      {"a segment without data in the file (sector 0)",
       [](NeDef& d) { d.segments.insert(d.segments.begin(), NeSegmentDef{kNeCodeSegment, {}}); }, none,
       [](const kesdrunState& a, const std::string&) {
         // A length of 0 means 64 KB for a segment that has data; with sector 0 it is an empty
         // segment. The lowest sector must skip it as well, or the code read would begin at the
         // start of the file.
         EXPECT_EQ(a.sectionTable[0].rawSize, 0u);
         EXPECT_EQ(a.neMinSector, 0x14u);
         EXPECT_EQ(a.codeFileOffset, 0x140u);
         EXPECT_EQ(a.codeLength, 0x70u);
       }},
      {"an alignment shift whose offsets pass 4 GB",
       [](NeDef&) {}, [](Bytes& b, const NeLayout&) { Put16(b, ne + 0x32, 28); },
       [](const kesdrunState& a, const std::string& listing) {
         // Sector 0x14 shifted by 28 needs 33 bits. Cut to 32 bits it would be 0x40000000, a
         // plausible but wrong offset.
         EXPECT_EQ(NeSegmentFileOffset(a, 0), 0x140000000ull);
         EXPECT_EQ(a.sectionTable[0].rawOffset, 0xFFFFFFFFu);  // past the file, not wrapped into it
         EXPECT_EQ(a.codeFileOffset, 0xFFFFFFFFu);
         EXPECT_EQ(a.codeReadLength, 65535u);  // the file holds none of it
         EXPECT_NE(listing.find("File Offset: FFFFFFFF"), std::string::npos);
       }},
      {"an alignment shift wider than any offset",
       [](NeDef&) {}, [](Bytes& b, const NeLayout&) { Put16(b, ne + 0x32, 70); },
       [](const kesdrunState& a, const std::string&) {
         // C++ leaves a shift of a 64-bit value by 70 undefined, so the count has to be tested
         // before it is used; the offset then takes the same largest value as one past 4 GB.
         EXPECT_EQ(a.sectionTable[0].rawOffset, 0xFFFFFFFFu);
         EXPECT_EQ(a.codeReadLength, 65535u);
       }},
      {"a new-header offset past 64 KB: the header and its tables at its low 16 bits",
       [](NeDef&) {}, [](Bytes& b, const NeLayout&) { Put32(b, 0x3C, 0x10000 + ne); },
       [](const kesdrunState& a, const std::string&) {
         EXPECT_EQ(a.importModuleCount, 2u);
         EXPECT_STREQ(a.importModules[1].name, "USER");
         EXPECT_EQ(a.residentNameCount, 2u);
         EXPECT_EQ(a.neEntryCount, 8);
         EXPECT_EQ(a.menuCount, 1u);
       }},
      {"module names beyond the file",
       [](NeDef&) {}, [](Bytes& b, const NeLayout& l) { Put16(b, l.moduleRefs, 0xFFF0); },
       [](const kesdrunState& a, const std::string&) {
         EXPECT_EQ(a.importModuleCount, 2u);
         // The unreadable module keeps its place with an empty name, so USER remains module 2.
         EXPECT_STREQ(a.importModules[0].name, "");
         EXPECT_STREQ(a.importModules[1].name, "USER");
       }},
      {"tables beyond the file",
       [](NeDef&) {},
       [](Bytes& b, const NeLayout&) {
         for (uint32_t field : {0x04u, 0x22u, 0x24u, 0x26u, 0x28u}) Put16(b, ne + field, 0xFFF0);
       },
       [](const kesdrunState& a, const std::string&) {
         // Only slot 0 is left, since it does not come from the entry table.
         EXPECT_EQ(a.neEntryCount, 1);
         EXPECT_EQ(a.importModuleCount, 0u);
         EXPECT_EQ(a.neSegmentTable[0].sector, 0);
         EXPECT_EQ(a.menuCount, 0u);
         EXPECT_EQ(a.residentNameCount, 0u);
       }},
      {"an entry table cut off by the end of the file",
       [](NeDef& d) {
         d.segments = {{kNeCodeSegment, {}}};
         d.resources.clear();
         d.description.clear(), d.nonResidentNames.clear();
         d.bundles = {{1, std::vector<NeEntryDef>(200, NeEntryDef{0x01, 0x10, 0})}};
       },
       [](Bytes& b, const NeLayout& l) { b.resize(l.entryTable + 2 + 3 * 100 + 1); },
       [](const kesdrunState& a, const std::string&) { EXPECT_EQ(a.neEntryCount, 101); }},
      {"a name table cut off by the end of the file",
       [](NeDef& d) {
         d.segments = {{kNeCodeSegment, {}}};
         d.resources.clear();
         d.description.clear(), d.nonResidentNames.clear();
         d.bundles.clear();
         d.residentNames = {{std::string(200, 'A'), 1}, {"CUT", 2}};
       },
       [](Bytes& b, const NeLayout& l) { b.resize(l.residentNames + 8 + 203 + 3); },
       [](const kesdrunState& a, const std::string&) {
         EXPECT_EQ(a.residentNameCount, 2u);
         // The 200-character name is itself cut to the name field, less one byte for the
         // terminating zero.
         EXPECT_EQ(std::strlen(a.exportNames[1]), size_t(kNameField - 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new sample and Open makes a new state, so damage does not carry over
    // from one case to the next.
    NeDef def = SampleNeProgram();
    c.define(def);
    NeLayout layout;
    Bytes file = BuildNe(def, &layout);
    c.damage(file, layout);
    ASSERT_EQ(Open("damaged.exe", file), 1);
    // The host outlives the states and its messages are not cleared in this loop, so a message
    // from one case also makes the following ones fail; look at the first failure.
    EXPECT_TRUE(host.messages.empty());
    c.check(*app, Listing());
  }
}

TEST_F(NeReader, NothingOfAPreviousPeFileSurvives) {
  ASSERT_EQ(Open("prog.exe", SampleProgram()), 1);
  // These must be non-zero after the PE file, or finding 0 after the NE file would prove nothing.
  // OpenAgain keeps the same state, so the NE open itself has to reset them.
  ASSERT_NE(app->dataRva, 0u);
  ASSERT_NE(app->imageBase, 0u);
  ASSERT_EQ(OpenAgain("sample.exe", BuildNe(SampleNeProgram())), 1);
  EXPECT_EQ(app->isPeFile, 0);
  EXPECT_EQ(app->dataRva, 0u);
  EXPECT_EQ(app->imageBase, 0u);
  EXPECT_EQ(app->entryPointRva, 0u);
  EXPECT_EQ(app->hasSecondCodeObject, 0u);
}

}  // namespace
