// Projects in a running tarvost: File > Save and File > Open Project File,
// with the real listing pass; a listing saved, the program ended and
// started again, and the project reopened shows the same listing.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kesdrun_app.h"
#include "kesdrun_window.h"
#include "listing_store.h"
#include "pass_fixtures.h"
#include "progress_bar.h"
#include "tarvost_res.h"
#include "viewer_fixture.h"
#include "win_dialog_watcher.h"
#include "win_test_util.h"

namespace {

class ProjectWindow : public ViewerTest {
 protected:
  // Starts tarvost and lists the pass's PE fixture as rich.exe.
  void StartWithRichListing() {
    Start();
    rich = WriteFile("rich.exe", RichPeFile());
    watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(rich));
    app->CmFileOpen();
    Pump();
    ASSERT_EQ(app->listingLoaded, 1);
  }
  // File > Save with the dialog answered by `name` in the test folder;
  // `laterBoxes` adds the boxes that follow.
  void SaveAs(const std::string& name, std::function<void()> laterBoxes = nullptr) {
    watcher.Expect("Save Project and Listing Text", DialogScript::ChooseFile(folder + "\\" + name));
    if (laterBoxes) laterBoxes();
    app->CmSaveListing();
    Pump();
    EXPECT_TRUE(watcher.Done());
  }

  std::string rich;
};

// What the screen and the listing store show of a listing.
struct Seen {
  uint32_t lineCount = 0;
  std::vector<std::string> lines;
  std::vector<uint32_t> entries;
  std::vector<uint16_t> markers;
  std::vector<uint32_t> pixels;
};

Seen Look(kesdrunApp& app, HWND listing) {
  Seen s;
  s.lineCount = app.lineCount;
  char text[kMaxLineLength + 1];
  for (uint32_t i = 0; i < app.lineCount; ++i) {
    ReadListingLine(app, i, text);
    s.lines.push_back(text);
    s.entries.push_back(app.lineEntries[i]);
    s.markers.push_back(app.lineMarkers[i]);
  }
  s.pixels = ReadWindowPixels(listing).pixels;
  return s;
}

std::string FileText(const std::string& path) { return ReadWholeFile(path); }

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

FILETIME WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

TEST_F(ProjectWindow, SaveWaitsForAListing) {
  Start();
  EXPECT_FALSE(::SendMessageA(ToolBar(), TB_ISBUTTONENABLED, CM_SAVELISTING, 0));
  OpenWithListing("prog.exe", 50);
  EXPECT_TRUE(::SendMessageA(ToolBar(), TB_ISBUTTONENABLED, CM_SAVELISTING, 0));
}

