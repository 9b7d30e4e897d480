#include <gtest/gtest.h>

#include <map>

#include "memory_report.h"

namespace {

using namespace ramsbar;

class FakeFacts : public velcore::ReportFacts {
 public:
  bool DateTimeSize(const std::string& path, std::string* date, std::string* time,
                    uint32_t* size) override {
    auto it = sizes.find(path);
    if (it == sizes.end()) return false;
    *date = "03/05/96";
    *time = "10:07";
    *size = it->second;
    return true;
  }
  bool Version(const std::string& path, const char* key, std::string* value) override {
    auto it = versions.find(path + "|" + key);
    if (it == versions.end()) return false;
    *value = it->second;
    return true;
  }
  std::map<std::string, uint32_t> sizes;
  std::map<std::string, std::string> versions;
};

TEST(MemoryReport, HeaderModulesLeftOutAndCount) {
  FakeFacts facts;
  facts.sizes["C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL"] = 4294967295u;
  facts.sizes["C:\\APP\\VERYLONGMODULENAME.DLL"] = 7;
  facts.sizes["C:\\APP\\MAIN.EXE"] = 123456;
  facts.versions["C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL|FileVersion"] = "4.0.950";
  facts.versions["C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL|ProductVersion"] = "4.00.950";
  facts.versions["C:\\APP\\VERYLONGMODULENAME.DLL|ProductVersion"] = std::string(50, 'p');
  std::vector<ReportModule> modules = {
      {"KERNEL32", "C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL", 65535},
      {"GONE", "C:\\GONE\\GONE.DLL", 1},  // its file is gone: left out, still counted
      {"VERYLONGMODULENAME", "C:\\APP\\VERYLONGMODULENAME.DLL", 2},
      {"main", "C:\\APP\\MAIN.EXE", 1},
  };
  std::vector<std::string> lines = MemoryReportLines(modules, facts);
  const std::string equals(87, '='), dashes(87, '-');
  std::vector<std::string> expected = {
      equals,
      "                       Ramsolt Report",
      equals,
      "",
      "     Module      Date     Time       Size     File Ver     Prod Ver  Filename (Usage Count)",
      dashes,
      "     KERNEL32  03/05/96  10:07  4294967295      4.0.950     4.00.950  C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL (65535)",
      " VERYLONGMODULENAME  03/05/96  10:07          7            -  " + std::string(39, 'p') +
          "  C:\\APP\\VERYLONGMODULENAME.DLL (2)",
      "         main  03/05/96  10:07     123456            -            -  C:\\APP\\MAIN.EXE (1)",
      dashes,
      "",
      " 4 modules listed.",
      "",
  };
  EXPECT_EQ(lines, expected);
}

TEST(MemoryReport, EmptyList) {
  FakeFacts facts;
  std::vector<std::string> lines = MemoryReportLines({}, facts);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8], " 0 modules listed.");
}

TEST(MemoryReport, MemoryStatusTexts) {
  MemoryFigures figures;
  figures.load = 7;
  figures.totalPhysical = 4294967295u;
  figures.availablePhysical = 999;
  figures.totalPageFile = 1000;
  figures.availablePageFile = 1234567;
  figures.totalVirtual = 2147352576u;
  figures.availableVirtual = 0;
  std::array<std::string, 7> texts = MemoryStatusTexts(figures);
  std::array<std::string, 7> expected = {"7%",
                                         "4,294,967,295 bytes",
                                         "999 bytes",
                                         "1,000 bytes",
                                         "1,234,567 bytes",
                                         "2,147,352,576 bytes",
                                         "0 bytes"};
  EXPECT_EQ(texts, expected);
  figures.load = 100;
  EXPECT_EQ(MemoryStatusTexts(figures)[0], "100%");
}

}  // namespace
