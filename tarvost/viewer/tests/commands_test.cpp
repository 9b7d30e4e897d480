// The Font and Help menus: the listing font chosen in the font dialog and
// saved as the default, help, context help, memory statistics and the
// about box with the program's version information.
#include <windows.h>
#include <dlgs.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "about_dialog.h"
#include "kesdrun_window.h"
#include "scroller.h"
#include "sdi_dec_frame.h"
#include "tarvost_res.h"
#include "viewer_fixture.h"

namespace {

using CommandsTest = PrinterTest;

// Whether the menu item is available when its pop-up opens.
bool MenuEnabled(HWND frame, int popup, UINT id) {
  HMENU menu = ::GetSubMenu(::GetMenu(frame), popup);
  ::SendMessageA(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), popup);
  return !(::GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED);
}

// Chooses an entry of a dialog's combo box as a click in its list would.
void SelectInCombo(HWND dialog, int id, const char* text) {
  HWND combo = ::GetDlgItem(dialog, id);
  ::SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

TEST_F(CommandsTest, AFontChosenInTheDialogChangesTheRowsAndIsReadBackAfterSaving) {
  Start();
  EXPECT_FALSE(MenuEnabled(Frame(), 8, CM_SELECTFONT));
  EXPECT_TRUE(MenuEnabled(Frame(), 8, CM_SAVEDEFAULTFONT));
  OpenWithListing("prog.exe", 300);
  EXPECT_TRUE(MenuEnabled(Frame(), 8, CM_SELECTFONT));
  // The default: an 11-unit Courier New of normal weight.
  EXPECT_EQ(app->logFont.lfHeight, -11);
  EXPECT_STREQ(app->logFont.lfFaceName, "Courier New");
  const uint32_t rows = app->stripHeight, pageLines = app->linesPerPrintPage;

  // (Courier New is another font's alias here, so the dialog's list of
  // faces does not hold it: the face is chosen too.)
  watcher.Expect("Font", [](HWND dialog) {
    SelectInCombo(dialog, cmb1, "Liberation Mono");
    SelectInCombo(dialog, cmb3, "20");
    DialogScript::Click(dialog, IDOK);
  });
  app->CmSelectFont();
  ASSERT_TRUE(watcher.Done());
  EXPECT_STREQ(app->logFont.lfFaceName, "Liberation Mono");
  EXPECT_LT(app->logFont.lfHeight, -11);
  EXPECT_EQ(app->defaultLogFont.height, app->logFont.lfHeight);
  EXPECT_GT(app->stripHeight, rows);
  EXPECT_LT(app->linesPerPrintPage, pageLines);
  // The scroller moves by the new rows, and the listing shows them.
  EXPECT_EQ(app->scroller->YUnit, static_cast<int>(app->stripHeight));
  Pump();
  RECT client;
  ::GetClientRect(Listing(), &client);
  EXPECT_EQ(app->rowsOnScreen, static_cast<uint32_t>(client.bottom) / app->stripHeight);

  const LONG chosen = app->logFont.lfHeight;
  app->CmSaveDefaultFont();
  char settings[MAX_PATH];
  ::GetWindowsDirectoryA(settings, MAX_PATH);
  std::string ini = std::string(settings) + "\\kolbrin.ini";
  EXPECT_EQ(::GetPrivateProfileIntA("DEFAULT FONT", "F1", 0, ini.c_str()), -chosen);
  char text[64];
  ::GetPrivateProfileStringA("DEFAULT FONT", "F15", "", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "Liberation Mono");

  // The next start reads the saved font.
  watcher.Stop();
  app.reset();
  Start();
  EXPECT_EQ(app->logFont.lfHeight, chosen);
  EXPECT_EQ(app->defaultLogFont.height, chosen);
  EXPECT_STREQ(app->logFont.lfFaceName, "Liberation Mono");
}

TEST_F(CommandsTest, AfterEveryFontChangeTheListingAreaIsLaidOutAgain) {
  Start();
  OpenWithListing("prog.exe", 300);
  Pump();
  auto choose = [this](const char* size) {
    watcher.Expect("Font", [size](HWND dialog) {
      SelectInCombo(dialog, cmb1, "Liberation Mono");
      // A size typed in.
      HWND sizes = ::GetDlgItem(dialog, cmb3);
      ::SendMessageA(sizes, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      DialogScript::SetItemText(dialog, cmb3, size);
      DialogScript::Click(dialog, IDOK);
    });
    app->CmSelectFont();
    ASSERT_TRUE(watcher.Done());
    Pump();
  };
  auto listingHeight = [this] {
    RECT client;
    ::GetClientRect(Listing(), &client);
    return static_cast<uint32_t>(client.bottom);
  };
  // The bar is drawn to the right end of its row.
  auto barShown = [this] {
    const WindowPixels p = ReadWindowPixels(Listing());
    const int y = static_cast<int>(app->barRow * app->stripHeight + app->stripHeight / 2);
    return p.height > y && p.At(p.width - 3, y) == PixelRgb(0, 255, 255);
  };
  const uint32_t height = listingHeight();

  // A font whose rows are higher than the window: the window keeps its
  // height, with one row (of which the margin fills what shows).
  choose("612");
  ASSERT_GT(app->stripHeight, height);
  EXPECT_EQ(listingHeight(), height);
  EXPECT_EQ(app->rowsOnScreen, 1u);
  EXPECT_EQ(app->barRow, 0u);

  // A small font afterwards: the area is filled with whole rows again.
  choose("10");
  ASSERT_LT(app->stripHeight, 20u);
  EXPECT_GT(listingHeight(), height - app->stripHeight);
  EXPECT_EQ(listingHeight() % app->stripHeight, 0u);
  EXPECT_EQ(app->rowsOnScreen, listingHeight() / app->stripHeight);
  EXPECT_EQ(app->scroller->YUnit, static_cast<int>(app->stripHeight));
  EXPECT_TRUE(barShown());
}

TEST(PrefixFonts, TheFixedPitchFacesTheProgramsNameResolveToAFixedPitchFace) {
  // Named alone, as a dialog template or a program naming only the face
  // asks for them: tarvost's Courier New, the suite reports' Courier.
  HDC dc = ::GetDC(nullptr);
  for (const char* face : {"Courier New", "Courier"}) {
    SCOPED_TRACE(face);
    HFONT font = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, DEFAULT_PITCH, face);
    HGDIOBJ old = ::SelectObject(dc, font);
    char got[LF_FACESIZE] = "";
    ::GetTextFaceA(dc, sizeof got, got);
    TEXTMETRICA metrics = {};
    ::GetTextMetricsA(dc, &metrics);
    SIZE narrow = {}, wide = {};
    ::GetTextExtentPoint32A(dc, "iiii", 4, &narrow);
    ::GetTextExtentPoint32A(dc, "WWWW", 4, &wide);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    EXPECT_STREQ(got, face);
    EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // set means variable pitch
    EXPECT_EQ(narrow.cx, wide.cx);
    // Courier New's cells at the listing's default size.
    EXPECT_EQ(metrics.tmAveCharWidth, 7);
  }
  ::ReleaseDC(nullptr, dc);
}

TEST_F(CommandsTest, TheFontDialogOpensOnTheListingsFace) {
  Start();
  OpenWithListing("prog.exe", 30);
  std::string face, size;
  watcher.Expect("Font", [&](HWND dialog) {
    face = DialogScript::ItemText(dialog, cmb1);
    size = DialogScript::ItemText(dialog, cmb3);
    DialogScript::Click(dialog, IDCANCEL);
  });
  app->CmSelectFont();
  ASSERT_TRUE(watcher.Done());
  EXPECT_EQ(face, "Courier New");
  EXPECT_EQ(size, "8");
}

TEST_F(CommandsTest, HelpCommandsReachTheHelpEngine) {
  Start();
  for (UINT id : {CM_MEMORYSTATISTICS, CM_HELPCONTENTS, CM_CONTEXTHELP, CM_HELPABOUT}) {
    EXPECT_TRUE(MenuEnabled(Frame(), 9, id)) << id;
  }
  ::SendMessageA(Frame(), WM_COMMAND, CM_HELPCONTENTS, 0);
  ::SendMessageA(Frame(), WM_COMMAND, CM_HELPUSING, 0);
  ASSERT_EQ(helpCalls.size(), 2u);
  EXPECT_EQ(helpCalls[0].command, static_cast<UINT>(HELP_INDEX));
  EXPECT_EQ(helpCalls[1].command, static_cast<UINT>(HELP_HELPONHELP));
  EXPECT_TRUE(app->helpUsed);

  // Context help: the next command shows its help instead of running.
  ::SendMessageA(Frame(), WM_COMMAND, CM_CONTEXTHELP, 0);
  EXPECT_TRUE(app->contextHelpMode);
  EXPECT_EQ(app->helpCursor, ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_HELPCURSOR)));
  ::PostMessageA(Frame(), WM_COMMAND, CM_MEMORYSTATISTICS, 0);
  Pump();  // no box: the watcher expects none
  ASSERT_EQ(helpCalls.size(), 3u);
  EXPECT_EQ(helpCalls[2].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(helpCalls[2].data, static_cast<ULONG_PTR>(CM_MEMORYSTATISTICS));
  EXPECT_FALSE(app->contextHelpMode);
}

