#include <gtest/gtest.h>

#include <map>

#include "version_report.h"

namespace {

using namespace velbar;

class FakeFacts : public ReportFacts {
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

TEST(VersionReport, HeaderModulesMissingAndCount) {
  FakeFacts facts;
  facts.sizes["C:\\APP\\MAIN.EXE"] = 123456;
  facts.sizes["C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL"] = 4294967295u;
  facts.sizes["C:\\LONGNAMES\\VERYLONGNAME.DLL"] = 7;
  facts.versions["C:\\APP\\MAIN.EXE|FileVersion"] = "1.2.3.4";
  facts.versions["C:\\APP\\MAIN.EXE|ProductVersion"] = "1.2";
  facts.versions["C:\\LONGNAMES\\VERYLONGNAME.DLL|FileVersion"] = std::string(50, 'v');
  std::vector<ModuleRow> rows = {{"C:\\APP\\MAIN.EXE", 2 | kCompulsory},
                                 {"C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL", 3 | kCompulsory},
                                 {"NOSUCH", static_cast<uint32_t>(kMissingKind)},
                                 {"C:\\GONE\\GONE.DLL", 3},  // vanished since the load: left out
                                 {"C:\\LONGNAMES\\VERYLONGNAME.DLL", 3}};
  std::vector<std::string> lines = VersionReportLines("C:\\APP\\MAIN.EXE", rows, facts);
  std::vector<std::string> expected = {
      std::string(73, '='),
      "                       Velmora Version Report",
      std::string(73, '='),
      "",
      " For: C:\\APP\\MAIN.EXE",
      "",
      "     Filename    Date     Time       Size     File Ver     Prod Ver  Path",
      std::string(73, '-'),
      "     MAIN.EXE  03/05/96  10:07     123456      1.2.3.4          1.2  C:\\APP",
      " KERNEL32.DLL  03/05/96  10:07  4294967295            -            -  C:\\WINDOWS\\SYSTEM",
      "   NOSUCH ** Missing module **",
      " VERYLONGNAME.DLL  03/05/96  10:07          7  " + std::string(39, 'v') + "            -  C:\\LONGNAMES",
      std::string(73, '-'),
      "",
      " 4 files listed.",
      "",
  };
  EXPECT_EQ(lines, expected);
}

TEST(VersionReport, FileInTheRootAndNoModules) {
  FakeFacts facts;
  facts.sizes["C:\\A.EXE"] = 1;
  std::vector<std::string> lines = VersionReportLines("C:\\A.EXE", {{"C:\\A.EXE", 2}}, facts);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[8], "        A.EXE  03/05/96  10:07          1            -            -  C:");
  EXPECT_EQ(lines[11], " 1 files listed.");
}

}  // namespace
