// File > Open: the dialog, the examined file, the settings it writes, the
// first page, and the raw-file dialog.
#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "binary_file_dialog.h"
#include "gadgetwi.h"
#include "kesdrun_window.h"
#include "listing_store.h"
#include "sdi_dec_frame.h"
#include "viewer_fixture.h"

namespace {

using OpenTest = ViewerTest;

std::string Profile(const char* section, const char* key) {
  char value[MAX_PATH] = "";
  ::GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, "kolbrin.ini");
  return value;
}

TEST_F(OpenTest, OpensTheChosenFileAndShowsItsFirstPage) {
  Start();
  ::SetCurrentDirectoryA("C:\\");  // the dialog's folder, not the examined file's
  OpenWithListing("prog.exe", 1000);
  EXPECT_TRUE(watcher.Done());
  ASSERT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(std::string(app->inputFileName), folder + "\\prog.exe");
  EXPECT_STREQ(app->displayFileName, "prog.exe");
  EXPECT_STREQ(app->fileExtension, "exe");
  EXPECT_TRUE(app->inputFile);
  // The folder of the examined file becomes current and is remembered; the
  // work file lies there.
  char current[MAX_PATH];
  ::GetCurrentDirectoryA(MAX_PATH, current);
  EXPECT_EQ(std::string(current), folder);
  EXPECT_EQ(Profile("Directory", "LastDir"), folder);
  EXPECT_EQ(Profile("FILE FILTER", "Filter"), "1");
  EXPECT_EQ(std::string(app->workFilePath), folder + "\\winsys");

  EXPECT_EQ(app->topLine, 0u);
  // At 4 lines a page the subtraction below would give 0 and the division after it would fault;
  // below 4 the unsigned result would wrap round. The test therefore stops here if the page is too
  // short.
  ASSERT_GE(app->linesPerPrintPage, 5u);
  uint32_t perPage = app->linesPerPrintPage - 4;
  // Rounds up, so a part page counts as a page. With 60 lines to a print page, perPage is 56 and
  // (1000 + 55) / 56 gives 18 pages, the last one not full.
  uint32_t pages = (1000 + perPage - 1) / perPage;
  EXPECT_EQ(app->printMaxPage, pages);
  EXPECT_EQ(StatusText(), "Line:0 Pg 1 of " + std::to_string(pages) +
                              " Code Data @: 00401000 @Offset 00000400h in File:prog.exe");
  // Scroll bars, whole rows.
  LONG style = ::GetWindowLongA(Listing(), GWL_STYLE);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_TRUE(style & WS_HSCROLL);
  RECT client;
  ::GetClientRect(Listing(), &client);
  // Row height divides the client height in the next two checks, so a zero must end the test
  // first.
  ASSERT_GT(app->stripHeight, 0u);
  EXPECT_EQ(client.bottom % static_cast<LONG>(app->stripHeight), 0);
  EXPECT_EQ(app->rowsOnScreen, static_cast<uint32_t>(client.bottom) / app->stripHeight);
  // Open stays available, and Find Text has a listing to search.
  EXPECT_TRUE(::SendMessageA(ToolBar(), TB_ISBUTTONENABLED, 24332, 0));
  EXPECT_TRUE(::SendMessageA(ToolBar(), TB_ISBUTTONENABLED, 24351, 0));
}

