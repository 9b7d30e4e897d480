// The version panel over fixture libraries with and without version data,
// single version values, the drawing of both panels, and file dates.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "velcore.h"

namespace {

// The fixture folder is shared by the whole suite, so a test must leave the three libraries as it
// found them. The tests only read them and add files of their own, such as dated.txt.
class Panels : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so every test body can dereference folder.
  static void SetUpTestSuite() {
    folder = new FixtureFolder("panel");
    for (const char* name : {"vcfixa.dll", "vcfixb.dll", "vcfixc.dll"})
      CopyFileA(FixtureModule(name).c_str(), (*folder / name).c_str(), FALSE);
  }
  static void TearDownTestSuite() { delete folder; }
  static FixtureFolder* folder;
};
FixtureFolder* Panels::folder;

// Works on its own copy of the argument, because CharUpperA converts in place. The address of the
// first character is valid even for an empty string, where it points at the terminator.
std::string Upper(std::string text) {
  CharUpperA(&text[0]);
  return text;
}

// Goes through the library's own grouping, so the Size row is compared with VrmAddCommas and not
// with separate test code. The longest result, 4,294,967,295, needs 14 bytes with its terminator.
std::string Commas(DWORD value) {
  char text[200];
  VrmAddCommas(value, text);
  return text;
}

// Returns the low 32 bits only, which is the full size of any file below 4 GB.
DWORD FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.nFileSizeLow;
}

TEST_F(Panels, VersionPanelOfALibraryWithVersionData) {
  std::string path = *folder / "vcfixa.dll";
  ListBox list;
  // A leftover row that the update has to remove. If it merely appended, the count below would be
  // 20.
  list.Add("old row");
  ASSERT_EQ(VrmUpdateVerListbox(list, path.c_str()), 1);
  std::vector<std::string> rows = list.Texts();
  ASSERT_EQ(rows.size(), 19u);
  char date[16], time[16], attributes[64];
  DWORD size = 0;
  // The file's date, time and attributes differ between machines, so the expected rows take them
  // from VrmGetDateTimeSize. This checks that the panel agrees with that function;
  // DateTimeSizeAndAttributes checks the formats themselves.
  ASSERT_EQ(VrmGetDateTimeSize(path.c_str(), date, time, &size, attributes), 1);
  // The order matters as much as the text, since the next test addresses rows by index: 2 is the
  // description, 9 the language. A version value the library lacks shows as a dash.
  std::vector<std::string> expected = {
      "File Name:\t" + path,
      "DOS 8.3 Name:\t" + Upper(ShortPath(path)),
      "Description:\tFixture A",
      "File Version:\t1.2.3.4",
      "Product Version:\t1.2",
      std::string("Date:\t") + date,
      std::string("Time:\t") + time,
      "Size:\t" + Commas(FileSize(path)) + " bytes",
      std::string("Attributes:\t") + attributes,
      "Language:\tUS English, Unicode",  // first value 0409, last one (Private Build) 04B0
      "Product Name:\tVelcore Fixtures",
      "Company Name:\tTest Company",
      "Legal Copyright:\tNobody",
      "Legal Trademarks:\t-",
      "Comments:\tA comment that is longer than thirty-nine characters in all",
      "Internal Name:\tVCFIXA",
      "Original Filename:\tVCFIXA.DLL",
      "Private Build:\tprivate",
      "Special Build:\t-",
  };
  EXPECT_EQ(rows, expected);
  // The exact extent depends on the font, so only a lower bound is checked. It shows that the
  // panel has set a scroll width, in contrast to the missing module row, which leaves 0.
  EXPECT_GT(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 24);
}

