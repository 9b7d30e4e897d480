// Goto, execute and return, and the hex displays in a running tarvost, on
// real PE and NE modules of the test machine, a small program of calls and
// jumps, a raw file and a synthetic 16-bit listing: the commands are posted
// to the frame and their dialogs answered by the script.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gadgetwi.h"
#include "image_builder.h"
#include "kesdrun_window.h"
#include "listing_store.h"
#include "sdi_dec_frame.h"
#include "tarvost_res.h"
#include "viewer_fixture.h"
#include "win_dialog_watcher.h"

namespace {

using namespace imagebuilder;

// A real program no one on the team wrote (from the Wine package).
constexpr const char* kRealModule = "Z:\\usr\\lib\\i386-linux-gnu\\wine\\i386-windows\\expand.exe";

// A program of calls and jumps:
//   401000 call 401010      401010 call 401020      401020 jmp 401030
//   401005 jmp 401020       401015 ret              401030 ret
//   40100A ret                                      401031 jmp 401032 (into itself)
// and a data section of 9,216 bytes.
Bytes ChainProgram() {
  Bytes code = {0xE8, 0x0B, 0, 0, 0, 0xE9, 0x16, 0, 0, 0, 0xC3};
  code.resize(0x10, 0x90);
  code.insert(code.end(), {0xE8, 0x0B, 0, 0, 0, 0xC3});
  code.resize(0x20, 0x90);
  code.insert(code.end(), {0xEB, 0x0E});
  code.resize(0x30, 0x90);
  code.insert(code.end(), {0xC3, 0xEB, 0xFF, 0xC3});
  Bytes data(0x2400);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  PeBuilder pe;
  pe.AddCode(".text", code);
  pe.AddData(".data", data);
  pe.entrySection = 0;
  pe.entryOffset = 0;
  return pe.Build();
}

class NavigationTest : public ViewerTest {
 protected:
  void OpenFile(const std::string& name, std::function<void()> laterBoxes = nullptr) {
    OpenWith(name, AnalyseExaminedFile, std::move(laterBoxes));
    ASSERT_TRUE(watcher.Done());
    ASSERT_EQ(app->listingLoaded, 1);
  }
  void OpenReal() {
    ::CopyFileA(kRealModule, (folder + "\\expand.exe").c_str(), FALSE);
    OpenFile("expand.exe");
  }
  void OpenChain() {
    WriteFile("chain.exe", ChainProgram());
    OpenFile("chain.exe");
  }
  void Command(UINT id) {
    ::PostMessageA(Frame(), WM_COMMAND, id, 0);
    Pump();
  }
  // Goto Code Location with the address typed into its dialog.
  void GotoAddress(const std::string& typed) {
    watcher.Expect("Goto Code Location (32 Bit)", [typed](HWND box) {
      DialogScript::SetItemText(box, IDC_GOTOLINE, typed);
      DialogScript::Click(box, IDOK);
    });
    Command(CM_GOTOCODELOCATION);
    ASSERT_TRUE(watcher.Done());
  }
  std::string ListingLine(uint32_t line) {
    char text[kMaxLineLength + 1];
    ReadListingLine(*app, line, text);
    return text;
  }
  // The line of an address, found by reading the listing from the top.
  uint32_t LineOf(uint32_t address) {
    char field[16];
    std::snprintf(field, sizeof field, ":%08X", address);
    for (uint32_t i = 0; i < app->lineCount; ++i) {
      if (ListingLine(i).compare(0, 9, field) == 0) return i;
    }
    return UINT32_MAX;
  }
  uint32_t BarLine() const { return app->topLine + app->barRow; }
  bool ButtonEnabled(int id) { return ::SendMessageA(ToolBar(), TB_ISBUTTONENABLED, id, 0) != 0; }
  void KeyWithCtrl(UINT key) {
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    ::PostMessageA(Listing(), WM_KEYDOWN, key, 0);
    Pump();
    BYTE none[256] = {};
    ::SetKeyboardState(none);
  }
  std::vector<std::string> ListRows(HWND dialog, int id) {
    HWND list = ::GetDlgItem(dialog, id);
    std::vector<std::string> rows;
    LRESULT n = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[128] = "";
      ::SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    return rows;
  }
};

std::string Hex8(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// The texts of a dialog's static controls, in order.
std::vector<std::string> Statics(HWND box) {
  std::vector<std::string> texts;
  for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    char cls[16], text[1024];
    ::GetClassNameA(c, cls, sizeof cls);
    ::GetWindowTextA(c, text, sizeof text);
    if (std::string(cls) == "Static") texts.push_back(text);
  }
  return texts;
}

LRESULT EditLimit(HWND box, int id) { return ::SendMessageA(::GetDlgItem(box, id), EM_GETLIMITTEXT, 0, 0); }

TEST_F(NavigationTest, GotoCommandsOnARealProgram) {
  Start();
  const int commands[] = {CM_GOTOCODESTART, CM_GOTOENTRYPOINT, CM_GOTOPAGE, CM_GOTOCODELOCATION,
                          CM_EXECUTEJUMP,   CM_RETURNFROMJUMP, CM_EXECUTECALL, CM_RETURNFROMCALL,
                          CM_HEXDATAOBJECT, CM_HEXCODEDATA};
  for (int id : commands) EXPECT_FALSE(ButtonEnabled(id)) << id;
  OpenReal();
  // The header report is on top: no code there to execute or show.
  for (int id : {CM_GOTOCODESTART, CM_GOTOENTRYPOINT, CM_GOTOPAGE, CM_GOTOCODELOCATION, CM_HEXDATAOBJECT}) {
    EXPECT_TRUE(ButtonEnabled(id)) << id;
  }
  for (int id : {CM_EXECUTEJUMP, CM_RETURNFROMJUMP, CM_EXECUTECALL, CM_RETURNFROMCALL, CM_HEXCODEDATA}) {
    EXPECT_FALSE(ButtonEnabled(id)) << id;
  }

  // Goto Code Location to the entry address: its line, counted in the
  // listing itself, stands on the bar and in the status text.
  ASSERT_TRUE(app->entryLineFound);
  const uint32_t entry = app->entryPointAddress;
  const uint32_t line = LineOf(entry);
  ASSERT_NE(line, UINT32_MAX);
  GotoAddress(Hex8(entry));
  EXPECT_EQ(BarLine(), line);
  EXPECT_EQ(StatusText().rfind("Line:" + std::to_string(line) + " ", 0), 0u) << StatusText();
  EXPECT_TRUE(app->lineEntries[line] & kLineFound);
  EXPECT_EQ(app->lineMarkers[line], 0x0900);
  EXPECT_EQ(app->lastSearchHit, line + 1);
  EXPECT_EQ(app->gotoMode, 0);
  EXPECT_TRUE(ButtonEnabled(CM_HEXCODEDATA));  // code on top now

  // An address inside that item lands on it too.
  const uint32_t next = LineOf(entry + 1);
  if (next == UINT32_MAX) {
    GotoAddress(Hex8(entry + 1));
    EXPECT_EQ(BarLine(), line);
  }

  // Goto Page offers the page on top and goes to the page typed.
  std::string offered;
  std::vector<std::string> texts;
  LRESULT limit = 0;
  watcher.Expect("Goto Page", [&](HWND box) {
    offered = DialogScript::ItemText(box, IDC_GOTOPAGE);
    texts = Statics(box);
    limit = EditLimit(box, IDC_GOTOPAGE);
    DialogScript::SetItemText(box, IDC_GOTOPAGE, "2");
    DialogScript::Click(box, IDOK);
  });
  const uint32_t shownPage = app->printFromPage;
  Command(CM_GOTOPAGE);
  ASSERT_TRUE(watcher.Done());
  char pageText[8];
  std::snprintf(pageText, sizeof pageText, "%4lu", static_cast<unsigned long>(shownPage));
  EXPECT_EQ(offered, pageText);
  EXPECT_EQ(texts, std::vector<std::string>{"Page #"});
  EXPECT_EQ(limit, 6);
  EXPECT_EQ(app->topLine, app->linesPerPrintPage - 4);

  Command(CM_GOTOCODESTART);
  EXPECT_EQ(BarLine(), app->codeStartLine);
  Command(CM_GOTOENTRYPOINT);
  EXPECT_EQ(BarLine(), app->entryLine);
  EXPECT_EQ(ListingLine(app->entryLine), "//******************** Program Entry Point ********");
}


TEST_F(NavigationTest, GotoCodeLocationAsksAgainAfterAnInvalidNumber) {
  Start();
  OpenChain();
  std::string second;
  std::vector<std::string> texts;
  LRESULT limit = 0;
  watcher.Expect("Goto Code Location (32 Bit)", [&](HWND box) {
    texts = Statics(box);
    limit = EditLimit(box, IDC_GOTOLINE);
    DialogScript::SetItemText(box, IDC_GOTOLINE, "40zz");
    DialogScript::Click(box, IDOK);
  });
  watcher.Expect("Error", DialogScript::Press(IDOK));
  watcher.Expect("Goto Code Location (32 Bit)", [&](HWND box) {
    second = DialogScript::ItemText(box, IDC_GOTOLINE);
    DialogScript::Click(box, IDCANCEL);
  });
  const uint32_t top = app->topLine;
  Command(CM_GOTOCODELOCATION);
  ASSERT_TRUE(watcher.Done());
  EXPECT_EQ(watcher.Texts()[2], "Code Offset Entry 40zz Is An Invalid Hex Number");
  EXPECT_EQ(second, "00004000");  // what was read of it
  EXPECT_EQ(app->topLine, top);
  EXPECT_EQ(limit, 8);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Code Offset (Hex)");
  EXPECT_EQ(texts[1],
            "Enter (in Hex) the value of the Code Offset you want to goto then press OK.\n\nIf the Code Offset "
            "entered is less than or greater than the available Code Offset values, it will be automatically set "
            "to the lowest or highest valid value.\n\nIf the Code Offset value entered is in the range of valid "
            "Code Offset values but not an exact match, the next lowest value will be selected automatically.");

  // Addresses outside the code are taken to its first or last item.
  GotoAddress("0");
  EXPECT_EQ(BarLine(), LineOf(0x401000));
  GotoAddress("FFFFFFFF");
  EXPECT_EQ(BarLine(), LineOf(app->codeEndAddress));
}

TEST_F(NavigationTest, ExecuteAndReturnOverAChainOfCalls) {
  Start();
  OpenChain();
  GotoAddress("401000");
  ASSERT_EQ(BarLine(), LineOf(0x401000));
  EXPECT_TRUE(ButtonEnabled(CM_EXECUTECALL));
  EXPECT_FALSE(ButtonEnabled(CM_EXECUTEJUMP));
  // The bar is green: its call can be followed.
  WindowPixels p = ReadWindowPixels(Listing());
  EXPECT_EQ(p.At(p.width - 3, RowY(app->barRow)), PixelRgb(0, 255, 0));

  Key(VK_RIGHT);  // call 401010
  EXPECT_EQ(BarLine(), LineOf(0x401010));
  EXPECT_EQ(app->callDepth, 1);
  EXPECT_TRUE(ButtonEnabled(CM_RETURNFROMCALL));
  Key(VK_RIGHT);  // call 401020
  EXPECT_EQ(BarLine(), LineOf(0x401020));
  EXPECT_EQ(app->callDepth, 2);
  EXPECT_FALSE(ButtonEnabled(CM_RETURNFROMJUMP));
  EXPECT_TRUE(ButtonEnabled(CM_EXECUTEJUMP));
  Key(VK_RIGHT);  // jmp 401030
  EXPECT_EQ(BarLine(), LineOf(0x401030));
  EXPECT_EQ(app->jumpDepth, 1);
  EXPECT_TRUE(ButtonEnabled(CM_RETURNFROMJUMP));
  EXPECT_FALSE(ButtonEnabled(CM_EXECUTEJUMP));  // ret
  // The bar is cyan again on a line that cannot be followed.
  p = ReadWindowPixels(Listing());
  EXPECT_EQ(p.At(p.width - 3, RowY(app->barRow)), PixelRgb(0, 255, 255));

  KeyWithCtrl(VK_LEFT);  // back from the jump
  EXPECT_EQ(BarLine(), LineOf(0x401020));
  EXPECT_EQ(app->jumpDepth, 0);
  EXPECT_FALSE(ButtonEnabled(CM_RETURNFROMJUMP));
  Key(VK_LEFT);  // back from the second call
  EXPECT_EQ(BarLine(), LineOf(0x401010));
  Key(VK_LEFT);  // and the first
  EXPECT_EQ(BarLine(), LineOf(0x401000));
  EXPECT_EQ(app->callDepth, 0);
  EXPECT_FALSE(ButtonEnabled(CM_RETURNFROMCALL));

  // A jump into the middle of an instruction has no line to go to.
  GotoAddress("401031");
  const uint32_t from = BarLine();
  ASSERT_TRUE(ButtonEnabled(CM_EXECUTEJUMP));
  watcher.Expect("Tarvost Message", DialogScript::Press(IDOK));
  Key(VK_RIGHT);
  ASSERT_TRUE(watcher.Done());
  EXPECT_EQ(watcher.Texts().back(), "Call/Jump Unsuccessful");
  EXPECT_EQ(BarLine(), from);
  EXPECT_EQ(app->jumpDepth, 0);
}

TEST_F(NavigationTest, ARightKeyAheadOfTheRedrawFollowsNoStaleTarget) {
  Start();
  OpenChain();
  GotoAddress("401000");
  ASSERT_TRUE(ButtonEnabled(CM_EXECUTECALL));
  // Two presses queued before the listing is drawn again: the second one
  // finds the bar on a line that has not been judged yet.
  ::PostMessageA(Listing(), WM_KEYDOWN, VK_RIGHT, 0);
  ::PostMessageA(Listing(), WM_KEYDOWN, VK_RIGHT, 0);
  Pump();
  EXPECT_EQ(BarLine(), LineOf(0x401010));
  EXPECT_EQ(app->callDepth, 1);
  Key(VK_RIGHT);  // judged now: call 401020
  EXPECT_EQ(BarLine(), LineOf(0x401020));
  EXPECT_EQ(app->callDepth, 2);
  EXPECT_EQ(app->callStack[2], static_cast<int32_t>(LineOf(0x401010)));
}

TEST_F(NavigationTest, TheHexDisplaysShowTheFilesBytes) {
  Start();
  OpenReal();
  GotoAddress(Hex8(app->entryPointAddress));
  ASSERT_EQ(app->barRow, 0u);
  const std::string file = ReadWholeFile(folder + "\\expand.exe");

  Command(CM_HEXCODEDATA);
  ASSERT_TRUE(app->hexDialog && app->hexDialog->Handle);
  HWND code = app->hexDialog->Handle;
  EXPECT_EQ(WindowText(code), "Hex Display");
  std::vector<std::string> rows = ListRows(code, IDC_HEXCODELIST);
  ASSERT_EQ(rows.size(), 320u);
  // The top line's bytes as the file holds them at its offset.
  const uint32_t at = app->entryPointAddress - app->imageBase - app->codeRva + app->codeFileOffset;
  std::string want = ":" + Hex8(app->entryPointAddress) + "    ";
  for (uint32_t i = 0; i < 8; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X ", static_cast<uint8_t>(file[at + i]));
    want += byte;
  }
  EXPECT_EQ(rows[0].substr(0, want.size()), want);
  EXPECT_NE(StatusText().find("@Offset " + Hex8(at) + "h"), std::string::npos) << StatusText();

  // It follows the view: one line down, and the top line is another item.
  uint32_t nextItem = app->topLine + 1;
  while (ListingLine(nextItem).compare(0, 1, ":") != 0) ++nextItem;
  app->topLine = nextItem;
  app->client->Invalidate(false);
  Pump();
  rows = ListRows(code, IDC_HEXCODELIST);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].substr(0, 9), ListingLine(nextItem).substr(0, 9));

  // Escape closes it; the command makes it anew.
  ::SetActiveWindow(code);
  ::SetFocus(::GetDlgItem(code, IDC_HEXCODELIST));
  ::PostMessageA(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
  Pump();
  EXPECT_FALSE(::IsWindow(code));
  EXPECT_EQ(app->hexDialogOpen, 0);
  Command(CM_HEXCODEDATA);
  EXPECT_EQ(app->hexDialogOpen, 1);

  // The data display: the data object, here less than a page.
  Command(CM_HEXDATAOBJECT);
  ASSERT_TRUE(app->datahDialog && app->datahDialog->Handle);
  HWND data = app->datahDialog->Handle;
  ASSERT_LT(app->dataSize, 8192u);
  char caption[96];
  std::snprintf(caption, sizeof caption, "Data Object Size = %lu Bytes,  Page 1 of 1",
                static_cast<unsigned long>(app->dataSize));
  EXPECT_EQ(WindowText(data), caption);
  rows = ListRows(data, IDC_HEXDATALIST);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].substr(0, 10), ":" + Hex8(app->imageBase + app->dataRva) + " ");
  for (int id : {IDC_HEXPREVPAGE, IDC_HEXNEXTPAGE, IDC_HEXPREVSEGMENT, IDC_HEXNEXTSEGMENT}) {
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(data, id))) << id;
  }

  // A new open closes both displays.
  OpenChain();
  EXPECT_FALSE(::IsWindow(code));
  EXPECT_FALSE(::IsWindow(data));
  EXPECT_EQ(app->hexDialogOpen, 0);
  EXPECT_EQ(app->datahDialogOpen, 0);
  EXPECT_EQ(app->hexDialog, nullptr);
}

}  // namespace