TEST_F(OpenTest, TheDialogOffersTheElevenFiltersAndTheChosenOneIsKept) {
  Start();
  WriteFile("prog.com", {0xC3});
  std::string title;
  LRESULT filters = 0, selected = -1;
  // The real loader is replaced by one that writes a ten-line listing. The one byte in prog.com
  // therefore does not matter, and only the dialog and the filter setting are under test.
  app->openAndAnalyse = [](kesdrunApp& a) { return WriteTestListing(a, 10); };
  watcher.Expect("Select File to Disassemble", [&](HWND box) {
    char text[128] = "";
    ::GetWindowTextA(box, text, sizeof text);
    title = text;
    HWND types = ::GetDlgItem(box, 0x470);
    filters = ::SendMessageA(types, CB_GETCOUNT, 0, 0);
    // The selection is read before it is changed. CB_SETCURSEL does not notify the parent, so the
    // CBN_SELENDOK that a user's choice would bring is sent by hand after it; without it the
    // dialog would not learn of the new filter.
    selected = ::SendMessageA(types, CB_GETCURSEL, 0, 0);
    ::SendMessageA(types, CB_SETCURSEL, 3, 0);  // "com Files(*.com)"
    ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(types));
    DialogScript::ChooseFile(folder + "\\prog.com")(box);
  });
  app->CmFileOpen();
  Pump();
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(title, "Select File to Disassemble");
  EXPECT_EQ(filters, 11);
  EXPECT_EQ(selected, 0);  // filter 1, the combined one
  // The combo box counts from 0 and the filter index from 1: item 3, chosen in the handler, is
  // filter 4 here and in the ini file, just as item 0 above is filter 1.
  EXPECT_EQ(app->fileFilterIndex, 4u);
  EXPECT_EQ(Profile("FILE FILTER", "Filter"), "4");
  EXPECT_EQ(app->listingLoaded, 1);
}

TEST_F(OpenTest, TakesLongPathsAndNames) {
  Start();
  // With its extension the name has 104 characters, far more than an 8.3 name, and it must come
  // back uncut both alone and behind the folder.
  std::string name(100, 'n');
  name += ".dll";
  OpenWithListing(name, 30);
  ASSERT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(std::string(app->displayFileName), name);
  EXPECT_EQ(std::string(app->inputFileName), folder + "\\" + name);
  EXPECT_STREQ(app->fileExtension, "dll");
}

TEST_F(OpenTest, AFileThatCannotBeOpenedKeepsTheListingOnScreen) {
  Start();
  OpenWithListing("first.exe", 200);
  ASSERT_EQ(app->listingLoaded, 1);
  std::string locked = WriteFile("locked.exe", {1, 2, 3});
  // A share mode of 0 makes every other open of the file fail while this handle exists. It must
  // stay open until CmFileOpen and Pump are through, and is closed only then.
  HANDLE h = ::CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(locked));
  watcher.Expect("Error", DialogScript::Press(IDOK));
  app->CmFileOpen();
  Pump();
  ::CloseHandle(h);
  EXPECT_TRUE(watcher.Done());
  // The watcher keeps the boxes of the whole test: the file dialog of the first open, the one of
  // the second, then the error box. That is why the error is at index 2.
  ASSERT_EQ(watcher.Captions().size(), 3u);
  EXPECT_EQ(watcher.Captions()[2], "Error");
  EXPECT_EQ(watcher.Texts()[2], "Could Not Get File Handle");
  EXPECT_EQ(app->listingLoaded, 1);
  // The 200 lines are those of first.exe, so the failed open has not touched the listing, and no
  // input file is left open either.
  EXPECT_EQ(app->lineCount, 200u);
  EXPECT_FALSE(app->inputFile);
}

TEST_F(OpenTest, AFailedAnalysisClosesTheFileAndShowsNoListing) {
  Start();
  OpenWithListing("first.exe", 1000);
  ASSERT_EQ(app->listingLoaded, 1);
  WriteFile("bad.exe", {0});
  // Here the file itself can be opened and the analysis reports failure with 0. Unlike the locked
  // file above, this costs the listing that was on screen.
  app->openAndAnalyse = [](kesdrunApp&) { return 0; };
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(folder + "\\bad.exe"));
  app->CmFileOpen();
  Pump();
  EXPECT_EQ(app->listingLoaded, 0);
  EXPECT_FALSE(app->inputFile);
  // The window shows the start-up picture again, not the listing before.
  WindowPixels p = ReadWindowPixels(Listing());
  const uint32_t border = PixelRgb(0, 128, 128);
  // The picture is 320 by 240 and centred, so this is its top left corner; in a client area of 640
  // by 480 it would be the pixel at 160, 120.
  EXPECT_EQ(p.At((p.width - 320) / 2, (p.height - 240) / 2), border);
  // A point near the right edge, halfway down the first row. With a listing loaded the cyan bar
  // would be there, so another colour shows that the bar is gone too.
  EXPECT_NE(p.At(p.width - 3, static_cast<int>(app->stripHeight / 2)), PixelRgb(0, 255, 255));
}

