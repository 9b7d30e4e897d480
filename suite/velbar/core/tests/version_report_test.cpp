/*
 * Checks the version report line by line against exact text, with file sizes and version strings
 * supplied by FakeReportFacts instead of real files. Each test fills the facts first, then passes
 * the module rows to VersionReportLines. Column widths and blank lines are part of what is
 * compared, so a layout change must be matched here.
 */
#include <gtest/gtest.h>

#include "fake_report_facts.h"
#include "version_report.h"

namespace {

using namespace velbar;

TEST(VersionReport, HeaderModulesMissingAndCount) {
  FakeReportFacts facts;
  facts.sizes["C:\\APP\\MAIN.EXE"] = 123456;
  // The largest unsigned 32-bit value must print in full and not turn negative.
  facts.sizes["C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL"] = 4294967295u;
  facts.sizes["C:\\LONGNAMES\\VERYLONGNAME.DLL"] = 7;
  facts.versions["C:\\APP\\MAIN.EXE|FileVersion"] = "1.2.3.4";
  facts.versions["C:\\APP\\MAIN.EXE|ProductVersion"] = "1.2";
  // Longer than the report shows: the expected line keeps 39 of the 50 characters.
  facts.versions["C:\\LONGNAMES\\VERYLONGNAME.DLL|FileVersion"] = std::string(50, 'v');
  // Of these five rows GONE.DLL has no size entry and is left out, while the missing NOSUCH keeps
  // its line, which gives the expected count of 4.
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
  FakeReportFacts facts;
  facts.sizes["C:\\A.EXE"] = 1;
  std::vector<std::string> lines = VersionReportLines("C:\\A.EXE", {{"C:\\A.EXE", 2}}, facts);
  // Eight heading lines, one module line and four closing lines make 13, so the module is at index
  // 8 and the count at 11.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[8], "        A.EXE  03/05/96  10:07          1            -            -  C:");
  EXPECT_EQ(lines[11], " 1 files listed.");
}

}  // namespace