namespace {

TEST_F(NavigationTest, TheDataDisplayPagesThroughTheDataObject) {
  Start();
  OpenChain();
  Command(CM_HEXDATAOBJECT);
  HWND data = app->datahDialog->Handle;
  ASSERT_EQ(app->dataSize, 0x2400u);
  ASSERT_EQ(app->imageBase + app->dataRva, 0x402000u);
  EXPECT_EQ(WindowText(data), "Data Object Size = 9216 Bytes,  Page 1 of 2");
  std::vector<std::string> rows = ListRows(data, IDC_HEXDATALIST);
  ASSERT_EQ(rows.size(), 1024u);
  EXPECT_EQ(rows[1], ":00402008 08 09 0A 0B 0C 0D 0E 0F  ........");
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(data, IDC_HEXPREVPAGE)));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(data, IDC_HEXNEXTPAGE)));

  auto press = [&](int id) {
    ::PostMessageA(data, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(data, id)));
    Pump();
  };
  press(IDC_HEXNEXTPAGE);
  EXPECT_EQ(WindowText(data), "Data Object Size = 9216 Bytes,  Page 2 of 2");
  rows = ListRows(data, IDC_HEXDATALIST);
  ASSERT_EQ(rows.size(), 128u);  // 1,024 bytes
  EXPECT_EQ(rows[0], ":00404000 00 01 02 03 04 05 06 07  ........");
  EXPECT_EQ(rows[4], ":00404020 20 21 22 23 24 25 26 27   !\"#$%&'");
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(data, IDC_HEXPREVPAGE)));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(data, IDC_HEXNEXTPAGE)));
  press(IDC_HEXNEXTPAGE);  // past the last page: a beep, the page stays
  EXPECT_EQ(app->datahPage, 2);
  press(IDC_HEXPREVPAGE);
  EXPECT_EQ(WindowText(data), "Data Object Size = 9216 Bytes,  Page 1 of 2");
}

}  // namespace