TEST_F(OpenTest, CancellingTheDialogChangesNothing) {
  Start();
  watcher.Expect("Select File to Disassemble", DialogScript::Press(IDCANCEL));
  app->CmFileOpen();
  Pump();
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(app->listingLoaded, 0);
  // The default text comes back, so the cancelled dialog has not written the key at all.
  EXPECT_EQ(Profile("Directory", "LastDir"), "<none>");
  EXPECT_EQ(StatusText(), "Select a File for Disassembly");
}

TEST_F(OpenTest, TheRawFileDialogOffersTheOffsetAndTheSixteenBitChoice) {
  Start();
  std::string shown, explanation, label, hex;
  bool ticked = false;
  watcher.Expect("Binary File Disassembler", [&](HWND box) {
    shown = DialogScript::ItemText(box, 22025);
    ticked = ::SendMessageA(::GetDlgItem(box, 22033), BM_GETCHECK, 0, 0) == BST_CHECKED;
    label = DialogScript::ItemText(box, 22033);
    DialogScript::SetItemText(box, 22025, "28");
    ::SendMessageA(::GetDlgItem(box, 22033), BM_SETCHECK, BST_UNCHECKED, 0);
    DialogScript::Click(box, IDOK);
  });
  // Eight digits and the terminating null fill this buffer exactly. Both it and use16 go in as
  // what the dialog first shows and come out as the user's answer.
  char offset[9] = "00000000";
  int32_t use16 = 1;
  ASSERT_TRUE(AskRawFileStart(*app, offset, &use16));
  EXPECT_EQ(shown, "00000000");
  EXPECT_TRUE(ticked);
  EXPECT_EQ(label, "Check For 16 Bit Disassembly");
  // The text comes back as typed, neither padded to eight digits nor converted; reading it as a
  // number is left to the caller.
  EXPECT_STREQ(offset, "28");
  EXPECT_EQ(use16, 0);

  // The texts of the dialog, and Cancel.
  std::vector<std::string> statics;
  watcher.Expect("Binary File Disassembler", [&](HWND box) {
    // Walks the dialog's children in window order, which for an untouched dialog is the order of
    // its template, so the indexes checked below depend on that order. The text buffer is large
    // because the explanation alone runs to several hundred characters.
    for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      char cls[16], text[1024];
      ::GetClassNameA(c, cls, sizeof cls);
      ::GetWindowTextA(c, text, sizeof text);
      if (std::string(cls) == "Static") statics.push_back(text);
    }
    DialogScript::Click(box, IDCANCEL);
  });
  EXPECT_FALSE(AskRawFileStart(*app, offset, &use16));
  // The "28" left by the first call went in again, and Cancel must not change it.
  EXPECT_STREQ(offset, "28");
  ASSERT_EQ(statics.size(), 3u);
  EXPECT_EQ(statics[0],
            "The file you have selected is not in Windows 32 Bit PE 32 Bit LE or 16 Bit NE Format. "
            "You can disassemble the contents of this file by specifying the byte offset (In Hex "
            "Format) to start the disassembly from and selecting OK.\n\n NOTE: File data will be "
            "treated as 32 Code when disassembled unless the checkbox below is checked for 16 Bit "
            "Disassembly.\n\nSelect Cancel to exit Binary File Disassembler.");
  EXPECT_EQ(statics[1], "Start Disassembly from Offset:");
  EXPECT_EQ(statics[2], "Hex");
}

TEST_F(OpenTest, TheOffsetFieldTakesAtMostEightDigits) {
  Start();
  watcher.Expect("Binary File Disassembler", [&](HWND box) {
    // EM_REPLACESEL keeps to the field's length limit as typing does, whereas setting the window
    // text would pass it by. All the text is selected first, since the eight zeros already there
    // would leave no room for new digits.
    HWND edit = ::GetDlgItem(box, 22025);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("123456789A"));
    DialogScript::Click(box, IDOK);
  });
  char offset[9] = "00000000";
  int32_t use16 = 0;
  ASSERT_TRUE(AskRawFileStart(*app, offset, &use16));
  EXPECT_STREQ(offset, "12345678");
}

}  // namespace