TEST_F(ProjectWindow, ARealModuleReopensAfterARestartAsItWasSaved) {
  // A module of the Wine package, which tarvost-bench listed natively
  // (under its own name, which the listing shows).
  Start();
  const std::string module = TV_SEARCH_MODULE;
  const std::string name = module.substr(module.find_last_of("\\/") + 1);
  const std::string base = name.substr(0, name.rfind('.'));
  const std::string exe = folder + "\\" + name;
  ASSERT_TRUE(::CopyFileA(TV_SEARCH_MODULE, exe.c_str(), FALSE));
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(exe));
  app->CmFileOpen();
  Pump();
  ASSERT_EQ(app->listingLoaded, 1);
  // Lines marked as a search marks them.
  for (uint32_t line : {app->codeStartLine + 2, app->codeStartLine + 5}) {
    app->lineEntries[line] |= kLineFound;
    app->lineMarkers[line] = 0x0A00;
  }
  app->client->Invalidate(false);
  Pump();
  const Seen before = Look(*app, Listing());
  const uint32_t size = static_cast<uint32_t>(ListingWritePosition(*app));
  std::string work(size, '\0');
  ASSERT_EQ(ReadListingBytes(*app, 0, &work[0], size), size);

  const std::string tvp = folder + "\\" + base + ".tvp", alf = folder + "\\" + base + ".alf";
  std::string suggested;
  watcher.Expect("Save Project and Listing Text", [&](HWND box) {
    suggested = DialogScript::ItemText(box, 0x480);
    if (suggested.empty()) suggested = DialogScript::ItemText(box, 0x47C);
    DialogScript::Click(box, IDOK);
  });
  ::SendMessageA(Frame(), WM_COMMAND, CM_SAVELISTING, 0);
  // (The next paint shows the listing's own status text again.)
  EXPECT_EQ(StatusText(), "Text Save To File " + alf + " Completed");
  Pump();
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(suggested, base + ".tvp");
  EXPECT_TRUE(FileText(alf) == work) << "the listing text is not the work file";
  const std::string bench = ReadWholeFile(std::string(TV_SEARCH_REF_DIR) + "\\module.lst");
  ASSERT_FALSE(bench.empty());
  EXPECT_TRUE(FileText(alf) == bench) << "the listing text differs from tarvost-bench's";
  EXPECT_FALSE(::FindWindowExA(Listing(), nullptr, "msctls_progress32", nullptr));

  // The program ends: its work file goes, the project stays.
  app.reset();
  EXPECT_FALSE(Exists(folder + "\\winsys"));
  ASSERT_TRUE(Exists(tvp));

  Start();
  watcher.Expect("Select Existing Project File", DialogScript::ChooseFile(tvp));
  ::SendMessageA(Frame(), WM_COMMAND, CM_OPENPROJECT, 0);
  Pump();
  EXPECT_TRUE(watcher.Done());
  ASSERT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(app->projectFlag, 1);
  EXPECT_EQ(std::string(app->inputFileName), exe);
  const Seen after = Look(*app, Listing());
  EXPECT_EQ(after.lineCount, before.lineCount);
  EXPECT_TRUE(after.lines == before.lines);
  EXPECT_TRUE(after.entries == before.entries);
  EXPECT_TRUE(after.markers == before.markers);
  EXPECT_TRUE(after.pixels == before.pixels) << "the first page looks different";

  // A second save writes the project file alone, without asking.
  const std::string project = FileText(tvp);
  const FILETIME textTime = WriteTime(alf);
  ASSERT_TRUE(::DeleteFileA(tvp.c_str()));
  ::SendMessageA(Frame(), WM_COMMAND, CM_SAVELISTING, 0);
  EXPECT_EQ(StatusText(), "Save " + alf + " Completed");
  Pump();
  EXPECT_TRUE(FileText(tvp) == project);
  const FILETIME textTimeAfter = WriteTime(alf);
  EXPECT_EQ(::CompareFileTime(&textTime, &textTimeAfter), 0);
  EXPECT_TRUE(FileText(alf) == work);

  // Saved over, the project is replaced whole and nothing is left beside it.
  ::SendMessageA(Frame(), WM_COMMAND, CM_SAVELISTING, 0);
  EXPECT_EQ(StatusText(), "Save " + alf + " Completed");
  Pump();
  EXPECT_TRUE(FileText(tvp) == project);
  const std::string temp = tvp.substr(0, tvp.size() - 3) + "tv~";
  EXPECT_EQ(::GetFileAttributesA(temp.c_str()), INVALID_FILE_ATTRIBUTES);

  // Ending now leaves the listing text in place.
  app.reset();
  EXPECT_TRUE(FileText(alf) == work);
}