namespace {

// A 16-bit listing as the 16-bit pass writes one, over an NE file's
// segment table: code segment 1 at 200h (items of 3 bytes from 10h on,
// a near jump at 40h), data segments 2 (at 400h) and 3 (at 600h).
int WriteSixteenBitListing(kesdrunApp& a) {
  if (!WriteTestListing(a, 0)) return 0;
  a.isNeFile = 1;
  a.imageBase = a.codeRva = 0;
  a.segmentCount = a.neSegmentCount = 3;
  a.neAlignShift = 9;
  a.neSegmentTable[0] = {1, 0x60, 0, 0};
  a.neSegmentTable[1] = {2, 0x30, kNeSegmentData, 0};
  a.neSegmentTable[2] = {3, 0x2010, kNeSegmentData, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    a.sectionTable[i].rawSize = a.neSegmentTable[i].length;
    a.sectionTable[i].rawOffset = a.neSegmentTable[i].sector << 9;
  }
  a.neDataSegments[0] = 2;
  a.neDataSegments[1] = 2;
  a.neDataSegments[2] = 3;
  a.datahSegment = a.datahSegmentCount = 2;
  WriteListingLine(a, "Disassembly of File: ne.exe");
  WriteBlankListingLine(a);
  a.codeStartLine = a.lineCount;
  WriteListingLine(a, "//********************** Start of Code in Segment: 1 **************");
  a.neSegmentStartLine[0] = a.lineCount;
  for (uint32_t offset = 0x10; offset < 0x60; offset += 3) {
    // The text at column 34.
    char line[80];
    if (offset == 0x40) {
      std::snprintf(line, sizeof line, ":0001.%04X %-22s %s", offset, "EB0A", "jmp 004F");
    } else {
      std::snprintf(line, sizeof line, ":0001.%04X %-22s %s", offset, "909090", "nop");
    }
    WriteListingLine(a, line);
  }
  a.neSegmentEndLine[0] = a.neSegmentStartLine[1] = a.neSegmentEndLine[1] = a.lineCount;
  a.neSegmentStartLine[2] = a.neSegmentEndLine[2] = a.lineCount;
  for (int i = 0; i < 200; ++i) WriteBlankListingLine(a);
  a.lineCount -= 100;
  FlushListing(a);
  return 1;
}

TEST_F(NavigationTest, SixteenBitGotoExecuteAndHexDisplays) {
  Start();
  Bytes file(0x4800);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i % 251);
  WriteFile("ne.exe", file);
  OpenWith("ne.exe", WriteSixteenBitListing);
  ASSERT_EQ(app->listingLoaded, 1);