namespace {

using LoaderOpenTest = ViewerTest;

// Copies a program of this build into the test folder.
std::string CopyProgram(const std::string& folder, const char* name) {
  std::string from = std::string(TV_BIN_DIR) + "/" + name;
  std::string to = folder + "\\" + name;
  ::CopyFileA(from.c_str(), to.c_str(), FALSE);
  return to;
}

TEST_F(LoaderOpenTest, APeFileOpensThroughTheCommandWithItsHeaderReport) {
  Start();
  CopyProgram(folder, "vxdctl.exe");
  watcher.Expect("Select File to Disassemble",
                 DialogScript::ChooseFile(folder + "\\vxdctl.exe"));
  app->CmFileOpen();
  Pump();
  EXPECT_TRUE(watcher.Done());
  ASSERT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(app->isPeFile, 1);
  ASSERT_GT(app->lineCount, 10u);
  uint32_t perPage = app->linesPerPrintPage - 4;
  uint32_t pages = (app->lineCount + perPage - 1) / perPage;
  // The top line belongs to the header report and is no code line, so the status has no "Code Data
  // @" part, unlike that of the synthetic listing in the first test.
  EXPECT_EQ(StatusText(), "Line:0 Pg 1 of " + std::to_string(pages) + "  File:vxdctl.exe");
  EXPECT_STRNE(app->topLineText, "");
  // Paging over the report.
  Key(VK_DOWN);
  // A listing that fits on the screen has nowhere to scroll, and the top line stays at 0.
  EXPECT_EQ(app->topLine, app->lineCount > app->rowsOnScreen ? 1u : 0u);
  Key(VK_END);
  // End stops a screenful and 100 lines short of the line count: 500 lines with 30 rows give 370.
  // With 130 lines or fewer the result is 0, and the comparison keeps the unsigned subtraction
  // from wrapping.
  uint32_t end = app->lineCount > app->rowsOnScreen + 100 ? app->lineCount - app->rowsOnScreen - 100 : 0;
  EXPECT_EQ(app->topLine, end);
  Key(VK_HOME);
  EXPECT_EQ(app->topLine, 0u);
  // The work file lies beside the examined file.
  EXPECT_EQ(std::string(app->workFilePath), folder + "\\winsys");
}

TEST_F(LoaderOpenTest, AnNeFileOpensThroughTheCommandWithItsListing) {
  Start();
  // One of Wine's 16-bit modules, from the prefix's system folder.
  ASSERT_TRUE(::CopyFileA("C:\\windows\\system32\\krnl386.exe", (folder + "\\krnl386.exe").c_str(), FALSE));
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(folder + "\\krnl386.exe"));
  app->CmFileOpen();
  Pump();
  EXPECT_TRUE(watcher.Done());
  ASSERT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(app->isNeFile, 1);
  EXPECT_STREQ(app->topLineText, "Disassembly of File: krnl386.exe");
  // The 16-bit code follows the report.
  char line[kMaxLineLength + 1];
  ASSERT_GE(ReadListingLine(*app, app->codeStartLine + 5, line), 0);
  EXPECT_STREQ(line, "//********************** Start of Code in Segment: 1 **************");
  EXPECT_GT(app->lineCount, app->codeStartLine + 1000);
  uint32_t perPage = app->linesPerPrintPage - 4;
  uint32_t pages = (app->lineCount + perPage - 1) / perPage;
  const std::string tail = "  File:krnl386.exe";
  EXPECT_EQ(StatusText(), "Line:0 Pg 1 of " + std::to_string(pages) + tail);
  // The bar on the first segment's line, which is no code line.
  for (int i = 0; i < 6; ++i) Key(VK_DOWN, true);
  // Four blanks and the seven characters of the name make the 11 compared here; what follows them
  // on the line is left open.
  EXPECT_EQ(std::string(app->barLineText).substr(0, 11), "    CSEG001");
  EXPECT_EQ(StatusText(), "Line:6 Pg 1 of " + std::to_string(pages) + tail);
}

