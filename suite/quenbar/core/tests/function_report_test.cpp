/*
 * Checks the text of a function report and the result code that comes with it, for PE and NE
 * images built in memory. The tests put their files into a MemoryListerHost, then Report has the
 * body written to a temporary file and reads it back. The examined file stands under C:\W\MAIN.EXE
 * throughout, because the expected heading names that path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "function_lists.h"
#include "image_builder.h"
#include "memory_lister_host.h"
#include "ne_header.h"

namespace {

using namespace quenbar;
using namespace imagebuilder;

// The report as written to a file: its text and WriteFunctionReportBody's
// result.
std::string Report(MemoryListerHost& host, const char* path, bool ne, int* result) {
  // tmpfile opens in binary mode, so newlines are not translated and the position after writing is
  // the exact byte count that sizes the string below.
  FILE* out = std::tmpfile();
  *result = WriteFunctionReportBody(host, out, path, ne);
  std::string text(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(&text[0], 1, text.size(), out));
  std::fclose(out);
  return text;
}

const std::string kRule(73, '=');

const std::string kHead =
    kRule + "\n"
    "                       Quenlit Report\n" +
    kRule + "\n"
    "\n"
    " For: C:\\W\\MAIN.EXE\n"
    "\n"
    " Ordinal   Exported Function Name\n" +
    kRule + "\n";

TEST(FunctionReport, PeFileWithoutExportsLineByLine) {
  MemoryListerHost host;
  PeBuilder lib;
  lib.AddCode(".text", Bytes(4, 0xC3));
  ExportDef e;
  e.dllName = "LIB.DLL";
  e.functions = {0x1000, 0x1002};
  e.names = {{"Open", 0}, {"Close", 1}};
  lib.AddExports(e);
  host.AddModule("LIB", "C:\\W\\LIB.DLL", lib.Build());
  PeBuilder main;
  main.AddCode(".text", Bytes(4, 0xC3));
  // Hint 12 is printed as the importer gives it, although Close is entry 1 of the library's names;
  // its ordinal 2 comes from the library. The import by ordinal 1 shows 1 in both columns, and the
  // unmatched Read shows its hint 3 in both.
  main.AddImports({{"LIB.DLL", {{"Close", 12}, {"", 1, true}, {"Read", 3}}}});
  host.AddFile("C:\\W\\MAIN.EXE", main.Build());
  int result = -1;
  EXPECT_EQ(Report(host, "C:\\W\\MAIN.EXE", false, &result),
            kHead +
                "\n"
                " 0 Entries Listed.\n"
                "\n"
                " Ordinal     Hint  Module Name.Imported Function Name\n" +
                kRule + "\n" +
                "       2       12  LIB.Close (2)\n"
                "       1        1  LIB.Open (1)\n"
                "       3        3  LIB.<< Read not found >> (2)\n"
                "\n"
                " 3 Entries Listed.\n"
                "\n"
                " (1) = Imported by Ordinal\n"
                " (2) = Imported by Name\n");
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(host.messages.empty());
}

TEST(FunctionReport, NeFileCountsOneLinePerRelocation) {
  MemoryListerHost host;
  NeDef lib;
  lib.moduleName = "NLIB";
  lib.residentNames = {{"Init", 1}};
  lib.description = "library";
  lib.nonResidentNames = {{"Work", 2}};
  host.AddModule("NLIB", "C:\\W\\NLIB.DLL", BuildNe(lib));
  NeDef main;
  main.moduleName = "MAIN";
  main.modules = {"NLIB"};
  main.description = "main";
  main.nonResidentNames = {{"WEP", 1}};
  main.residentNames = {{"Run", 2}};
  NeSegmentDef code;
  code.data = Bytes(8, 0x90);
  // The first two records differ only in their offset, 0 and 4, and still give two lines. INIT
  // matches the library's Init without regard to case and is printed as the importer spells it.
  code.relocations = {{3, 1, 0, 1, 2, ""}, {3, 1, 4, 1, 2, ""}, {3, 2, 6, 1, 0, "INIT"}};
  main.segments = {code};
  host.AddFile("C:\\W\\MAIN.EXE", BuildNe(main));
  int result = -1;
  EXPECT_EQ(Report(host, "C:\\W\\MAIN.EXE", true, &result),
            kHead +
                "       1   WEP\n"
                "       2   Run\n"
                "\n"
                " 2 Entries Listed.\n"
                "\n"
                " Ordinal     Hint  Module Name.Imported Function Name\n" +
                kRule + "\n" +
                "       2   NLIB.Work (1)\n"
                "       2   NLIB.Work (1)\n"
                "       1   NLIB.INIT (2)\n"
                "\n"
                " 3 Entries Listed.\n"
                "\n"
                " (1) = Imported by Ordinal\n"
                " (2) = Imported by Name\n");
  EXPECT_EQ(result, 0);
}

TEST(FunctionReport, AListerThatFailsEndsTheReportWithItsMessage) {
  MemoryListerHost host;
  NeDef noExports;  // a non-resident table past the end of the file: the export lister fails
  noExports.moduleName = "MAIN";
  noExports.description = "main";
  Bytes unreachable = BuildNe(noExports);
  // The exports are listed first, so this failure leaves nothing after the heading, not even a
  // count.
  Put32(unreachable, NeLayout::kHeader + kNeNonResidentNames, 0x7FFFFFF0);
  host.AddFile("C:\\W\\MAIN.EXE", unreachable);
  int result = 0;
  EXPECT_EQ(Report(host, "C:\\W\\MAIN.EXE", true, &result), kHead);
  EXPECT_EQ(result, 3005);
  NeDef noImports = noExports;  // both name tables, no module references
  noImports.nonResidentNames = {{"WEP", 1}};
  Bytes file = BuildNe(noImports);
  Put16(file, NeLayout::kHeader + kNeModuleRefTable, 0);
  // Replaces the file under the same path, so the second report reads the new image.
  host.AddFile("C:\\W\\MAIN.EXE", file);
  std::string text = Report(host, "C:\\W\\MAIN.EXE", true, &result);
  EXPECT_EQ(result, 3004);
  // The last 74 characters are the 73 of the rule and its newline: the import heading is already
  // written when the import lister fails. The count checked next shows that the export part was
  // completed.
  EXPECT_EQ(text.substr(text.size() - kRule.size() - 1), kRule + "\n");
  EXPECT_NE(text.find(" 1 Entries Listed.\n"), std::string::npos);
}

}  // namespace