  std::string offered;
  std::vector<std::string> texts;
  LRESULT limits[2] = {};
  watcher.Expect("Goto Code Location (16 Bit)", [&](HWND box) {
    offered = DialogScript::ItemText(box, IDC_GOTONEOFFSET) + " " + DialogScript::ItemText(box, IDC_GOTONESEGMENT);
    texts = Statics(box);
    limits[0] = EditLimit(box, IDC_GOTONEOFFSET);
    limits[1] = EditLimit(box, IDC_GOTONESEGMENT);
    DialogScript::SetItemText(box, IDC_GOTONEOFFSET, "13");
    DialogScript::SetItemText(box, IDC_GOTONESEGMENT, "2");
    DialogScript::Click(box, IDOK);
  });
  watcher.Expect("Error", DialogScript::Press(IDOK));
  watcher.Expect("Goto Code Location (16 Bit)", [](HWND box) {
    DialogScript::SetItemText(box, IDC_GOTONESEGMENT, "0");
    DialogScript::Click(box, IDOK);
  });
  watcher.Expect("Error", DialogScript::Press(IDOK));
  watcher.Expect("Goto Code Location (16 Bit)", [](HWND box) {
    DialogScript::SetItemText(box, IDC_GOTONEOFFSET, "14");
    DialogScript::SetItemText(box, IDC_GOTONESEGMENT, "1");
    DialogScript::Click(box, IDOK);
  });
  Command(CM_GOTOCODELOCATION);
  ASSERT_TRUE(watcher.Done());
  EXPECT_EQ(offered, "0000 0000");
  EXPECT_EQ(limits[0], 4);
  EXPECT_EQ(limits[1], 4);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Code Offset (Hex)");
  EXPECT_EQ(texts[1], "Code Seg (Decimal)");
  EXPECT_EQ(texts[2],
            "Enter (in Decimal) the value of the Code Segment and Enter (in Hex) the value of the Code Offset you "
            "want to goto then press OK.\n\nIf the value of the Offset entered are less than or greater than the "
            "available Code Offset values, it will be automatically set to the lowest or highest valid value.\n\n"
            "If the Code Offset value entered is in the range of valid Code Offset values but not an exact match, "
            "the nearest value will be selected automatically.");
  EXPECT_EQ(watcher.Texts()[2], "Code Segment Entry 2 Is An Invalid Code Segment Number");
  EXPECT_EQ(watcher.Texts()[4], "Code Segment Entry 0 Is Not a Valid Code Segment Number");
  // 14h lies inside the item at 13h: the nearest item is taken.
  EXPECT_EQ(ListingLine(BarLine()).substr(0, 10), ":0001.0013");
  EXPECT_NE(StatusText().find("Code Data @: 0001.0013 @Offset 00000213h in"), std::string::npos) << StatusText();