TEST_F(LoaderOpenTest, AFontFileHasNoSegmentsAndLeavesNoListing) {
  Start();
  WriteFile("empty.fon", [] {
    std::vector<uint8_t> b(0x200, 0);
    // The least that passes for an NE file: the MZ mark, the offset 40h of the new header at 3Ch,
    // and the NE mark there. All other bytes are zero, the segment count among them.
    b[0] = 'M', b[1] = 'Z', b[0x3C] = 0x40, b[0x40] = 'N', b[0x41] = 'E';
    return b;
  }());
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(folder + "\\empty.fon"));
  watcher.Expect("Tarvost Message", DialogScript::Press(IDOK));
  app->CmFileOpen();
  Pump();
  EXPECT_TRUE(watcher.Done());
  std::vector<std::string> texts = watcher.Texts();
  // Two boxes only, the file dialog and the message: the file was recognised as NE and not offered
  // to the raw-file dialog.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "This 16 Bit Windows NE File has zero Segments");
  EXPECT_EQ(app->listingLoaded, 0);
  EXPECT_FALSE(app->inputFile);
}

TEST_F(LoaderOpenTest, ARawFileAsksForItsStartUntilTheOffsetIsValid) {
  Start();
  WriteFile("raw40.bin", std::vector<uint8_t>(40, 0x90));
  std::string first;
  // Starts as true so that the check below passes only if the dialog ran and its box was clear.
  bool firstTicked = true;
  // Makes a dialog handler that types the given text and presses OK. The handler keeps only the
  // pointer and runs later, so the text has to outlive this call, as the string literals used here
  // do.
  auto answer = [](const char* text) {
    return [text](HWND box) {
      DialogScript::SetItemText(box, 22025, text);
      DialogScript::Click(box, IDOK);
    };
  };
  watcher.Expect("Select File to Disassemble",
                 DialogScript::ChooseFile(folder + "\\raw40.bin"));
  watcher.Expect("Binary File Disassembler", [&](HWND box) {
    first = DialogScript::ItemText(box, 22025);
    firstTicked = ::SendMessageA(::GetDlgItem(box, 22033), BM_GETCHECK, 0, 0) == BST_CHECKED;
    // 28h is 40, the size of the file, and so the lowest offset that is already out of range. The
    // answers after it are one that is no hex number and one that is accepted.
    answer("28")(box);
  });
  watcher.Expect("Error", DialogScript::Press(IDOK));
  watcher.Expect("Binary File Disassembler", answer("zz"));
  watcher.Expect("Error", DialogScript::Press(IDOK));
  watcher.Expect("Binary File Disassembler", answer("4"));
  app->CmFileOpen();
  Pump();
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(first, "00000000");
  EXPECT_FALSE(firstTicked);
  std::vector<std::string> texts = watcher.Texts();
  // Three raw-file dialogs and two error boxes follow the file dialog, which puts the errors at 2
  // and 4.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[2], "File Offset 28 Is Greater or Equal to File Size 28");
  EXPECT_EQ(texts[4], "File Offset Entry zz Is An Invalid Hex Number");
  ASSERT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(app->codeFileOffset, 4u);
  EXPECT_EQ(app->rawBinary16, 0);
}

TEST_F(LoaderOpenTest, AComFileTicksTheSixteenBitBoxAndCancelLeavesNoListing) {
  Start();
  // The same filler bytes as in the raw-file test, where the box starts clear; the extension makes
  // the difference, and it counts in capitals too.
  WriteFile("PROG.COM", std::vector<uint8_t>(300, 0x90));
  bool ticked = false;
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(folder + "\\PROG.COM"));
  watcher.Expect("Binary File Disassembler", [&](HWND box) {
    ticked = ::SendMessageA(::GetDlgItem(box, 22033), BM_GETCHECK, 0, 0) == BST_CHECKED;
    DialogScript::Click(box, IDCANCEL);
  });
  app->CmFileOpen();
  Pump();
  EXPECT_TRUE(watcher.Done());
  EXPECT_TRUE(ticked);
  EXPECT_EQ(app->listingLoaded, 0);
  EXPECT_FALSE(app->inputFile);
}

