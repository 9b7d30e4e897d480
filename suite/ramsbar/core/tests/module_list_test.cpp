#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_list.h"

namespace {

using namespace ramsbar;

TEST(ModuleList, ExtensionOfAPath) {
  struct Case {
    const char* path;
    const char* extension;
  } cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL", "DLL"},
      {"c:\\windows\\system32\\kernel32.dll", "DLL"},
      {"C:\\My.Folder\\README", ""},  // a dot in a folder's name
      {"C:\\My.Folder\\PROGRAM.exe", "EXE"},
      {"C:\\X\\FILE.", ""},  // a trailing dot
      {"C:\\X\\ARCHIVE.TAR.GZ", "GZ"},
      {"Z:/tmp/fix.qzx", "QZX"},
      {"NAME", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
}

TEST(ModuleList, FilterIsASubstringTestInUpperCase) {
  struct Case {
    const char* path;
    const char* filter;
    bool passes;
  } cases[] = {
      {"C:\\W\\KERNEL32.DLL", "", true},  // empty: every module
      {"C:\\W\\KERNEL32.DLL", "DLL;EXE", true},
      {"C:\\W\\APP.EXE", "DLL;EXE", true},
      {"C:\\W\\ODD.LL", "DLL;EXE", true},  // part of "DLL"
      {"C:\\W\\ODD.E", "DLL;EXE", true},   // part of "EXE"
      {"C:\\W\\NOEXT", "DLL;EXE", true},   // no extension passes every filter
      {"C:\\W\\FILE.", "OCX", true},
      {"C:\\W\\VGA.DRV", "DLL;EXE", false},
      {"C:\\W\\FONT.FON", "DLL;EXE", false},
      {"C:\\W\\DLL;EXE.TXT", "DLL;EXE", false},  // only the extension counts
      {"c:\\w\\vga.drv", "dll;exe;drv", true},    // lower case on either side
      {"C:\\W\\FIX.QZX", "qzx", true},
      {"C:\\W.DLL\\NOEXT", "EXE", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PassesFilter(c.path, c.filter), c.passes) << c.path << " with " << c.filter;
}

TEST(ModuleList, DrawnNameHasNoExtension) {
  EXPECT_EQ(NameWithoutExtension("kernel32.dll"), "kernel32");
  EXPECT_EQ(NameWithoutExtension("KRNL386.EXE"), "KRNL386");
  EXPECT_EQ(NameWithoutExtension("archive.tar.gz"), "archive.tar");
  EXPECT_EQ(NameWithoutExtension("NOEXT"), "NOEXT");
}

// Rows as a list box holds them, with the rows it deleted.
class VectorRows : public velcore::RowList {
 public:
  explicit VectorRows(std::vector<std::string> rows) : rows_(std::move(rows)) {}
  int Count() override { return static_cast<int>(rows_.size()); }
  std::string Text(int row) override { return rows_.at(static_cast<size_t>(row)); }
  void Delete(int row) override {
    deleted.push_back(rows_.at(static_cast<size_t>(row)));
    rows_.erase(rows_.begin() + row);
  }
  std::vector<std::string> rows() const { return rows_; }
  std::vector<std::string> deleted;

 private:
  std::vector<std::string> rows_;
};

TEST(ModuleList, DuplicatesKeepTheFirstRowOfEachName) {
  // Sorted as the list box sorts, equal names next to one another; the row
  // that came first stays, whatever the case of the later ones.
  VectorRows rows({"advapi32.dll", "KERNEL32.DLL", "kernel32.dll", "Kernel32.dll", "ntdll.dll",
                   "ntdll.dll", "user32.dll"});
  RemoveDuplicateModules(rows);
  EXPECT_EQ(rows.rows(), (std::vector<std::string>{"advapi32.dll", "KERNEL32.DLL", "ntdll.dll", "user32.dll"}));
  EXPECT_EQ(rows.deleted, (std::vector<std::string>{"kernel32.dll", "Kernel32.dll", "ntdll.dll"}));

  // Row 0 is a module like any other (velcore's rule takes its file name),
  // and names differing by their extension are different modules.
  VectorRows apart({"C:\\A\\MAIN.EXE", "MAIN", "main.exe", "main.dll", "main.EXE"});
  RemoveDuplicateModules(apart);
  EXPECT_EQ(apart.rows(), (std::vector<std::string>{"C:\\A\\MAIN.EXE", "MAIN", "main.exe", "main.dll"}));

  VectorRows none({}), one({"a.dll"});
  RemoveDuplicateModules(none);
  RemoveDuplicateModules(one);
  EXPECT_EQ(one.rows().size(), 1u);
}

TEST(ModuleList, TheCountsColumnIsAsWideAsItsWidestCount) {
  // Symbol 22, "WWWWWWW" 84, "WWW" 36 (the lists' font under Wine).
  struct Case {
    int widestCount;
    ModuleRowLayout layout;
  } cases[] = {
      {15, {26, 110, 134, 146}},  // "(1)": the 24-pixel column
      {24, {26, 110, 134, 146}},
      {43, {26, 110, 153, 165}},  // "(65535)": the column grows, the path moves on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widestCount);
    ModuleRowLayout got = LayoutModuleRow(22, 84, 36, c.widestCount);
    EXPECT_EQ(got.nameX, c.layout.nameX);
    EXPECT_EQ(got.countX, c.layout.countX);
    EXPECT_EQ(got.countRight, c.layout.countRight);
    EXPECT_EQ(got.pathX, c.layout.pathX);
    EXPECT_GE(got.countRight - got.countX, c.widestCount);  // no count reaches left of its column
    EXPECT_GE(got.pathX, got.countRight);
  }
}

TEST(ModuleList, Caption) {
  EXPECT_EQ(ModulesCaption(0), " 0 Modules listed (with Usage Count and Full Path):");
  EXPECT_EQ(ModulesCaption(123), " 123 Modules listed (with Usage Count and Full Path):");
}

}  // namespace