TEST_F(CommandsTest, AFailedHelpCallLeavesNothingToCloseAtExit) {
  Start();
  app->helpEngine = [this](HWND, const char*, UINT command, ULONG_PTR data) {
    helpCalls.push_back({command, data});
    return false;  // the help file cannot be shown
  };
  app->CmHelpContents();
  EXPECT_FALSE(app->helpUsed);
  EXPECT_TRUE(app->CanClose());
  ASSERT_EQ(helpCalls.size(), 1u);  // no HELP_QUIT
}

TEST_F(CommandsTest, MemoryStatisticsShowTheFourFiguresInKilobytes) {
  Start();
  HWND owner = nullptr;
  watcher.Expect("Current Memory Statistics", [&owner](HWND box) {
    owner = ::GetWindow(box, GW_OWNER);
    DialogScript::Click(box, IDOK);
  });
  app->CmMemoryStatistics();
  ASSERT_TRUE(watcher.Done());
  EXPECT_EQ(owner, Frame());
  const std::regex text(
      "     Total RAM Memory: \\d{7} KBytes\n Available RAM Memory: \\d{7} KBytes\n"
      "    Total DISK Memory: \\d{7} KBytes\nAvailable DISK Memory: \\d{7} KBytes,");
  EXPECT_TRUE(std::regex_match(watcher.Texts().back(), text)) << watcher.Texts().back();
}