TEST_F(LoaderOpenTest, AFailedOpenLeavesNoListingAndSaysWhatTheFileWasTakenFor) {
  Start();
  // A library cut to 3,000 bytes (its export table is gone), and a file in
  // no known format whose raw-file dialog is cancelled.
  std::ifstream in(std::string(TV_BIN_DIR) + "/velcore.dll", std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a vector.
  std::vector<uint8_t> library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Makes sure that the resize below cuts the file; a shorter one would be padded with zeros
  // instead.
  ASSERT_GT(library.size(), 3000u);
  library.resize(3000);
  WriteFile("trunc.dll", library);
  WriteFile("raw.bin", std::vector<uint8_t>(40, 0x90));
  struct Case {
    const char* name;
    const char* status;
  } const cases[] = {
      {"trunc.dll", "Could Not Open trunc.dll as a PE File - Select a File for Disassembly"},
      {"raw.bin", "Could Not Open raw.bin as a Binary File - Select a File for Disassembly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a loaded listing, so that there is something for the failed open to
    // clear away.
    OpenWithListing("first.exe", 1000);  // a listing, with its scroll bars
    ASSERT_EQ(app->listingLoaded, 1);
    // Puts the real loader in place, since this open must not end in a synthetic listing like the
    // one before it.
    app->openAndAnalyse = AnalyseExaminedFile;
    watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(folder + "\\" + c.name));
    // Only raw.bin gets as far as this dialog; trunc.dll is still recognised as a PE file and
    // fails in the loader.
    if (std::string(c.name) == "raw.bin") watcher.Expect("Binary File Disassembler", DialogScript::Press(IDCANCEL));
    app->CmFileOpen();
    Pump();
    EXPECT_TRUE(watcher.Done());
    EXPECT_EQ(app->listingLoaded, 0);
    EXPECT_FALSE(app->inputFile);
    EXPECT_EQ(app->scroller, nullptr);
    EXPECT_EQ(::GetWindowLongA(Listing(), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
    EXPECT_EQ(StatusText(), c.status);
    WindowPixels p = ReadWindowPixels(Listing());
    EXPECT_EQ(p.At((p.width - 320) / 2, (p.height - 240) / 2), PixelRgb(0, 128, 128));  // the start-up picture
  }
}

// A pass long enough to be cancelled, even on a busy machine: it lists
// nothing and polls, for half a minute at least when no cancel comes.
int CancellablePass(kesdrunState& state) {
  state.host->PassBegin();
  for (int i = 0; i < 30000; ++i) {
    // A non-zero poll means that the user has cancelled. The pass then returns 0, as a failed one
    // does, and PassEnd is reached only when all the polls have gone by.
    if (state.host->PassPoll()) return 0;
    ::Sleep(1);
  }
  state.host->PassEnd();
  return 1;
}

TEST_F(LoaderOpenTest, CancellingThePassOfARealOpenLeavesNoListing) {
  Start();
  CopyProgram(folder, "vxdctl.exe");
  // Only the pass over the code is exchanged. Recognising and loading the file stay real, and
  // vxdctl.exe is a PE file, so the 32-bit pass is the one that runs.
  app->listingPass32 = CancellablePass;
  watcher.Expect("Select File to Disassemble",
                 DialogScript::ChooseFile(folder + "\\vxdctl.exe"));
  LONG styleDuringPass = 0;
  watcher.Expect("Confirm Cancel", [&](HWND box) {
    // (The box disables its owner while it is up.)
    styleDuringPass = ::GetWindowLongA(Frame(), GWL_STYLE) & ~(WS_CLIPSIBLINGS | WS_DISABLED);
    DialogScript::Click(box, IDYES);
  });
  // The user clicks Cancel Disassembly as soon as it is there.
  std::thread clicker = ClickCancelWhenShown();
  app->CmFileOpen();
  clicker.join();
  Pump();
  EXPECT_TRUE(watcher.Done());
  // Against the style checked after the cancel, 0x12CF0003, this lacks 0x00090000, which is
  // WS_SYSMENU and WS_MAXIMIZEBOX. The frame has no system menu and no maximize box during the
  // pass and gets both back afterwards.
  EXPECT_EQ(styleDuringPass, 0x12C60003);
  EXPECT_EQ(app->listingLoaded, 0);
  EXPECT_FALSE(app->inputFile);
  EXPECT_EQ(::GetWindowLongA(Frame(), GWL_STYLE) & ~WS_CLIPSIBLINGS, 0x12CF0003);
  EXPECT_EQ(StatusText(), "Disassembly Cancelled by User - Select a File for Disassembly");
}

}  // namespace
