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

// Notes between two items can run to hundreds of lines (the exports of one
// address, a long string): the items on either side are found all the same.
TEST_F(Navigation, ALongRunOfNoteLinesHidesNoItem) {
  app->codeStartLine = 0;
  std::vector<uint32_t> lines;
  for (uint32_t i = 0; i < 200; ++i) {
    if (i == 60) {
      for (int k = 0; k < 1000; ++k) Add("Exported fn(): Alias - Ord:0001h");
    }
    lines.push_back(app->lineCount);
    Add(Item32(0x401000 + i, "90", "nop"));
  }
  Blanks(10);
  for (uint32_t i = 0; i < 200; ++i) {
    char target[16];
    std::snprintf(target, sizeof target, ":%08X", 0x401000 + i);
    EXPECT_EQ(FindPeAddressLine(*app, target), lines[i] + 1) << target;
  }
}

// A damaged project can give a code range far wider than the listing: the
// count down skips the addresses that no line can have.
TEST_F(Navigation, AGotoFarOutsideTheListedAddressesEndsAtOnce) {
  Blanks(3);
  app->codeStartLine = 3;
  for (uint32_t i = 0; i < 100; ++i) Add(Item32(0x401000 + 2 * i, "9090", "nop"));
  Add(":FFFFFFFF    End Of Listing");
  Blanks(10);
  app->gotoMode = 1;
  app->codeStartAddress = 0;
  app->gotoAddress = 0xF0000000;
  EXPECT_EQ(LocateCodeAddress(*app, ":F0000000"), 103u);
  EXPECT_EQ(app->gotoAddress, 0x401000u + 2 * 99);
  app->gotoAddress = 0x400000;
  EXPECT_EQ(LocateCodeAddress(*app, ":00400000"), 0u);
  EXPECT_EQ(app->gotoAddress, 0u);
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

namespace {

// A 16-bit listing: code segment 1 (256 bytes, items of 3 bytes from 10h
// on, a note every ten items), data segment 2, code segment 3 of 64 KB
// (length field 0, an item every 400h).
class Navigation16 : public ListingFixture {
 protected:
  void SetUp() override {
    ListingFixture::SetUp();
    app->isNeFile = 1;
    app->segmentCount = 3;
    app->neAlignShift = 4;
    app->neSegmentTable[0] = {1, 0x100, 0, 0};
    app->neSegmentTable[1] = {0x20, 0x40, kNeSegmentData, 0};
    app->neSegmentTable[2] = {0x30, 0, 0, 0};
    Add("Disassembly of File: prog.exe");
    Blanks(2);
    app->codeStartLine = app->lineCount;
    Segment(1, [&] {
      for (uint32_t k = 0; k < 80; ++k) {
        if (k % 10 == 0) {
          Blanks(1);
          Add("* Possible StringData Ref from Data Seg 002 ->\"text\"");
          Add("                                  |");
        }
        Add(Item16(1, 0x10 + 3 * k, "909090", "nop"));
      }
    });
    Segment(2, [] {});
    Segment(3, [&] {
      for (uint32_t k = 0; k < 64; ++k) Add(Item16(3, 0x400 * k, "EB00", "jmp " + Hex4(0x400 * k + 2)));
    });
    Blanks(200);
    app->lineCount -= 100;
  }
  static std::string Hex4(uint32_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
  }
  template <typename F>
  void Segment(uint32_t number, F items) {
    Blanks(1);
    Add("//********************** Start of Code in Segment: " + std::to_string(number) + " **************");
    Blanks(1);
    app->neSegmentStartLine[number - 1] = app->lineCount;
    items();
    app->neSegmentEndLine[number - 1] = app->lineCount;
  }
  uint32_t LineOf(const std::string& address) {
    for (uint32_t i = 0; i < app->lineCount; ++i) {
      if (Line(i).compare(0, address.size(), address) == 0) return i;
    }
    return UINT32_MAX;
  }
};

TEST_F(Navigation16, FindsTheLinesOfBothCodeSegments) {
  for (const char* address : {":0001.0010", ":0001.0013", ":0001.0085", ":0001.00FD", ":0001.0100", ":0003.0000",
                              ":0003.8000", ":0003.FC00"}) {
    const uint32_t want = LineOf(address);
    if (std::string(address) == ":0001.0100") {
      EXPECT_EQ(want, UINT32_MAX);  // past the segment's last item
      EXPECT_EQ(LocateCodeAddress(*app, address), 0u);
      continue;
    }
    ASSERT_NE(want, UINT32_MAX) << address;
    EXPECT_EQ(LocateCodeAddress(*app, address), want + 1) << address;
    EXPECT_EQ(app->lineMarkers[want], kNeAddressMarker);
    EXPECT_TRUE(app->lineEntries[want] & kLineFound);
  }
}

TEST_F(Navigation16, GotoTakesTheNeighbourTheWalkEndsOn) {
  app->gotoMode = 1;
  const struct {
    const char* target;
    const char* want;
  } cases[] = {
      // Inside the item at 0013h: the walk comes down from the estimate
      // and ends on the item below.
      {":0001.0014", ":0001.0013"},
      {":0001.0005", ":0001.0010"},  // below the first item: the first
      {":0003.FFFF", ":0003.FC00"},  // past the last: the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const uint32_t want = LineOf(c.want);
    const uint32_t hit = LocateCodeAddress(*app, c.target);
    ASSERT_GT(hit, 0u);
    EXPECT_EQ(Line(hit - 1).substr(0, 10), c.want);
    EXPECT_EQ(hit, want + 1);
    char address[16];
    std::snprintf(address, sizeof address, ":%04u.%04X", app->neGotoSegment, app->neGotoOffset);
    EXPECT_STREQ(address, c.want);
  }
  // Outside goto mode an absent address is not found, except past the end
  // of the listing, where the walk takes the last line.
  app->gotoMode = 0;
  EXPECT_EQ(LocateCodeAddress(*app, ":0001.0014"), 0u);
  EXPECT_EQ(LocateCodeAddress(*app, ":0001.0005"), 0u);
  EXPECT_EQ(LocateCodeAddress(*app, ":0003.FFFF"), LineOf(":0003.FC00") + 1);
}

TEST_F(Navigation16, SegmentsOutsideTheTableOrWithoutCodeAreNotSearched) {
  app->gotoMode = 1;
  for (const char* target : {":0000.0010", ":0002.0010", ":0004.0010", ":0301.0010", ":9999.0010", ":000"}) {
    EXPECT_EQ(LocateCodeAddress(*app, target), 0u) << target;
  }
}

TEST_F(Navigation16, GotoChecksAndClampsWhatWasTyped) {
  const struct {
    const char* offset;
    const char* segment;
    NeGotoCheck check;
    const char* target;
  } cases[] = {
      {"zz", "1", NeGotoCheck::BadOffset, ""},
      {"10", "0", NeGotoCheck::NoSegment, ""},
      {"10", "x", NeGotoCheck::NoSegment, ""},
      {"10", "2", NeGotoCheck::DataSegment, ""},
      {"10", "9", NeGotoCheck::Ok, ":0003.0010"},   // beyond the last segment: the last
      {"200", "1", NeGotoCheck::Ok, ":0001.0100"},  // past the segment's end: its end
      {"8000", "3", NeGotoCheck::Ok, ":0003.8000"}, // a 64 KB segment holds it
      {"ffff", "0003", NeGotoCheck::Ok, ":0003.FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.offset) + " " + c.segment);
    char offset[5], segment[5], target[16] = "";
    std::snprintf(offset, sizeof offset, "%s", c.offset);
    std::snprintf(segment, sizeof segment, "%s", c.segment);
    EXPECT_EQ(CheckNeGoto(*app, offset, sizeof offset, segment, sizeof segment, target, sizeof target), c.check);
    EXPECT_STREQ(target, c.target);
  }
  // Raw 16-bit code of a .com-style file starts at offset 100h.
  app->isNeFile = 0;
  app->rawBinary16 = 1;
  app->codeRva = 0x100;
  app->segmentCount = 1;
  app->neSegmentTable[0] = {0, 0x300, 0, 0};
  char offset[5] = "10", segment[5] = "1", target[16];
  EXPECT_EQ(CheckNeGoto(*app, offset, sizeof offset, segment, sizeof segment, target, sizeof target), NeGotoCheck::Ok);
  EXPECT_STREQ(target, ":0001.0100");
  std::snprintf(offset, sizeof offset, "FFFF");
  CheckNeGoto(*app, offset, sizeof offset, segment, sizeof segment, target, sizeof target);
  EXPECT_STREQ(target, ":0001.0400");
  app->segmentCount = 0;
  EXPECT_EQ(CheckNeGoto(*app, offset, sizeof offset, segment, sizeof segment, target, sizeof target),
            NeGotoCheck::NoSegment);
}

}  // namespace