  // A near jump goes to its offset in the bar line's segment.
  watcher.Expect("Goto Code Location (16 Bit)", [](HWND box) {
    DialogScript::SetItemText(box, IDC_GOTONEOFFSET, "40");
    DialogScript::Click(box, IDOK);
  });
  Command(CM_GOTOCODELOCATION);
  ASSERT_TRUE(watcher.Done());
  ASSERT_TRUE(ButtonEnabled(CM_EXECUTEJUMP));
  Key(VK_RIGHT);
  EXPECT_EQ(ListingLine(BarLine()).substr(0, 10), ":0001.004F");
  KeyWithCtrl(VK_LEFT);
  EXPECT_EQ(ListingLine(BarLine()).substr(0, 10), ":0001.0040");

  // The code display shows the segment's bytes from the top line on.
  Command(CM_HEXCODEDATA);
  std::vector<std::string> rows = ListRows(app->hexDialog->Handle, IDC_HEXCODELIST);
  ASSERT_EQ(rows.size(), 4u);  // 20h bytes left in the segment
  char want[64];
  std::snprintf(want, sizeof want, ":0001.0040    %02X %02X", 0x240 % 251, 0x241 % 251);
  EXPECT_EQ(rows[0].substr(0, 19), want);

  // The data display starts on the last data segment; the segment buttons
  // step through them.
  Command(CM_HEXDATAOBJECT);
  HWND data = app->datahDialog->Handle;
  EXPECT_EQ(WindowText(data), "Data Seg 3 Size = 8208 Bytes,  Page 1 of 2");
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(data, IDC_HEXPREVSEGMENT)));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(data, IDC_HEXNEXTSEGMENT)));
  ::PostMessageA(data, WM_COMMAND, MAKEWPARAM(IDC_HEXNEXTPAGE, BN_CLICKED), 0);
  Pump();
  EXPECT_EQ(WindowText(data), "Data Seg 3 Size = 8208 Bytes,  Page 2 of 2");
  ::PostMessageA(data, WM_COMMAND, MAKEWPARAM(IDC_HEXPREVSEGMENT, BN_CLICKED), 0);
  Pump();
  EXPECT_EQ(WindowText(data), "Data Seg 2 Size = 48 Bytes,  Page 1 of 1");
  rows = ListRows(data, IDC_HEXDATALIST);
  ASSERT_EQ(rows.size(), 6u);
  std::snprintf(want, sizeof want, ":0002.0000 %02X", 0x400 % 251);
  EXPECT_EQ(rows[0].substr(0, 13), want);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(data, IDC_HEXPREVSEGMENT)));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(data, IDC_HEXNEXTSEGMENT)));
}

}  // namespace