TEST_F(Panels, LanguageNeutralUnicodeBlockAndNoVersionData) {
  ListBox list;
  ASSERT_EQ(VrmUpdateVerListbox(list, (*folder / "vcfixb.dll").c_str()), 1);
  EXPECT_EQ(list.Text(2), "Description:\tFixture B");
  EXPECT_EQ(list.Text(9), "Language:\tUS English, Unicode");

  // Uses the same list without clearing it, so the fixture B rows must be replaced and not added
  // to.
  ASSERT_EQ(VrmUpdateVerListbox(list, (*folder / "vcfixc.dll").c_str()), 1);
  ASSERT_EQ(list.Count(), 19);
  // These twelve rows come from version data and all fall back to a dash. Rows 0, 1 and 5 to 8
  // describe the file itself and stay filled, and row 9 is checked separately.
  for (int row : {2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18}) {
    std::string text = list.Text(row);
    EXPECT_EQ(text.substr(text.find('\t')), "\t-") << text;
  }
  // The language row joins two names with a comma and a space. With both names empty just the
  // separator remains, and no dash takes its place.
  EXPECT_EQ(list.Text(9), "Language:\t, ");
}

TEST_F(Panels, MissingModuleRow) {
  ListBox list;
  list.Add("old row");
  std::string path = *folder / "GONE.DLL";
  // The call reports success even though the file is missing: the single row is the answer. The
  // old row and any scroll width must be gone.
  EXPECT_EQ(VrmUpdateVerListbox(list, path.c_str()), 1);
  EXPECT_EQ(list.Texts(), std::vector<std::string>{"MISSING MODULE:\t" + path});
  EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 0);
}

TEST_F(Panels, SingleVersionValuesAreCutTo39Characters) {
  std::string path = *folder / "vcfixa.dll";
  char value[48];
  // The fill makes every byte written by the call visible, so the length of the write can be
  // checked as well as the text.
  memset(value, 'x', sizeof value);
  EXPECT_EQ(VrmGetVersionValue(path.c_str(), "FileVersion", value), 1);
  EXPECT_STREQ(value, "1.2.3.4");
  memset(value, 'x', sizeof value);
  EXPECT_EQ(VrmGetVersionValue(path.c_str(), "Comments", value), 1);
  // 39 characters are kept and the terminator takes index 39, which makes 40 bytes in all. Index
  // 40 must therefore still hold the fill, so a caller's buffer needs 40 bytes.
  EXPECT_STREQ(value, "A comment that is longer than thirty-ni");
  EXPECT_EQ(value[40], 'x');
  // A failed lookup leaves the buffer alone, which lets a caller put a placeholder there first.
  // The three calls cover an absent value, a library without version data and a missing file, and
  // the dash survives them all.
  strcpy(value, "-");
  EXPECT_EQ(VrmGetVersionValue(path.c_str(), "SpecialBuild", value), 0);
  EXPECT_EQ(VrmGetVersionValue((*folder / "vcfixc.dll").c_str(), "FileVersion", value), 0);
  EXPECT_EQ(VrmGetVersionValue((*folder / "GONE.DLL").c_str(), "FileVersion", value), 0);
  EXPECT_STREQ(value, "-");
}

