/*
 * Compares the memory report and the status dialog's texts with exact expected strings, so a
 * change of one space in a column fails. The report tests fill a FakeReportFacts with sizes and
 * versions keyed by path, pass it to MemoryReportLines and check the lines that come back. The
 * status test needs no facts, since MemoryStatusTexts works from the figures alone.
 */
#include <gtest/gtest.h>

#include "fake_report_facts.h"
#include "memory_report.h"

namespace {

using namespace ramsbar;

TEST(MemoryReport, HeaderModulesLeftOutAndCount) {
  FakeReportFacts facts;
  // The largest 32-bit value, which would come out as -1 if it were printed signed.
  facts.sizes["C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL"] = 4294967295u;
  facts.sizes["C:\\APP\\VERYLONGMODULENAME.DLL"] = 7;
  facts.sizes["C:\\APP\\MAIN.EXE"] = 123456;
  facts.versions["C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL|FileVersion"] = "4.0.950";
  facts.versions["C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL|ProductVersion"] = "4.00.950";
  // Longer than the report prints: the expected line keeps 39 of the 50 characters. This module
  // has no FileVersion, so a dash stands there.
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
  FakeReportFacts facts;
  std::vector<std::string> lines = MemoryReportLines({}, facts);
  // Asserted rather than expected, so that a shorter report ends the test before lines[8] is read.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8], " 0 modules listed.");
}

// The amounts sit around the comma grouping: 999 has no comma, 1000 is the first with one, 1234567
// has two, and 4294967295 is the 32-bit maximum. Zero still prints a digit.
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
