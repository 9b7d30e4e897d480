// The search of a code address over listings as the passes write them, the
// goto clamps and where the view goes for a hit.
#include <algorithm>
#include <cstring>

#include "listing_fixture.h"
#include "navigation.h"

namespace {

using Navigation = ListingFixture;

std::string AddressOf(const std::string& line) { return line.substr(0, kPeAddressTextLength); }

// Bytes of an item: the hexadecimal digits after the address field.
uint32_t ItemBytes(const std::string& line) {
  size_t end = line.find(' ', 10);
  return static_cast<uint32_t>((end - 10) / 2);
}

bool IsItem(const std::string& line) { return line.size() > 34 && line[0] == ':'; }

TEST_F(Navigation, FindsEveryAddressLineOfTheStoredListings) {
  for (const char* name : {"rich.exe.lst", "two.vxd.lst", "raw.bin.lst"}) {
    SCOPED_TRACE(name);
    SetUp();
    std::vector<std::string> lines = LoadStored(name);
    app->lineCount -= 98;  // the filler after the end line is not counted
    uint32_t found = 0;
    for (uint32_t i = app->codeStartLine; i < app->lineCount; ++i) {
      if (lines[i].empty() || lines[i][0] != ':') continue;
      ASSERT_EQ(FindPeAddressLine(*app, AddressOf(lines[i]).c_str()), i + 1) << lines[i];
      EXPECT_EQ(app->lineMarkers[i], kPeAddressMarker);
      EXPECT_TRUE(app->lineEntries[i] & kLineFound);
      ++found;
    }
    EXPECT_GT(found, 20u);
    // The last line found is the end line.
    EXPECT_EQ(lines[app->lineCount - 2], ":FFFFFFFF    End Of Listing");
    EXPECT_FALSE(app->lineEntries[app->codeStartLine - 1] & kLineFound);
  }
}

TEST_F(Navigation, GotoLandsOnTheItemThatCoversAnAddress) {
  std::vector<std::string> lines = LoadStored("rich.exe.lst");
  app->lineCount -= 98;
  app->gotoMode = 1;
  app->codeStartAddress = 0x401000;
  uint32_t inside = 0;
  for (uint32_t i = app->codeStartLine; i < app->lineCount; ++i) {
    if (!IsItem(lines[i])) continue;
    const uint32_t item = std::stoul(lines[i].substr(1, 8), nullptr, 16);
    for (uint32_t k = 1; k < ItemBytes(lines[i]); ++k, ++inside) {
      app->gotoAddress = item + k;
      char target[16];
      std::snprintf(target, sizeof target, ":%08X", item + k);
      ASSERT_EQ(LocateCodeAddress(*app, target), i + 1) << target;
      EXPECT_EQ(app->gotoAddress, item);
    }
  }
  EXPECT_GT(inside, 100u);
  // Outside goto mode an address inside an item is not found.
  app->gotoMode = 0;
  app->gotoAddress = 0x401001;
  EXPECT_EQ(LocateCodeAddress(*app, ":00401001"), 0u);
}

TEST_F(Navigation, AnAddressBetweenTheCodeObjectsGoesToTheLastItemBeforeTheGap) {
  std::vector<std::string> lines = LoadStored("rich.exe.lst");
  app->lineCount -= 98;
  // The gap as the pass records it: the last item before the second
  // object's banner and the first one after it.
  uint32_t banner = 0;
  while (lines[banner].find("Start of Code in Object .text2") == std::string::npos) ++banner;
  uint32_t before = banner, after = banner;
  while (!IsItem(lines[before])) --before;
  while (!IsItem(lines[after])) ++after;
  app->codeGapStart = std::stoul(lines[before].substr(1, 8), nullptr, 16);
  app->codeGapEnd = std::stoul(lines[after].substr(1, 8), nullptr, 16);
  app->codeStartAddress = 0x401000;
  app->codeEndAddress = 0x402008;
  ASSERT_EQ(app->codeGapEnd, 0x402000u);

  app->gotoMode = 1;
  app->gotoAddress = ClampGotoAddress(*app, 0x401800);
  EXPECT_EQ(app->gotoAddress, app->codeGapStart);
  char target[16];
  std::snprintf(target, sizeof target, ":%08X", app->gotoAddress);
  EXPECT_EQ(LocateCodeAddress(*app, target), before + 1);
}

TEST_F(Navigation, GotoClampsIntoTheCode) {
  app->codeStartAddress = 0x401000;
  app->codeEndAddress = 0x4020F0;
  app->codeGapStart = 0x401090;
  app->codeGapEnd = 0x402000;
  const struct {
    uint32_t typed, want;
  } cases[] = {
      {0, 0x401000},          {0x400FFF, 0x401000}, {0x401000, 0x401000}, {0x401090, 0x401090},
      {0x401091, 0x401090},   {0x401FFF, 0x401090}, {0x402000, 0x402000}, {0x4020F0, 0x4020F0},
      {0xFFFFFFFF, 0x4020F0},
  };
  for (const auto& c : cases) EXPECT_EQ(ClampGotoAddress(*app, c.typed), c.want) << std::hex << c.typed;
}

// A listing that stopped at its line limit ends in blank lines and has no
// end line; the store's lines after it are empty.
TEST_F(Navigation, TheSearchEndsInAListingThatStoppedAtItsLimit) {
  Blanks(3);
  app->codeStartLine = 3;
  for (uint32_t i = 0; i < 987; ++i) Add(Item32(0x401000 + 2 * i, "9090", "nop"));
  Blanks(10);
  ASSERT_EQ(app->lineCount, 1000u);
  const uint32_t lastItem = 0x401000 + 2 * 986;

  // Above every address: absent, and in goto mode the last item.
  EXPECT_EQ(FindPeAddressLine(*app, ":00500000"), 0u);
  app->gotoMode = 1;
  app->codeStartAddress = 0x401000;
  app->gotoAddress = lastItem + 1;
  EXPECT_EQ(LocateCodeAddress(*app, ":004017B5"), 990u);
  EXPECT_EQ(app->gotoAddress, lastItem);
  EXPECT_EQ(FindPeAddressLine(*app, ":00401000"), 4u);
  EXPECT_EQ(FindPeAddressLine(*app, ":004017B4"), 990u);
}

TEST_F(Navigation, TheGotoFallbackStopsAtTheCodeStart) {
  // No line for the first code addresses (the listing begins higher up).
  Blanks(2);
  app->codeStartLine = 2;
  for (uint32_t i = 0; i < 50; ++i) Add(Item32(0x401010 + i, "90", "nop"));
  app->codeStartAddress = 0x401000;
  app->gotoMode = 1;
  app->gotoAddress = 0x401008;
  EXPECT_EQ(LocateCodeAddress(*app, ":00401008"), 0u);
  EXPECT_EQ(app->gotoAddress, 0x401000u);
}

TEST_F(Navigation, AHitGoesOnTheBarAndStaysInViewInTheLastScreen) {
  const struct {
    const char* what;
    uint32_t lines, rows, bar, hit, wantTop;
  } cases[] = {
      {"middle, bar on row 5", 1000, 20, 5, 501, 495},
      {"near the start", 1000, 20, 5, 3, 0},
      {"last screen, bar on row 0: second row from the bottom", 1000, 20, 0, 991, 972},
      {"last screen, bar on row 1: bottom row", 1000, 20, 1, 991, 971},
      {"last screen, bar lower: on the bar", 1000, 20, 10, 986, 975},
      {"last screen, bar lower, last line: as low as the listing goes", 1000, 20, 10, 1000, 980},
      {"listing shorter than the window", 10, 20, 4, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app->lineCount = c.lines;
    app->rowsOnScreen = c.rows;
    app->barRow = c.bar;
    const uint32_t top = TopLineForHit(*app, c.hit);
    EXPECT_EQ(top, c.wantTop);
    // Seen as the paint shows it (topLine is kept within the listing).
    const uint32_t shownTop = std::min(top, c.lines > c.rows ? c.lines - c.rows : 0);
    EXPECT_LT(c.hit - 1 - shownTop, c.rows);
  }
  app->lineCount = 1000;
  app->barRow = 2;
  ShowHit(*app, 400);
  EXPECT_EQ(app->topLine, 397u);
  EXPECT_EQ(app->lastSearchHit, 400u);
  EXPECT_EQ(app->searchLine, 400u);
}

TEST_F(Navigation, GotoPageAndTheBarLines) {
  app->linesPerPrintPage = 60;  // 56 lines a page
  app->printMaxPage = 18;
  const struct {
    const char* typed;
    uint32_t wantTop;
  } pages[] = {{"", 0}, {"0", 0}, {"   1", 0}, {"   3", 112}, {"18", 952}, {"999999", 952}, {"-4", 0}, {"x", 0}};
  for (const auto& p : pages) EXPECT_EQ(TopLineOfPage(*app, p.typed), p.wantTop) << p.typed;

  app->barRow = 7;
  EXPECT_EQ(TopLineForBarLine(*app, 100), 93u);
  EXPECT_EQ(TopLineForBarLine(*app, 5), 0u);
}

}  // namespace