TEST_F(ProjectWindow, AProjectSavedAfterAListingOfTheOtherKindReopens) {
  // Modules of the prefix's system folder: PE programs and a 16-bit
  // library, whose listing ends before the entry line of the program listed
  // first, and whose segments end past the end of the program listed after.
  const struct {
    const char* previous;
    const char* examined;
  } cases[] = {
      {"notepad.exe", "user.exe"},  // PE, then NE
      {"user.exe", "lodctr.exe"},   // NE, then PE
  };
  char system[MAX_PATH];
  ASSERT_GT(::GetSystemDirectoryA(system, MAX_PATH), 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.previous) + " then " + c.examined);
    Start();
    const std::string examined = folder + "\\" + c.examined;
    ASSERT_TRUE(::CopyFileA((std::string(system) + "\\" + c.examined).c_str(), examined.c_str(), FALSE));
    for (const std::string& path : {std::string(system) + "\\" + c.previous, examined}) {
      watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(path));
      app->CmFileOpen();
      Pump();
      ASSERT_EQ(app->listingLoaded, 1);
    }
    const Seen before = Look(*app, Listing());
    const std::string base = examined.substr(0, examined.rfind('.'));
    SaveAs(base.substr(folder.size() + 1) + ".tvp");

    app.reset();
    Start();
    // A refusal would be an error box.
    std::mutex mutex;
    std::vector<std::string> errors;
    DialogWatcher refusals([&](HWND box) {
      if (WindowText(box) != "Error") return;
      std::lock_guard<std::mutex> lock(mutex);
      errors.push_back(MessageBoxText(box));
      PressButton(box, IDOK);
    });
    watcher.Expect("Select Existing Project File", DialogScript::ChooseFile(base + ".tvp"));
    app->CmOpenProject();
    Pump();
    EXPECT_TRUE(watcher.Done());
    {
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_TRUE(errors.empty()) << errors[0];
    }
    ASSERT_EQ(app->listingLoaded, 1);
    const Seen after = Look(*app, Listing());
    EXPECT_EQ(after.lineCount, before.lineCount);
    EXPECT_TRUE(after.lines == before.lines);
    EXPECT_TRUE(after.entries == before.entries);
    EXPECT_TRUE(after.pixels == before.pixels) << "the first page looks different";
    app.reset();
  }
}

// What the frame shows of itself: the listing window's picture and scroll
// bars, the tool bar's buttons and the status text.
struct FrameView {
  int32_t listingLoaded = 0;
  LONG scrollBars = 0;
  std::vector<bool> buttons;
  std::vector<uint32_t> pixels;
  bool operator==(const FrameView& o) const {
    return listingLoaded == o.listingLoaded && scrollBars == o.scrollBars && buttons == o.buttons &&
           pixels == o.pixels;
  }
};

FrameView LookAtFrame(kesdrunApp& app, HWND listing, HWND toolBar) {
  FrameView v;
  v.listingLoaded = app.listingLoaded;
  v.scrollBars = ::GetWindowLongA(listing, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL);
  for (int id : {CM_FILEOPEN, CM_SAVELISTING, CM_FILEPRINT, CM_FINDTEXT, CM_GOTOCODESTART, CM_IMPORTS,
                 CM_EXPORTS, CM_HEXCODEDATA, CM_HEXDATAOBJECT}) {
    v.buttons.push_back(::SendMessageA(toolBar, TB_ISBUTTONENABLED, id, 0) != 0);
  }
  v.pixels = ReadWindowPixels(listing).pixels;
  return v;
}

TEST_F(ProjectWindow, AProjectRefusedWhileReadingEndsAsAFailedOpenDoes) {
  StartWithRichListing();
  SaveAs("rich.tvp");
  // A file that cannot be opened, for comparison.
  const std::string empty = WriteFile("empty.exe", {});
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(empty));
  app->CmFileOpen();
  Pump();
  EXPECT_EQ(StatusText(), "Could Not Open empty.exe - Select a File for Disassembly");
  const FrameView failedOpen = LookAtFrame(*app, Listing(), ToolBar());
  EXPECT_EQ(failedOpen.listingLoaded, 0);

  // The listing again, then its project with the listing text cut short,
  // which is found out only once the listing on screen has gone.
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(rich));
  app->CmFileOpen();
  Pump();
  ASSERT_EQ(app->listingLoaded, 1);
  const std::string alf = folder + "\\rich.alf";
  std::string text = FileText(alf);
  text.pop_back();
  WriteFile("rich.alf", std::vector<uint8_t>(text.begin(), text.end()));
  watcher.Expect("Select Existing Project File", DialogScript::ChooseFile(folder + "\\rich.tvp"));
  watcher.Expect("Error", DialogScript::Press(IDOK));
  app->CmOpenProject();
  Pump();
  ASSERT_TRUE(watcher.Done());
  EXPECT_EQ(watcher.Texts().back(), "Project File rich.tvp Does Not Match rich.alf");
  EXPECT_EQ(StatusText(), "Select a File for Disassembly");
  EXPECT_TRUE(LookAtFrame(*app, Listing(), ToolBar()) == failedOpen);
  EXPECT_EQ(app->projectFlag, 0);
}

