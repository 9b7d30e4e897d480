/*
 * Checks how a list row's text is split into columns and which symbol number its item data
 * selects. Both depend on whether the list holds imports or exports.
 */
#include <gtest/gtest.h>

#include "function_lists.h"
#include "function_rows.h"

namespace {

using namespace quenbar;

TEST(FunctionRows, ColumnsOfExportAndImportRows) {
  struct Case {
    const char* text;
    bool imports;
    FunctionRowColumns columns;
  } cases[] = {
      {"5.Alpha", false, {"5", "", "Alpha", ""}},
      {"12.Name.With.Dots", false, {"12", "", "Name.With.Dots", ""}},
      {"7.3.GetProcAddress\tKERNEL32", true, {"7", "3", "GetProcAddress", "KERNEL32"}},
      {"0.0.<< Error opening module A.B >>\tA.B", true, {"0", "0", "<< Error opening module A.B >>", "A.B"}},
      {"?.-.Missing\tNEXP", true, {"?", "-", "Missing", "NEXP"}},
      {"9", true, {"9", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FunctionRowColumns got = SplitFunctionRow(c.text, c.imports);
    EXPECT_EQ(got.ordinal, c.columns.ordinal);
    EXPECT_EQ(got.hint, c.columns.hint);
    EXPECT_EQ(got.name, c.columns.name);
    EXPECT_EQ(got.module, c.columns.module);
  }
}

TEST(FunctionRows, SymbolsByModeAndItemData) {
  const uint32_t byOrdinal = FunctionItemData::kByOrdinal, byName = FunctionItemData::kByName;
  EXPECT_EQ(FunctionSymbol(7 | byOrdinal, true), 5016);
  EXPECT_EQ(FunctionSymbol(7 | byName, true), 5017);
  // Import rows without a resolved ordinal carry only the flag, and then both kinds share 5115.
  EXPECT_EQ(FunctionSymbol(byName, true), 5115);
  EXPECT_EQ(FunctionSymbol(byOrdinal, true), 5115);
  EXPECT_EQ(FunctionSymbol(3 | byOrdinal, false), 5018);
  EXPECT_EQ(FunctionSymbol(3 | byName, false), 5019);
  EXPECT_EQ(FunctionSymbol(0 | byName, false), 5019);  // an export with ordinal 0 is no problem
}

}  // namespace
