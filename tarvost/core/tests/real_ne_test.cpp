// NE files no one on the team wrote: Wine's 16-bit modules in the test
// prefix's system folder and the .fon files of the fonts-wine package,
// opened the way the open command does (under the sanitizers in
// scripts/test), and krnl386.exe's report set against winedump's reading.
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "loader_fixture.h"

namespace {

// The output lines of a shell command (none when it cannot run).
std::vector<std::string> CommandLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return lines;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    std::string l = line;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    lines.push_back(l);
  }
  ::pclose(p);
  return lines;
}

bool IsNe(const Bytes& b) {
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return false;
  const uint32_t at = b[0x3C] | (b[0x3D] << 8) | (b[0x3E] << 16) | (uint32_t(b[0x3F]) << 24);
  return at + 2 <= b.size() && b[at] == 'N' && b[at + 1] == 'E';
}

// Whether the file on disk is an NE file, from its first bytes.
bool IsNeOnDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes head(0x400, 0);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return IsNe(head);
}

class RealNe : public LoaderTest {
 protected:
  // The NE modules of the system folder, by name.
  std::map<std::string, Bytes> SystemModules() {
    std::map<std::string, Bytes> modules;
    const std::string folder = WineSystemFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return modules;
    while (dirent* e = ::readdir(dir)) {
      const std::string path = folder + "/" + e->d_name;
      if (e->d_type == DT_REG && IsNeOnDisk(path)) modules[e->d_name] = ReadDiskFile(path);
    }
    ::closedir(dir);
    return modules;
  }
};

TEST_F(RealNe, EveryModuleOfThePrefixOpensWithItsReport) {
  auto modules = SystemModules();
  if (modules.empty()) GTEST_SKIP() << "no NE modules in " << WineSystemFolder();
  EXPECT_GE(modules.size(), 40u);
  for (const auto& [name, bytes] : modules) {
    SCOPED_TRACE(name);
    host.messages.clear();
    ASSERT_EQ(Open(name, bytes), 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(app->isNeFile, 1);
    EXPECT_LE(app->exportCount, static_cast<uint32_t>(kMaxExports));
    EXPECT_LE(uint64_t(app->codeLength), app->codeReadLength);
    const std::string listing = Listing();
    EXPECT_NE(listing.find("+++++++++++++++++++ SEGMENT INFO ++++++++++++++++++++++++\n"), std::string::npos);
    EXPECT_NE(listing.find("+++++++++++++++++++ ENTRY TABLE FUNCTIONS ++++++++++++++++++\n"), std::string::npos);
  }
}

TEST_F(RealNe, FontFilesHaveNoSegments) {
  std::vector<std::string> fonts;
  for (const std::string& path : CommandLines("dpkg -L fonts-wine 2>/dev/null")) {
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".fon") == 0) fonts.push_back(path);
  }
  if (fonts.empty()) GTEST_SKIP() << "fonts-wine is not installed";
  for (const std::string& path : fonts) {
    SCOPED_TRACE(path);
    Bytes bytes = ReadDiskFile(path);
    ASSERT_TRUE(IsNe(bytes));
    host.messages.clear();
    EXPECT_EQ(Open("font.fon", bytes), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Tarvost Message: This 16 Bit Windows NE File has zero Segments"});
    EXPECT_EQ(app->lineCount, 0u);
  }
}

TEST_F(RealNe, Krnl386ReportAgreesWithWinedump) {
  const std::string path = WineSystemFolder() + "/krnl386.exe";
  Bytes bytes = ReadDiskFile(path);
  if (!IsNe(bytes)) GTEST_SKIP() << "no " << path;
  ASSERT_EQ(Open("krnl386.exe", bytes), 1);
  const std::string listing = Listing();
  // Its two segments, no program entry (a library) and no module references.
  EXPECT_NE(listing.find("Number of Code/Data Segments = 02\n\n    CSEG001  File Offset: "), std::string::npos);
  EXPECT_NE(listing.find("\n    DSEG002  File Offset: "), std::string::npos);
  EXPECT_NE(listing.find("Number of Imported Modules =    0 (decimal)"), std::string::npos);
  EXPECT_NE(listing.find("\nProgram Entry Point Not Available\n"), std::string::npos);
  EXPECT_EQ(app->nonResidentNameCount, 0u);

  // The resident names as winedump lists them ("   12: NAME").
  std::vector<std::pair<unsigned, std::string>> names;
  bool inTable = false;
  for (const std::string& line : CommandLines("winedump -x '" + path + "' 2>/dev/null")) {
    if (line == "Resident name table:") {
      inTable = true;
      continue;
    }
    unsigned ordinal;
    char name[256];
    if (inTable && std::sscanf(line.c_str(), " %u: %255s", &ordinal, name) == 2) {
      names.push_back({ordinal, name});
    } else if (inTable && !names.empty()) {
      break;
    }
  }
  if (names.empty()) GTEST_SKIP() << "winedump is not available";
  char count[80];
  std::snprintf(count, sizeof count, "Number of Entry Table Functions = %04zu (decimal)\n", names.size());
  EXPECT_NE(listing.find(count), std::string::npos) << count;
  ASSERT_EQ(app->residentNameCount, names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(app->exportOrdinals[i], names[i].first);
    EXPECT_STREQ(app->exportNames[i], names[i].second.c_str());
  }
}

}  // namespace