TEST_F(Panels, DateTimeSizeAndAttributes) {
  std::string path = *folder / "dated.txt";
  WriteText(path, std::string(1234, 'd'));
  // The time is set after the content is written, because a later write would move it again.
  // SetFileTime needs a handle with write access.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The third field, 2, is the day of the week, which SystemTimeToFileTime ignores. The time
  // counts as UTC, and the check below expects the same 10:07 without any zone shift.
  SYSTEMTIME when = {1996, 3, 2, 5, 10, 7, 30, 0};  // 5 March 1996, 10:07:30
  FILETIME written;
  SystemTimeToFileTime(&when, &written);
  SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);

  // The expected separators come from the user's intl settings, so the test follows the machine it
  // runs on. A slash and a colon stand in where nothing is set.
  char country[512], dateSeparator[10], timeSeparator[10];
  GetProfileStringA("intl", "sCountry", "", country, sizeof country);
  GetProfileStringA("intl", "sDate", "/", dateSeparator, sizeof dateSeparator);
  GetProfileStringA("intl", "sTime", ":", timeSeparator, sizeof timeSeparator);
  // An empty country counts as the United States, which puts the month first. Any other country
  // name puts the day first, and the comparison ignores case.
  bool dayFirst = country[0] && lstrcmpiA(country, "United States") != 0;
  std::string s = dateSeparator;

  char date[16], time[16], attributes[64];
  DWORD size = 0;
  ASSERT_EQ(VrmGetDateTimeSize(path.c_str(), date, time, &size, attributes), 1);
  // With a slash as separator this is 05/03/96 for day first and 03/05/96 otherwise. Day and month
  // are padded to two digits and the year is cut to two.
  EXPECT_EQ(std::string(date), dayFirst ? "05" + s + "03" + s + "96" : "03" + s + "05" + s + "96");
  // The 30 seconds of the file time are dropped, not rounded up.
  EXPECT_EQ(std::string(time), std::string("10") + timeSeparator + "07");
  EXPECT_EQ(size, 1234u);
  // Files here always carry the archive bit; a folder has none of the named
  // attributes.
  ASSERT_EQ(VrmGetDateTimeSize(folder->path().c_str(), date, time, &size, attributes), 1);
  EXPECT_STREQ(attributes, "Normal");

  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_EQ(VrmGetDateTimeSize(path.c_str(), date, time, &size, attributes), 1);
  // Several attributes are joined with a comma and a space, in the library's order and not in that
  // of the flags passed above.
  EXPECT_STREQ(attributes, "Archived, Read-Only");
  // Takes the read-only bit off again, since Windows refuses to delete a read-only file.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);

  strcpy(date, "untouched");
  EXPECT_EQ(VrmGetDateTimeSize((*folder / "GONE.TXT").c_str(), date, time, &size, attributes), 0);
}