TEST_F(ProjectWindow, TheListingTextIsTheBenchmarksListing) {
  StartWithRichListing();
  SaveAs("rich.tvp");
  const std::string stored = ReadWholeFile(std::string(TV_SOURCE_DIR) + "/tarvost/pass32/tests/listings/rich.exe.lst");
  ASSERT_FALSE(stored.empty());
  EXPECT_TRUE(FileText(folder + "\\rich.alf") == stored) << "the listing text differs from tarvost-bench's";
}

TEST_F(ProjectWindow, AListingTextThatCannotBeWrittenIsReported) {
  StartWithRichListing();
  // A folder where the listing text would go (a read-only file would not
  // do: the tests may run with rights that write it anyway).
  const std::string alf = folder + "\\rich.alf";
  ASSERT_TRUE(::CreateDirectoryA(alf.c_str(), nullptr));
  SaveAs("rich.tvp", [this] { watcher.Expect("Error", DialogScript::Press(IDOK)); });
  ASSERT_EQ(watcher.Texts().size(), 3u);
  EXPECT_EQ(watcher.Texts()[2], "Could Not Create File " + alf);
  EXPECT_FALSE(Exists(folder + "\\rich.tvp"));
  ::RemoveDirectoryA(alf.c_str());
}

TEST_F(ProjectWindow, AProjectWithoutItsProgramLeavesTheListingOnScreen) {
  StartWithRichListing();
  SaveAs("rich.tvp");
  ASSERT_TRUE(::CopyFileA((folder + "\\rich.tvp").c_str(), (folder + "\\lost.tvp").c_str(), FALSE));
  const uint32_t lines = app->lineCount;
  watcher.Expect("Select Existing Project File", DialogScript::ChooseFile(folder + "\\lost.tvp"));
  watcher.Expect("Error", DialogScript::Press(IDOK));
  app->CmOpenProject();
  Pump();
  EXPECT_TRUE(watcher.Done());
  ASSERT_EQ(watcher.Texts().size(), 4u);
  EXPECT_EQ(watcher.Texts()[3], "Could Not Find Source File");
  EXPECT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(app->lineCount, lines);
  EXPECT_EQ(app->projectFlag, 0);
  EXPECT_EQ(std::string(app->inputFileName), rich);
}

TEST_F(ProjectWindow, TheCopyShowsItsBarAcrossTheFrameAndTheWaitCursor) {
  Start();
  ASSERT_TRUE(app->copyWindow);
  app->copyWindow->Begin();
  HWND bar = ::FindWindowExA(Listing(), nullptr, "msctls_progress32", "Progress");
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar, app->copyWindow->ProgressBar());
  RECT frameClient, barRect;
  ::GetClientRect(Frame(), &frameClient);
  ::GetWindowRect(bar, &barRect);
  EXPECT_EQ(barRect.right - barRect.left, frameClient.right);
  EXPECT_EQ(barRect.bottom - barRect.top, 15);
  EXPECT_EQ(::SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(::SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(::SendMessageA(bar, PBM_GETPOS, 0, 0), 1);
  EXPECT_TRUE(::GetWindowLongA(bar, GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_WAIT));
  app->copyWindow->Progress(40);
  EXPECT_EQ(::SendMessageA(bar, PBM_GETPOS, 0, 0), 40);
  app->copyWindow->End();
  EXPECT_FALSE(::IsWindow(bar));
  EXPECT_NE(::GetCursor(), ::LoadCursorA(nullptr, IDC_WAIT));
}

}  // namespace
