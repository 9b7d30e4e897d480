// The loader in the Windows build, on real files through the Win32 host.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app_state.h"
#include "listing_store.h"
#include "menudlg_expected.h"
#include "open_file.h"
#include "win_quiet_host.h"
#include "win_test_util.h"

namespace {

class LoaderOnWindows : public ::testing::Test {
 protected:
  // The folder comes first, since the folder_ path is taken from it. The process id in its name
  // keeps two test processes running at once out of each other's files.
  void SetUp() override {
    scratch_ = std::make_unique<TestFolder>("tvloader" +
                                               std::to_string(::GetCurrentProcessId()));
    folder_ = scratch_->path;
    app = std::make_unique<kesdrunState>(host);
  }
  // The order matters: the state's work file lies in the scratch folder, so the state goes first.
  // Left to member destruction, scratch_ would end before app, because it is declared after it.
  void TearDown() override {
    app.reset();
    scratch_.reset();
  }

  // Gives -1 when the file cannot be opened, so a failed open is not mistaken for the 1 the tests
  // expect from the analysis.
  int Open(const std::string& path, RawStartPrompt prompt = {}) {
    app->inputFile = OpenInputFile(*app, path.c_str());
    if (!app->inputFile) return -1;
    SetExaminedFileNames(*app, path.c_str());
    OpenRequest request;
    request.askRawStart = std::move(prompt);
    return OpenAndAnalyseFile(*app, request);
  }

  std::string Listing() {
    std::string text;
    // One char more than the longest line, for the terminating zero.
    char line[kMaxLineLength + 1];
    for (uint32_t i = 0; i < app->lineCount; ++i) {
      ReadListingLine(*app, i, line);
      text += std::string(line) + "\n";
    }
    return text;
  }

  // Declared before app, which is built on it, so it is also destroyed after it.
  QuietHost host;
  std::unique_ptr<kesdrunState> app;
  std::unique_ptr<TestFolder> scratch_;
  std::string folder_;
};

TEST_F(LoaderOnWindows, ARealProgramsMenusAndDialogs) {
  ASSERT_EQ(Open(TV_MENUDLG_EXE), 1);
  EXPECT_TRUE(host.messages.empty());
  std::string listing = Listing();
  size_t from = listing.find(kMenuDlgMenuHeading);
  size_t to = listing.find(kMenuDlgImportHeading);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(listing.substr(from, to - from), kMenuDlgResourceBlocks);
  // The hidden work file lies in the current folder.
  EXPECT_EQ(std::string(app->workFilePath), folder_ + "\\winsys");
  DWORD attributes = ::GetFileAttributesA(app->workFilePath);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(LoaderOnWindows, ARawFileFromItsStartOffset) {
  std::string raw = folder_ + "\\raw.bin";
  char bytes[40] = {};
  ASSERT_TRUE(WriteBytes(raw, bytes, sizeof bytes));
  std::vector<std::string> shown;
  // The first call is shown 00000000 and answers 28, which is refused; the second is shown that 28
  // and answers 8. A third call would return false and so cancel.
  auto prompt = [&shown](char* text, int32_t*) {
    shown.push_back(text);
    lstrcpyA(text, shown.size() == 1 ? "28" : "8");
    return shown.size() <= 2;
  };
  ASSERT_EQ(Open(raw, prompt), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"00000000", "28"}));
  // The 40 bytes written are 28h, so offset 28h lies just past the last byte.
  EXPECT_EQ(host.messages, std::vector<std::string>{"Error: File Offset 28 Is Greater or Equal to File Size 28"});
  std::string listing = Listing();
  // Only the text before the first blank line is compared. From offset 8, 40 - 8 = 32 bytes
  // remain, shown as 20h.
  EXPECT_EQ(listing.substr(0, listing.find("\n\n")),
            "Disassembly of File: raw.bin\nCode Offset = 00000008, Code Size = 00000020\n"
            "Data Offset = 00000008, Data Size = 00000020");
}

}  // namespace