// Draws one row into a 24-bit bitmap and reads its pixels back.
class Canvas {
 public:
  Canvas() {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    // A negative height makes the bitmap top-down, so row y starts at y * kWidth in bits_, as
    // Pixel assumes. At 32 bits a pixel the rows need no padding either.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    RECT all = {0, 0, kWidth, kHeight};
    // A new section is all zero, which is black. The white fill makes untouched pixels differ from
    // the black text and from every other colour the tests look for.
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // The order matters: a bitmap cannot be deleted while it is selected into a device context, so
  // the old one goes back first. Deleting the bitmap also frees the memory behind bits_.
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // The rectangle is the whole canvas whatever the row, so each row is drawn at the top and the
  // pixel positions in the tests do not depend on its index.
  DRAWITEMSTRUCT Item(HWND list, int row, bool selected = false) {
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_LISTBOX;
    item.itemID = row;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = selected ? ODS_SELECTED : 0;
    item.hwndItem = list;
    item.hDC = dc_;
    item.rcItem = {0, 0, kWidth, kHeight};
    return item;
  }
  COLORREF Pixel(int x, int y) {
    // GDI may batch its drawing, so it has to be flushed before the bitmap memory is read
    // directly.
    GdiFlush();
    uint32_t p = bits_[y * kWidth + x];
    // The memory holds red in bits 16 to 23 and blue in the lowest byte, while COLORREF has them
    // the other way round. Navy is 0x000080 in memory and 0x800000 as a COLORREF.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Whether any pixel of the column range has the colour.
  bool Has(COLORREF colour, int fromX, int toX) {
    // Only an exact match counts, and toX itself is excluded. Blended edge pixels of smoothed text
    // are therefore not taken for either colour.
    for (int y = 0; y < kHeight; ++y)
      for (int x = fromX; x < toX; ++x)
        if (Pixel(x, y) == colour) return true;
    return false;
  }
  static constexpr int kWidth = 400, kHeight = 20;

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

const COLORREF kLightGrey = RGB(192, 192, 192), kNavy = RGB(0, 0, 128), kBlack = RGB(0, 0, 0),
               kDarkRed = RGB(160, 0, 0);

TEST(PanelDrawing, VersionRows) {
  ListBox list(LBS_OWNERDRAWFIXED);
  list.Add("File Version:\t1.2.3.4");
  Canvas canvas;
  DRAWITEMSTRUCT item = canvas.Item(list, 0);
  EXPECT_EQ(VrmDrawVerListBox(&item), 1);
  EXPECT_EQ(canvas.Pixel(399, 0), kLightGrey);
  EXPECT_EQ(canvas.Pixel(10, 3 + 6), kNavy);          // the bullet, centred
  EXPECT_TRUE(canvas.Has(kBlack, 26, 140));           // the label
  // Each colour is also checked to be absent from the other column, so swapped colours or a value
  // starting too far left would fail.
  EXPECT_FALSE(canvas.Has(kNavy, 26, 140));
  EXPECT_TRUE(canvas.Has(kNavy, 146, 399));           // the value, 120 pixels on
  EXPECT_FALSE(canvas.Has(kBlack, 146, 399));

  Canvas selected;
  item = selected.Item(list, 0, true);
  EXPECT_EQ(VrmDrawVerListBox(&item), 1);
  // Inverting light grey gives 255 - 192 = 63 in each channel. Column 0 stays grey below, so the
  // inversion leaves out the bullet's strip at the left.
  EXPECT_EQ(selected.Pixel(399, 0), RGB(63, 63, 63));  // inverted
  EXPECT_EQ(selected.Pixel(10, 9), kNavy);              // but not the bullet
  EXPECT_EQ(selected.Pixel(0, 0), kLightGrey);

  Canvas none;
  item = none.Item(list, 5);  // no such row: nothing drawn
  EXPECT_EQ(VrmDrawVerListBox(&item), 0);
  // The untouched white corner shows that the background was not painted either, which the return
  // value alone would not tell.
  EXPECT_EQ(none.Pixel(399, 0), RGB(255, 255, 255));
}

TEST(PanelDrawing, KeyRows) {
  ListBox list(LBS_OWNERDRAWFIXED);
  // The item data of each row is a bitmap number. Rows 11 and 12 share 5112 on purpose: one must
  // be black and the other dark red, so the text colour follows the position of the row, not its
  // number.
  const int ids[13] = {5102, 5103, 5107, 5109, 5100, 5101, 5106, 5108, 5110, 5021, 5113, 5112, 5112};
  for (int i = 0; i < 13; ++i) list.Add("Key row " + std::to_string(i), ids[i]);
  Canvas red, black, mark;
  DRAWITEMSTRUCT item = red.Item(list, 12);
  EXPECT_EQ(VrmDrawKeyListBox(&item), 1);
  EXPECT_TRUE(red.Has(kDarkRed, 26, 399));
  item = black.Item(list, 11);
  EXPECT_EQ(VrmDrawKeyListBox(&item), 1);
  EXPECT_FALSE(black.Has(kDarkRed, 26, 399));
  EXPECT_TRUE(black.Has(kBlack, 26, 399));
  // The 6-pixel memory mark sits 8 pixels in.
  item = mark.Item(list, 9);
  EXPECT_EQ(VrmDrawKeyListBox(&item), 1);
  // Row 9 carries bitmap 5021, which is 14 pixels high, so centring it in 20 pixels puts its top
  // at (20 - 14) / 2 = 3. The pixel read is six rows further down.
  EXPECT_EQ(mark.Pixel(10, 3 + 6), RGB(0, 128, 0));
  EXPECT_FALSE(mark.Has(RGB(0, 128, 0), 0, 8));
  Canvas none;
  // The last valid index is 12, so this is the first row past the end.
  item = none.Item(list, 13);
  EXPECT_EQ(VrmDrawKeyListBox(&item), 0);
}

}  // namespace