namespace {

TEST_F(NavigationTest, ARawFileFromAnOffsetAgreesWithItsAddresses) {
  Start();
  // Code from file offset 10h on: address 0 is that byte.
  Bytes file(0x10, 0xCC);
  const Bytes code = {0xE8, 0x03, 0, 0, 0, 0x90, 0x90, 0x90, 0xC3, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47};
  file.insert(file.end(), code.begin(), code.end());
  WriteFile("code.bin", file);
  OpenFile("code.bin", [&] {
    watcher.Expect("Binary File Disassembler", [](HWND box) {
      DialogScript::SetItemText(box, IDC_BINARYOFFSET, "10");
      DialogScript::Click(box, IDOK);
    });
  });
  GotoAddress("0");
  ASSERT_EQ(ListingLine(BarLine()).substr(0, 9), ":00000000");
  EXPECT_NE(StatusText().find("Code Data @: 00000000 @Offset 00000010h in"), std::string::npos) << StatusText();
  Key(VK_RIGHT);  // call 00000008
  EXPECT_EQ(ListingLine(BarLine()).substr(0, 9), ":00000008");
  EXPECT_NE(StatusText().find("@Offset 00000018h"), std::string::npos) << StatusText();
  Command(CM_HEXCODEDATA);
  std::vector<std::string> rows = ListRows(app->hexDialog->Handle, IDC_HEXCODELIST);
  ASSERT_EQ(rows.size(), 1u);  // 8 bytes from address 8 on
  EXPECT_EQ(rows[0], ":00000008    C3 41 42 43 44 45 46 47   .ABCDEFG");
}

}  // namespace

