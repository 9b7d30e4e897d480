// Golden texts of the header report for each kind of file.
#include <string>

#include "loader_fixture.h"

namespace {

// Tests that compare Listing() take the whole report, so a changed space or blank line fails them.
// The expected addresses follow from the layout that PeBuilder and BuildLe choose, and changing
// the padding or order there changes these texts as well.
class HeaderReport : public LoaderTest {
 protected:
  // The code listing starts at codeStartLine with the heading.
  void ExpectCodeStartAtHeading() {
    // codeStartLine counts from zero. It is checked against the number of lines first: a failed
    // ASSERT leaves this method before the index below could run past the end.
    auto lines = Lines();
    ASSERT_LT(app->codeStartLine, lines.size());
    EXPECT_EQ(lines[app->codeStartLine], "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
  }

  // The lines from the one equal to `first` up to (without) the one equal to `end`.
  std::string Block(const std::string& first, const std::string& end) {
    // Nothing is taken until the first line turns up, so an earlier line equal to end does not
    // matter. A missing first line gives an empty text, and a missing end line gives the rest of
    // the report.
    std::string text;
    bool in = false;
    for (const std::string& l : Lines()) {
      if (l == first) in = true;
      if (in && l == end) break;
      if (in) text += l + "\n";
    }
    return text;
  }
};

TEST_F(HeaderReport, RawBinary) {
  // 40 bytes are 28h, which appears as the code size, the data size and the size of the single
  // object.
  ASSERT_EQ(Open("x.bin", Bytes(40, 0x90), Answer("0")), 1);
  EXPECT_EQ(Listing(), R"(Disassembly of File: x.bin
Code Offset = 00000000, Code Size = 00000028
Data Offset = 00000000, Data Size = 00000028

Number of Objects = 0001 (dec), Imagebase = 00000000h

   Object01:          RVA: 00000000 Offset: 00000000 Size: 00000028 Flags: 00000000


Number of Imported Modules =    0 (decimal)


+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++

+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++
Number of Exported Functions = 0000 (decimal)




+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++
//********************** Start of Code in Object BinaryCode **************
Program Entry Point Not Available


)");
  // Counted from zero: the file line is 0, the object line is 6, and twenty lines come before the
  // heading.
  EXPECT_EQ(app->codeStartLine, 20u);
  ExpectCodeStartAtHeading();
}

TEST_F(HeaderReport, PeWithoutResources) {
  PeBuilder pe;
  // 180h bytes of code are padded to 200h in the file, and the report shows the padded size.
  pe.entrySection = pe.AddCode(".text", Bytes(0x180, 0x90));
  // The section starts at RVA 1000h and file offset 200h, so the entry point shows as 400000h +
  // 1000h + 20h = 00401020h and as file offset 220h.
  pe.entryOffset = 0x20;
  pe.AddData(".data", Bytes(0x10, 1));
  pe.AddSection(".reloc", 0x42000040, Bytes(0x10, 0));
  ASSERT_EQ(Open("plain.exe", pe.Build()), 1);
  EXPECT_EQ(Listing(), R"(Disassembly of File: plain.exe
Code Offset = 00000200, Code Size = 00000200
Data Offset = 00000400, Data Size = 00000200

Number of Objects = 0003 (dec), Imagebase = 00400000h

   Object01: .text    RVA: 00001000 Offset: 00000200 Size: 00000200 Flags: 60000020
   Object02: .data    RVA: 00002000 Offset: 00000400 Size: 00000200 Flags: C0000040
   Object03: .reloc   RVA: 00003000 Offset: 00000600 Size: 00000200 Flags: 42000040


+++++++++++++++++++ MENU INFORMATION ++++++++++++++++++

        There Are No Menu Resources in This Application

+++++++++++++++++ DIALOG INFORMATION ++++++++++++++++++

        There Are No Dialog Resources in This Application

+++++++++++++++++++ IMPORTED FUNCTIONS ++++++++++++++++++
Number of Imported Modules =    0 (decimal)


+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++

+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++
Number of Exported Functions = 0000 (decimal)




+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++
//********************** Start of Code in Object .text **************
Program Entry Point = 00401020 (plain.exe File Offset:00000220)


)");
  EXPECT_EQ(app->hasImports, 0);
  ExpectCodeStartAtHeading();
}

TEST_F(HeaderReport, PeWithMenuDialogImportsAndExports) {
  // Five section table entries bring the headers to 240h, padded to 400h, so .text starts at 400h
  // here and not at 200h as in the test before.
  ASSERT_EQ(Open("prog.exe", SampleProgram()), 1);
  // Menu ids 100, 101 and 200 appear in hex, the & marks are gone, and the id column sits two
  // spaces after the longest item, "About...". The third control's text stops at its line break.
  // Functions without a name get a numbered one, counted per module for imports. The sixth export,
  // at RVA 0800h below the first section, is not listed.
  EXPECT_EQ(Listing(), R"(Disassembly of File: prog.exe
Code Offset = 00000400, Code Size = 00000400
Data Offset = 00000800, Data Size = 00000200

Number of Objects = 0005 (dec), Imagebase = 00400000h

   Object01: .text    RVA: 00001000 Offset: 00000400 Size: 00000400 Flags: 60000020
   Object02: .data    RVA: 00002000 Offset: 00000800 Size: 00000200 Flags: C0000040
   Object03: .idata   RVA: 00003000 Offset: 00000A00 Size: 00000200 Flags: C0000040
   Object04: .edata   RVA: 00004000 Offset: 00000C00 Size: 00000200 Flags: 40000040
   Object05: .rsrc    RVA: 00005000 Offset: 00000E00 Size: 00000200 Flags: 40000040


+++++++++++++++++++ MENU INFORMATION ++++++++++++++++++

Number of Menus =    1 (decimal)


MenuID_0064

      File {Popup}
           Open      [ID=0064h]
           Exit      [ID=0065h]

      Help {Popup}
           About...  [ID=00C8h]

+++++++++++++++++ DIALOG INFORMATION ++++++++++++++++++

Number of Dialogs =    1 (decimal)

Name: ABOUTBOX, # of Controls=003, Caption:"About"
     001 - ControlID:0001, Control Class:"" Control Text:"OK" 
     002 - ControlID:0065, Control Class:"EDIT" Control Text:"text" 
     003 - ControlID:FFFF, Control Class:"" Control Text:"Line one" 

+++++++++++++++++++ IMPORTED FUNCTIONS ++++++++++++++++++
Number of Imported Modules =    2 (decimal)

   Import Module 001: KERNEL32.dll
   Import Module 002: WSOCK32.dll

+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++

   Import Module 001: KERNEL32.dll

 Addr:00003074 hint(009B) Name: ExitProcess
 Addr:80000003 hint(0003) Name: KERNEL32:NoName0000
 Addr:00003082 hint(0010) Name: GetVersion
 Addr:80000009 hint(0009) Name: KERNEL32:NoName0001

   Import Module 002: WSOCK32.dll

 Addr:80000007 hint(0007) Name: WSOCK32:NoName0000

+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++
Number of Exported Functions = 0005 (decimal)


 Addr:00401000 Ord:   1 (0001h) Name: Alpha
 Addr:00401010 Ord:   2 (0002h) Name: ExpFn0000()
 Addr:00401020 Ord:   3 (0003h) Name: Gamma
 Addr:00401030 Ord:   4 (0004h) Name: TDialog::Execute(void)
 Addr:00401040 Ord:   5 (0005h) Name: ExpFn0001()


+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++
//********************** Start of Code in Object .text **************
Program Entry Point = 00401010 (prog.exe File Offset:00000410)


)");
  ExpectCodeStartAtHeading();
  // The import records carry the slot addresses the passes look for.
  EXPECT_EQ(app->importModules[0].functions[2].slotAddress, 0x400000u + 0x3000 + 0x58 + 8);
  EXPECT_STREQ(app->exportModuleName, "prog.exe");
}

TEST_F(HeaderReport, TheMenuExampleIndentsItemsUnderTheirPopup) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  // Flag 10h opens a popup and 80h marks the last item of a level, so 90h is the last entry of the
  // top level, and the two items after it belong to the popup.
  pe.AddResources({{4, 0, "MAINMENU", MenuTemplate({{0x90, 0, "&File"}, {0, 100, "&Open"}, {0x80, 101, "E&xit"}})}});
  ASSERT_EQ(Open("menu.exe", pe.Build()), 1);
  // The longest item here has four characters, so the ids stand closer than in the sample
  // program's menu.
  EXPECT_EQ(Block("+++++++++++++++++++ MENU INFORMATION ++++++++++++++++++",
                  "+++++++++++++++++ DIALOG INFORMATION ++++++++++++++++++"),
            R"(+++++++++++++++++++ MENU INFORMATION ++++++++++++++++++

Number of Menus =    1 (decimal)


MAINMENU

      File {Popup}
           Open  [ID=0064h]
           Exit  [ID=0065h]

)");
  // A named menu has 0 as its id; the report prints the name in its place.
  EXPECT_EQ(app->menus[0].menuId, 0u);
  ExpectCodeStartAtHeading();
}

TEST_F(HeaderReport, DllWithASecondCodeObject) {
  PeBuilder pe;
  // The bit 2000h marks the file as a DLL in the PE header.
  pe.characteristics = 0x210E;
  pe.AddCode(".text", Bytes(0x200, 0x90));
  pe.AddCode("CODE2", Bytes(0x100, 0xCC));
  pe.AddData(".data", Bytes(0x10, 1));
  ExportDef e;
  e.dllName = "second.dll";
  e.base = 10;
  // One function lies in each code section, at RVA 1000h in .text and 2000h in CODE2, and both are
  // listed. Ordinals are the base plus the index: 10 and 11.
  e.functions = {0x1000, 0x2000};
  e.names = {{"Start", 0}, {"Other", 1}};
  pe.AddExports(e);
  ASSERT_EQ(Open("second.dll", pe.Build()), 1);
  // Code Size counts .text alone, 200h; the second code section is checked through the fields
  // below.
  EXPECT_EQ(Listing(), R"(Disassembly of File: second.dll
Code Offset = 00000400, Code Size = 00000200
Data Offset = 00000800, Data Size = 00000200

Number of Objects = 0004 (dec), Imagebase = 00400000h

   Object01: .text    RVA: 00001000 Offset: 00000400 Size: 00000200 Flags: 60000020
   Object02: CODE2    RVA: 00002000 Offset: 00000600 Size: 00000200 Flags: 60000020
   Object03: .data    RVA: 00003000 Offset: 00000800 Size: 00000200 Flags: C0000040
   Object04: .edata   RVA: 00004000 Offset: 00000A00 Size: 00000200 Flags: 40000040


+++++++++++++++++++ MENU INFORMATION ++++++++++++++++++

        There Are No Menu Resources in This Application

+++++++++++++++++ DIALOG INFORMATION ++++++++++++++++++

        There Are No Dialog Resources in This Application

+++++++++++++++++++ IMPORTED FUNCTIONS ++++++++++++++++++
Number of Imported Modules =    0 (decimal)


+++++++++++++++++++ IMPORT MODULE DETAILS +++++++++++++++

+++++++++++++++++++ EXPORTED FUNCTIONS ++++++++++++++++++
Number of Exported Functions = 0002 (decimal)


 Addr:00401000 Ord:  10 (000Ah) Name: Start
 Addr:00402000 Ord:  11 (000Bh) Name: Other


+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++
//********************** Start of Code in Object .text **************
Program Entry Point Not Available


)");
  EXPECT_EQ(app->hasSecondCodeObject, 1u);
  EXPECT_STREQ(app->secondCodeObjectName, "CODE2");
  // This is an RVA, without the image base.
  EXPECT_EQ(app->secondCodeObjectBase, 0x2000u);
  // The 100h bytes of CODE2 count with their padding, as 200h.
  EXPECT_EQ(app->codeExtraLength, 0x200u);
  ExpectCodeStartAtHeading();
}

TEST_F(HeaderReport, LeFileWithTwoObjects) {
  // The first object has 1234h bytes and so needs two pages of 1000h; the second fits in one.
  LeDef s;
  s.objects = {{0x1234, 0, 0x2045, 2, "LCOD"}, {0x200, 0x10000, 0x0103, 1, ""}};
  ASSERT_EQ(Open("drv.386", BuildLe(s)), 1);
  // The table offsets are printed as file positions, with the LE header's own 80h included:
  // objects at 80h + C4h = 144h, pages two 24-byte entries later at 174h, and the next table three
  // 4-byte entries after that at 180h.
  EXPECT_EQ(Listing(), R"(Disassembly of Linear Executable (LE) File: drv.386

Operating System Type = 0004 {Windows 386}
CPU Type = 0002 {80386 or upwardly compatible CPU is required to execute this module.}

Module Flags = 00038000
          * Protected Memory Virtual Device Driver module.

Number of Module Pages = 00000003
Page Size = 00001000
Page Offset Shift = 00000200

Number of Objects = 00000002, Object Table Offset = 00000144

Object01 Table Name: LCOD
                   Page Table Index = 1
                   Virtual Size = 00001234 hex
                   Relocation Base Address = 00000000 hex
                   Number of Page Table Entries = 00000002
                   Object Flags = 00002045
                                  * Readable Object
                                  * Executable Object
                                  * Object has Preload Pages
                                  * Big/Default Bit is Set

Object02 Table Name:  n/a
                   Page Table Index = 3
                   Virtual Size = 00000200 hex
                   Relocation Base Address = 00010000 hex
                   Number of Page Table Entries = 00000001
                   Object Flags = 00000103
                                  * Readable Object
                                  * Writeable Object
                                  * Object has Zero Filled Pages
                                  * Object is Resident and Contiguous
                                  * Big/Default Bit is Not Set

Object Page Table Offset = 00000174
Data Pages Offset = 00000400
Import Module Table Offset = 00000188
Import Process Table Offset = 00000188
Object Iterated Pages Offset = 00000000
# Resource Table Entries = 00000000, Resource Table Offset = 00000180
Resident Name Table Offset = 00000180



+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++
//********************** Start of Code in Object Linear Executable **************
Program Entry Point Not Available


)");
  ExpectCodeStartAtHeading();
  EXPECT_EQ(app->isLeFile, 1);
  // This and the next value are the file offset of the data pages, 400h.
  EXPECT_EQ(app->codeFileOffset, 0x400u);
  EXPECT_EQ(app->dataRva, 0x400u);
  EXPECT_EQ(app->leObjectStart[0], 0u);
  // The first object's two pages take up 2000h bytes, and the second object starts right after
  // them, although the first one's size is 1234h.
  EXPECT_EQ(app->leObjectStart[1], 0x2000u);
}

}  // namespace
