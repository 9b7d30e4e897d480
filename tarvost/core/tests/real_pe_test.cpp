// A real program built at test time by the cross toolchain and its resource
// compiler: its menus and dialogs as the header report shows them.
#include <fstream>
#include <iterator>
#include <string>

#include "loader_fixture.h"
#include "menudlg_expected.h"

namespace {

class RealPe : public LoaderTest {
 protected:
  Bytes Fixture() {
    std::ifstream in(TV_MENUDLG_EXE, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(RealPe, MenusAndDialogsAsTheResourceCompilerWroteThem) {
  Bytes file = Fixture();
  ASSERT_FALSE(file.empty()) << TV_MENUDLG_EXE;
  ASSERT_EQ(Open("menudlg.exe", file), 1);
  std::string listing = Listing();
  size_t from = listing.find(kMenuDlgMenuHeading);
  size_t to = listing.find(kMenuDlgImportHeading);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(listing.substr(from, to - from), kMenuDlgResourceBlocks);
  EXPECT_NE(listing.find(": USER32.dll\n"), std::string::npos);
  EXPECT_NE(listing.find(" Name: DialogBoxParamA\n"), std::string::npos);
  auto lines = Lines();
  EXPECT_EQ(lines[app->codeStartLine], "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
  EXPECT_EQ(lines[app->codeStartLine + 1], "//********************** Start of Code in Object .text **************");
}

}  // namespace
