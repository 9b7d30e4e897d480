/*
 * Checks the number, date and attribute texts, the version-value search with its panel rows, and
 * the duplicate-row remover, all without a window or a real file. FakeVersion answers version
 * queries from a map and logs the paths asked, so a test can check the search order as well as the
 * result. VectorRows takes the place of a list box behind RowList. The panel tests share kCodes,
 * kNames and Facts(), and add their own map entries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "module_rows.h"
#include "text_format.h"
#include "version_panel.h"

namespace {

using namespace velcore;

// The values sit at the grouping edges: 999 is the last without a comma, 123456 has a full leading
// group that must not get a comma before it, and 4294967295 is the largest uint32_t.
TEST(AddCommas, GroupsOfThree) {
  struct Case {
    uint32_t value;
    const char* text;
  } cases[] = {{0, "0"},           {999, "999"},           {1000, "1,000"},
               {65536, "65,536"},  {123456, "123,456"},    {1234567, "1,234,567"},
               {100000000, "100,000,000"}, {4294967295u, "4,294,967,295"}};
  for (const auto& c : cases) {
    char out[200];
    // Filled with 'x' so that the comparison passes only if AddCommas writes its own terminator
    // right after the last digit.
    std::memset(out, 'x', sizeof out);
    AddCommas(c.value, out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(FileDates, OrderSeparatorAndYear) {
  char out[16];
  FormatFileDate(out, sizeof out, 5, 3, 1996, ".", DayFirstFor("United Kingdom"));
  EXPECT_STREQ(out, "05.03.96");
  FormatFileDate(out, sizeof out, 5, 3, 1996, ".", DayFirstFor(""));
  EXPECT_STREQ(out, "03.05.96");
  FormatFileDate(out, sizeof out, 5, 3, 1996, "/", DayFirstFor("united states"));
  EXPECT_STREQ(out, "03/05/96");
  FormatFileTime(out, sizeof out, 7, 4, ":");
  EXPECT_STREQ(out, "07:04");
}

TEST(FileDates, TheYearTakesTwoColumnsInEveryCentury) {
  const struct {
    int year;
    const char* text;
  } cases[] = {{1996, "12/18/96"}, {1999, "12/18/99"}, {2000, "12/18/00"}, {2026, "12/18/26"}};
  for (const auto& c : cases) {
    char out[16];
    // For 2000 the year's remainder is 0, which must still fill both columns as 00.
    FormatFileDate(out, sizeof out, 18, 12, c.year, "/", false);
    EXPECT_STREQ(out, c.text) << c.year;
  }
}

TEST(FileDates, LongSeparatorsStayWithinTheBuffer) {
  // Nine-character separators (the longest the settings give) would need 25
  // characters; the texts are cut to their 16-character buffers.
  char out[32];
  std::memset(out, 'x', sizeof out);
  FormatFileDate(out, 16, 5, 3, 1996, "123456789", true);
  EXPECT_STREQ(out, "051234567890312");
  // Byte 16 lies just past the size passed, so an 'x' still there shows that the cut text and its
  // terminator kept to 16 bytes.
  EXPECT_EQ(out[16], 'x');
  std::memset(out, 'x', sizeof out);
  FormatFileTime(out, 16, 23, 59, "123456789");
  EXPECT_STREQ(out, "2312345678959");
}

TEST(FileAttributes, NamesInOrderOrNormal) {
  char out[64];
  FormatAttributes(0, out, sizeof out);
  EXPECT_STREQ(out, "Normal");
  FormatAttributes(0x80, out, sizeof out);  // "normal" bit alone
  EXPECT_STREQ(out, "Normal");
  FormatAttributes(kAttrReadOnly | kAttrHidden, out, sizeof out);
  EXPECT_STREQ(out, "Read-Only, Hidden");
  // The order of the names comes from the formatter's table, whatever order the bits are combined
  // in here.
  FormatAttributes(kAttrHidden | kAttrArchive | kAttrCompressed | kAttrSystem | kAttrReadOnly, out,
                   sizeof out);
  EXPECT_STREQ(out, "Archived, Read-Only, System, Hidden, Compressed");
}

// Version data as a map of sub-block paths.
struct FakeVersion {
  std::map<std::string, std::string> values;
  std::vector<std::string> asked;
  // The returned query holds a pointer to this object, so the FakeVersion must outlive it. Paths
  // are logged before the lookup, so misses count in asked too, and a miss leaves *value
  // untouched.
  VersionQuery Query() {
    return [this](const std::string& subBlock, std::string* value) {
      asked.push_back(subBlock);
      auto it = values.find(subBlock);
      if (it == values.end()) return false;
      *value = it->second;
      return true;
    };
  }
};

// Index for index the partner of kNames: the position found here picks the name there, so both
// must change together.
const std::vector<std::string> kCodes = {"0409", "0809", "0407", "0411", "040C", "040B", "0406",
                                         "0408", "0410", "0413", "041D", "0816", "0000"};
const std::vector<std::string> kNames = {
    "US English", "UK English", "German", "Japanese", "French", "Finnish", "Danish",
    "Greek",      "Italian",    "Dutch",  "Swedish",  "Portuguese", "US English"};

TEST(VersionValues, SearchOrderLanguagesThenCodePages) {
  FakeVersion v;
  v.values["\\StringFileInfo\\040904E4\\FileVersion"] = "1.0";
  v.values["\\StringFileInfo\\080904B0\\FileVersion"] = "2.0";
  VersionValue r = FindVersionValue(kCodes, "FileVersion", v.Query());
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.value, "1.0");
  EXPECT_EQ(r.language, 0);
  EXPECT_EQ(r.codePage, 0);

  FakeVersion empty;
  empty.values["\\StringFileInfo\\040904E4\\Comments"] = "";  // empty texts do not count
  r = FindVersionValue(kCodes, "Comments", empty.Query());
  EXPECT_FALSE(r.found);
  ASSERT_EQ(empty.asked.size(), 26u);  // 13 languages x 2 code pages
  EXPECT_EQ(empty.asked[0], "\\StringFileInfo\\040904E4\\Comments");
  EXPECT_EQ(empty.asked[1], "\\StringFileInfo\\040904B0\\Comments");
  EXPECT_EQ(empty.asked[25], "\\StringFileInfo\\000004B0\\Comments");
}

PanelFacts Facts() {
  PanelFacts f;
  f.path = "C:\\Long Folder\\library.dll";
  f.shortPath = "c:\\longfo~1\\library.dll";
  f.date = "03/05/96";
  f.time = "12:30";
  f.size = 123456;
  f.attributes = "Archived";
  return f;
}

TEST(VersionPanel, NineteenRowsInOrder) {
  // The only values sit in block 000004B0, the last of the 26 tried for a key, so language index
  // 12 gives US English and code page index 1 gives Unicode.
  FakeVersion v;
  v.values["\\StringFileInfo\\000004B0\\FileDescription"] = "Fixture";
  v.values["\\StringFileInfo\\000004B0\\SpecialBuild"] = "none";
  std::vector<std::string> rows = BuildVersionPanel(true, kCodes, kNames, v.Query(), Facts());
  std::vector<std::string> expected = {
      "File Name:\tC:\\Long Folder\\library.dll",
      "DOS 8.3 Name:\tC:\\LONGFO~1\\LIBRARY.DLL",
      "Description:\tFixture",
      "File Version:\t-",
      "Product Version:\t-",
      "Date:\t03/05/96",
      "Time:\t12:30",
      "Size:\t123,456 bytes",
      "Attributes:\tArchived",
      "Language:\tUS English, Unicode",
      "Product Name:\t-",
      "Company Name:\t-",
      "Legal Copyright:\t-",
      "Legal Trademarks:\t-",
      "Comments:\t-",
      "Internal Name:\t-",
      "Original Filename:\t-",
      "Private Build:\t-",
      "Special Build:\tnone",
  };
  EXPECT_EQ(rows, expected);
}

TEST(VersionPanel, FirstValueFixesTheLanguageLastOneTheCharacterSet) {
  FakeVersion v;
  v.values["\\StringFileInfo\\040704E4\\FileDescription"] = "Beschreibung";
  v.values["\\StringFileInfo\\040904B0\\FileVersion"] = "1.0";
  std::vector<std::string> rows = BuildVersionPanel(true, kCodes, kNames, v.Query(), Facts());
  EXPECT_EQ(rows[9], "Language:\tGerman, Unicode");
  // SpecialBuild is the last key searched, so its 04E4 block replaces the Unicode that came from
  // FileVersion, while German from FileDescription stays.
  v.values["\\StringFileInfo\\081604E4\\SpecialBuild"] = "x";
  rows = BuildVersionPanel(true, kCodes, kNames, v.Query(), Facts());
  EXPECT_EQ(rows[9], "Language:\tGerman, Windows Multi-Lingual");
}

TEST(VersionPanel, NoVersionDataShowsDashesAndAnEmptyLanguage) {
  FakeVersion v;
  // This is the first path a FileVersion search would try, so it would be found at once if
  // hasVersionData were ignored.
  v.values["\\StringFileInfo\\040904E4\\FileVersion"] = "never asked";
  PanelFacts f = Facts();
  f.size = 0;
  std::vector<std::string> rows = BuildVersionPanel(false, kCodes, kNames, v.Query(), f);
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_TRUE(v.asked.empty());
  EXPECT_EQ(rows[3], "File Version:\t-");
  EXPECT_EQ(rows[7], "Size:\t0 bytes");
  EXPECT_EQ(rows[9], "Language:\t, ");
}

struct VectorRows : RowList {
  std::vector<std::string> rows;
  int Count() override { return static_cast<int>(rows.size()); }
  std::string Text(int row) override { return rows[row]; }
  void Delete(int row) override { rows.erase(rows.begin() + row); }
};

TEST(RemoveDuplicateRows, FirstOccurrenceStaysAndRowZeroCountsByName) {
  VectorRows list;
  list.rows = {"C:\\APPS\\PROG.EXE", "KERNEL32", "prog", "USER32", "kernel32", "GDI32",
               "C:\\W\\USER32.DLL", "user32", "Gdi32"};
  // "prog" goes because row 0 is matched by its bare name, while C:\W\USER32.DLL stays beside
  // USER32 because a path in a later row is not reduced to its name. Five of the nine rows remain
  // and the result is 4, the index of the last one.
  EXPECT_EQ(RemoveDuplicateRows(list), 4);
  EXPECT_EQ(list.rows, (std::vector<std::string>{"C:\\APPS\\PROG.EXE", "KERNEL32", "USER32",
                                                 "GDI32", "C:\\W\\USER32.DLL"}));
  VectorRows one;
  one.rows = {"C:\\X.EXE"};
  // A single row gives 1, not its index 0, and an empty list gives -1.
  EXPECT_EQ(RemoveDuplicateRows(one), 1);
  VectorRows none;
  EXPECT_EQ(RemoveDuplicateRows(none), -1);
}

}  // namespace