namespace {

// A real NE module: code segment 1 and data segment 2 of the system's
// 16-bit USER (the test prefix's own).
TEST_F(NavigationTest, GotoExecuteAndHexDisplaysOnARealNeModule) {
  Start();
  char system[MAX_PATH];
  ::GetSystemDirectoryA(system, MAX_PATH);
  ::CopyFileA((std::string(system) + "\\user.exe").c_str(), (folder + "\\user.exe").c_str(), FALSE);
  OpenFile("user.exe");
  ASSERT_EQ(app->isNeFile, 1);
  const std::string file = ReadWholeFile(folder + "\\user.exe");
  const uint32_t segmentStart = static_cast<uint32_t>(app->sectionTable[0].rawOffset);

  // The dialog first offers the start of segment 1; OK goes there at once.
  // (Anything else is cancelled: OK would only bring an error box.)
  std::string offered;
  watcher.Expect("Goto Code Location (16 Bit)", [&](HWND box) {
    offered = DialogScript::ItemText(box, IDC_GOTONEOFFSET) + " " + DialogScript::ItemText(box, IDC_GOTONESEGMENT);
    DialogScript::Click(box, offered == "0000 0001" ? IDOK : IDCANCEL);
  });
  Command(CM_GOTOCODELOCATION);
  ASSERT_TRUE(watcher.Done());
  EXPECT_EQ(offered, "0000 0001");
  EXPECT_EQ(ListingLine(BarLine()).substr(0, 10), ":0001.0000");

  watcher.Expect("Goto Code Location (16 Bit)", [](HWND box) {
    DialogScript::SetItemText(box, IDC_GOTONEOFFSET, "0003");
    DialogScript::SetItemText(box, IDC_GOTONESEGMENT, "1");
    DialogScript::Click(box, IDOK);
  });
  Command(CM_GOTOCODELOCATION);
  ASSERT_TRUE(watcher.Done());
  const uint32_t line = BarLine();
  ASSERT_EQ(ListingLine(line).substr(0, 10), ":0001.0003");
  uint32_t counted = 0;
  while (ListingLine(counted).compare(0, 10, ":0001.0003") != 0) ++counted;
  EXPECT_EQ(line, counted);
  char status[64];
  std::snprintf(status, sizeof status, "Code Data @: 0001.0003 @Offset %08Xh in", segmentStart + 3);
  EXPECT_EQ(StatusText().rfind("Line:" + std::to_string(line) + " ", 0), 0u) << StatusText();
  EXPECT_NE(StatusText().find(status), std::string::npos) << StatusText();

  // Its near jump is followed within the segment, and back.
  ASSERT_NE(ListingLine(line).find(" js "), std::string::npos) << ListingLine(line);
  const std::string target = ":0001." + ListingLine(line).substr(ListingLine(line).rfind(' ') + 1);
  Key(VK_RIGHT);
  EXPECT_EQ(ListingLine(BarLine()).substr(0, 10), target);
  KeyWithCtrl(VK_LEFT);
  EXPECT_EQ(BarLine(), line);

  // The code display: the file's bytes of the segment from the top line on.
  Command(CM_HEXCODEDATA);
  std::vector<std::string> rows = ListRows(app->hexDialog->Handle, IDC_HEXCODELIST);
  ASSERT_EQ(rows.size(), 320u);
  std::string want = ":0001.0003    ";
  for (uint32_t i = 0; i < 8; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X ", static_cast<uint8_t>(file[segmentStart + 3 + i]));
    want += byte;
  }
  EXPECT_EQ(rows[0].substr(0, want.size()), want);

  // The data display: its one data segment.
  Command(CM_HEXDATAOBJECT);
  HWND data = app->datahDialog->Handle;
  char caption[64];
  std::snprintf(caption, sizeof caption, "Data Seg 2 Size = %u Bytes,  Page 1 of 1", app->sectionTable[1].rawSize);
  EXPECT_EQ(WindowText(data), caption);
  rows = ListRows(data, IDC_HEXDATALIST);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].substr(0, 11), ":0002.0000 ");
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(data, IDC_HEXPREVSEGMENT)));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(data, IDC_HEXNEXTSEGMENT)));

  // The last item of the code segment on top: the code display ends with
  // the segment's last bytes, the last row holding only those.
  const uint32_t length = app->sectionTable[0].rawSize;
  uint32_t last = 0;
  for (uint32_t i = 0; i < app->lineCount; ++i) {
    if (ListingLine(i).compare(0, 6, ":0001.") == 0) last = i;
  }
  const uint32_t top = std::stoul(ListingLine(last).substr(6, 4), nullptr, 16);
  ASSERT_NE((length - top) % 8, 0u) << "the last item leaves whole rows";
  app->topLine = last;
  app->client->Invalidate(false);
  Pump();
  rows = ListRows(app->hexDialog->Handle, IDC_HEXCODELIST);
  ASSERT_EQ(rows.size(), (length - top + 7) / 8);
  const uint32_t lastRow = top + 8 * static_cast<uint32_t>(rows.size() - 1);
  char address[16];
  std::snprintf(address, sizeof address, ":0001.%04X    ", lastRow);
  want = address;
  for (uint32_t at = lastRow; at < length; ++at) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X ", static_cast<uint8_t>(file[segmentStart + at]));
    want += byte;
  }
  EXPECT_EQ(rows.back().substr(0, want.size()), want);
  // Blanks for the bytes it lacks, then its characters below the others'.
  EXPECT_EQ(rows.back().find_first_not_of(' ', want.size()), std::strlen(address) + 3 * 8 + 2);
}