TEST_F(CommandsTest, TheAboutBoxReadsTheProgramsVersion) {
  Start();
  std::mutex mutex;
  std::vector<std::string> lines;
  watcher.Expect("About Tarvost", [&](HWND box) {
    std::lock_guard<std::mutex> lock(mutex);
    for (int id : {IDC_ABOUTVERSION, IDC_ABOUTRIGHTS, IDC_ABOUTMAKER}) {
      lines.push_back(DialogScript::ItemText(box, id));
    }
    DialogScript::Click(box, IDOK);
  });
  app->CmHelpAbout();
  ASSERT_TRUE(watcher.Done());
  std::lock_guard<std::mutex> lock(mutex);
  const std::vector<std::string> want = {"Tarvost Version 6.4",
                                         "Copyright Pellacor Co. All rights reserved.",
                                         "By Pellacor Co."};
  EXPECT_EQ(lines, want);

  ProjectRCVersion version(::GetModuleHandleA(nullptr));
  const char* value = nullptr;
  ASSERT_TRUE(version.GetProductName(value));
  EXPECT_STREQ(value, "Tarvost");
  ASSERT_TRUE(version.GetProductVersion(value));
  EXPECT_STREQ(value, "6.4");
  EXPECT_FALSE(version.GetCopyright(value));
  EXPECT_FALSE(version.GetSpecialBuild(value));

  // A path with letters outside ASCII is read as it is.
  std::string accented = folder + "\\Versi\xF3n";
  ASSERT_TRUE(::CreateDirectoryA(accented.c_str(), nullptr));
  char self[MAX_PATH];
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string copy = accented + "\\copy.exe";
  ASSERT_TRUE(::CopyFileA(self, copy.c_str(), FALSE));
  ProjectRCVersion copied(copy.c_str());
  ASSERT_TRUE(copied.GetProductName(value));
  EXPECT_STREQ(value, "Tarvost");
  // A file without version information gives none.
  std::string plain = folder + "\\plain.txt";
  WriteBytes(plain, {'t', 'e', 'x', 't'});
  ProjectRCVersion none(plain.c_str());
  EXPECT_FALSE(none.GetProductName(value));
}

}  // namespace
