// The 32-bit pass in the Windows build: the application object lists with
// it, and the work files of the fixtures, written through the Win32 host,
// are byte for byte the stored listings that tarvost-bench also writes; a
// large module's work file, written in many blocks, is the listing the same
// pass keeps in memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kesdrun_app.h"
#include "listing_pass32.h"
#include "listing_store.h"
#include "memory_host.h"
#include "open_file.h"
#include "pass_fixtures.h"
#include "win_test_util.h"
#include "win_quiet_host.h"

namespace {

TEST(Pass32OnWindows, TheApplicationListsWithThePass) {
  auto app = std::make_unique<kesdrunApp>();
  EXPECT_EQ(app->listingPass32, &DisassembleCode32);
}

class ListingsOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "tvpass" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(folder_.c_str(), nullptr);
    ::GetCurrentDirectoryA(sizeof previous_, previous_);
    ::SetCurrentDirectoryA(folder_.c_str());
  }
  void TearDown() override {
    ::SetCurrentDirectoryA(previous_);
    for (const std::string& f : written_) ::DeleteFileA(f.c_str());
    ::RemoveDirectoryA(folder_.c_str());
  }

  std::string Write(const NamedFixture& fixture) {
    std::string path = folder_ + "\\" + fixture.name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(fixture.bytes.data(), 1, fixture.bytes.size(), f);
      std::fclose(f);
    }
    written_.push_back(path);
    return path;
  }

  std::string folder_;
  char previous_[MAX_PATH] = {};
  std::vector<std::string> written_;
};

TEST_F(ListingsOnWindows, WorkFilesAreTheStoredListings) {
  for (const NamedFixture& fixture : ListingFixtures()) {
    SCOPED_TRACE(fixture.name);
    const std::string path = Write(fixture);
    QuietHost host;
    auto app = std::make_unique<kesdrunState>(host);
    app->listingPass32 = DisassembleCode32;
    app->inputFile = OpenInputFile(*app, path.c_str());
    ASSERT_TRUE(app->inputFile);
    SetExaminedFileNames(*app, path.c_str());
    OpenRequest request;
    request.askRawStart = [](char* offset, int32_t* use16) {
      std::snprintf(offset, kOffsetTextSize, "00000000");
      *use16 = 0;
      return true;
    };
    ASSERT_EQ(OpenAndAnalyseFile(*app, request), 1);
    EXPECT_TRUE(host.messages.empty());

    const uint32_t size = static_cast<uint32_t>(ListingWritePosition(*app));
    std::string work(size, '\0');
    ASSERT_EQ(ReadListingBytes(*app, 0, &work[0], size), size);
    const std::string stored = ReadWholeFile(std::string(TV_SOURCE_DIR) + "/tarvost/pass32/tests/listings/" +
                                             fixture.name + ".lst");
    ASSERT_FALSE(stored.empty());
    EXPECT_TRUE(work == stored) << "the work file differs from the stored listing";
    app.reset();
  }
}

// Opens path through host as tarvost does and lists it; the work file's
// text.
std::string ListThrough(Host& host, const char* path) {
  auto app = std::make_unique<kesdrunState>(host);
  app->listingPass32 = DisassembleCode32;
  app->inputFile = OpenInputFile(*app, path);
  if (!app->inputFile) return std::string();
  SetExaminedFileNames(*app, path);
  OpenRequest request;
  if (OpenAndAnalyseFile(*app, request) != 1) return std::string();
  const uint32_t size = static_cast<uint32_t>(ListingWritePosition(*app));
  std::string work(size, '\0');
  if (ReadListingBytes(*app, 0, &work[0], size) != size) return std::string();
  return work;
}

TEST_F(ListingsOnWindows, ALargeModulesWorkFileIsTheListingKeptInMemory) {
  // A real module of the test machine with a work file of many write
  // blocks (about 18 MB).
  const char* module = "Z:\\usr\\lib\\i386-linux-gnu\\wine\\i386-windows\\wined3d.dll";
  const std::string bytes = ReadWholeFile(module);
  ASSERT_GT(bytes.size(), 1000000u);

  QuietHost windows;
  const std::string onDisk = ListThrough(windows, module);
  EXPECT_TRUE(windows.messages.empty());

  MemoryHost memory;
  memory.AddFile("C:\\work\\wined3d.dll", std::vector<uint8_t>(bytes.begin(), bytes.end()));
  const std::string inMemory = ListThrough(memory, "C:\\work\\wined3d.dll");

  ASSERT_GT(inMemory.size(), 10u * 1024 * 1024);
  // From the first item line on (the header report names the file by its
  // path).
  const size_t onDiskBody = onDisk.find("\r\n:"), inMemoryBody = inMemory.find("\r\n:");
  ASSERT_NE(onDiskBody, std::string::npos);
  ASSERT_NE(inMemoryBody, std::string::npos);
  EXPECT_EQ(onDisk.size() - onDiskBody, inMemory.size() - inMemoryBody);
  EXPECT_TRUE(onDisk.compare(onDiskBody, std::string::npos, inMemory, inMemoryBody, std::string::npos) == 0)
      << "the work file differs from the listing kept in memory";
}

}  // namespace