// The font a list of a hex display draws its rows in, and what it comes to.
struct RowFont {
  LOGFONTA asked = {};
  char face[LF_FACESIZE] = "";
  TEXTMETRICA metrics = {};
  SIZE narrow = {}, wide = {};
};
RowFont FontOfList(HWND list) {
  RowFont f;
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(list, WM_GETFONT, 0, 0));
  ::GetObjectA(font, sizeof f.asked, &f.asked);
  HDC dc = ::GetDC(list);
  HGDIOBJ old = ::SelectObject(dc, font);
  ::GetTextFaceA(dc, sizeof f.face, f.face);
  ::GetTextMetricsA(dc, &f.metrics);
  ::GetTextExtentPoint32A(dc, "iiii", 4, &f.narrow);
  ::GetTextExtentPoint32A(dc, "WWWW", 4, &f.wide);
  ::SelectObject(dc, old);
  ::ReleaseDC(list, dc);
  return f;
}

TEST_F(NavigationTest, TheHexDisplaysDrawTheirRowsInAFixedPitchFace) {
  Start();
  OpenChain();
  Command(CM_HEXCODEDATA);
  Command(CM_HEXDATAOBJECT);
  for (HWND list : {::GetDlgItem(app->hexDialog->Handle, IDC_HEXCODELIST),
                    ::GetDlgItem(app->datahDialog->Handle, IDC_HEXDATALIST)}) {
    const RowFont f = FontOfList(list);
    // The dialog's 8-point Courier New, asked for in fixed pitch...
    EXPECT_STREQ(f.asked.lfFaceName, "Courier New");
    EXPECT_EQ(f.asked.lfPitchAndFamily & 3, FIXED_PITCH);
    // ... and drawn in a fixed-pitch face (TMPF_FIXED_PITCH set means the
    // opposite).
    EXPECT_EQ(f.metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << f.face;
    EXPECT_EQ(f.narrow.cx, f.wide.cx) << f.face;
  }
  // Opened again after a close, the display has the font again.
  Command(CM_HEXCODEDATA);
  ::SendMessageA(app->hexDialog->Handle, WM_CLOSE, 0, 0);
  Pump();
  Command(CM_HEXCODEDATA);
  EXPECT_EQ(FontOfList(::GetDlgItem(app->hexDialog->Handle, IDC_HEXCODELIST)).asked.lfPitchAndFamily & 3,
            FIXED_PITCH);
}

}  // namespace
