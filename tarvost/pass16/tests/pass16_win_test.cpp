// The 16-bit pass in the Windows build: the application object lists with
// it; the work files of the fixtures, written through the Win32 host, are
// byte for byte the stored listings that tarvost-bench also writes; and the
// functions a program imports from the system's own 16-bit modules are
// named from the prefix's krnl386.exe and user.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kesdrun_app.h"
#include "listing_pass16.h"
#include "listing_store.h"
#include "open_file.h"
#include "pass16_fixtures.h"
#include "win_quiet_host.h"
#include "win_test_util.h"

namespace {

TEST(Pass16OnWindows, TheApplicationListsWithThePass) {
  auto app = std::make_unique<kesdrunApp>();
  EXPECT_EQ(app->listingPass16, &DisassembleSegments16);
}

class Listings16OnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "tvp16" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(folder_.c_str(), nullptr);
    ::GetCurrentDirectoryA(sizeof previous_, previous_);
    ::SetCurrentDirectoryA(folder_.c_str());
  }
  void TearDown() override {
    ::SetCurrentDirectoryA(previous_);
    RemoveFolderTree(folder_);
  }

  // Writes the file and lists it as the open command does; the work file's
  // text.
  std::string List(const std::string& name, const Bytes& bytes, bool raw16) {
    const std::string path = folder_ + "\\" + name;
    if (!WriteBytes(path, bytes)) return "cannot write " + path;
    auto app = std::make_unique<kesdrunState>(host);
    app->listingPass16 = DisassembleSegments16;
    app->inputFile = OpenInputFile(*app, path.c_str());
    if (!app->inputFile) return "cannot open " + path;
    SetExaminedFileNames(*app, path.c_str());
    OpenRequest request;
    request.askRawStart = [raw16](char* offset, int32_t* use16) {
      std::snprintf(offset, kOffsetTextSize, "00000000");
      if (raw16) *use16 = 1;
      return true;
    };
    if (OpenAndAnalyseFile(*app, request) != 1) return "the open failed";
    const uint32_t size = static_cast<uint32_t>(ListingWritePosition(*app));
    std::string work(size, '\0');
    if (ReadListingBytes(*app, 0, &work[0], size) != size) return "the work file is short";
    return work;
  }

  QuietHost host;
  std::string folder_;
  char previous_[MAX_PATH] = {};
};

TEST_F(Listings16OnWindows, WorkFilesAreTheStoredListings) {
  for (const NamedFixture16& fixture : Listing16Fixtures()) {
    SCOPED_TRACE(fixture.name);
    const std::string work = List(fixture.name, fixture.bytes, fixture.raw16);
    const std::string stored =
        ReadWholeFile(std::string(TV_SOURCE_DIR) + "/tarvost/pass16/tests/listings/" + fixture.name + ".lst");
    ASSERT_FALSE(stored.empty());
    EXPECT_TRUE(work == stored) << "the work file differs from the stored listing";
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Listings16OnWindows, ImportsAreNamedFromThePrefixModules) {
  // call far KERNEL ordinal 3, call far USER ordinal 1.
  Bytes code = {0x9A, 0xFF, 0xFF, 0x00, 0x00, 0x9A, 0xFF, 0xFF, 0x00, 0x00, 0xCB};
  code.resize(300, 0x90);
  NeDef ne;
  ne.moduleName = "CALLER";
  ne.modules = {"KERNEL", "USER"};
  ne.segments = {{kNeCodeSegment, code, 0,
                  {NeRelocationDef{3, 1, 1, 1, 3, ""}, NeRelocationDef{3, 1, 6, 2, 1, ""}}}};
  const std::string work = List("caller.exe", BuildNe(ne), false);
  EXPECT_NE(work.find(":0001.0000 9AFFFF0000             call KERNEL.GETVERSION\r\n"), std::string::npos) << work;
  EXPECT_NE(work.find(":0001.0005 9AFFFF0000             call USER.MESSAGEBOX\r\n"), std::string::npos);
}

}  // namespace
