/*
 * Checks the store that writes the listing line by line to a work file, while three parallel
 * arrays keep the offset with its flag bits, the length and the marker of each line. The tests
 * append lines and compare the arrays with the bytes that reach the file, so a change to one side
 * alone shows up. Request fields set before a write choose its flags, and lastWriteOk tells
 * whether the write was accepted. Other tests cover reading back, dropping the last line, capacity
 * and offset limits, closing, and allocating the arrays from one total.
 */
#include <string>

#include "store_fixture.h"

namespace {

using ListingStore = StoreFixture;

TEST_F(ListingStore, WorkFileIsCreatedHiddenBesideTheCurrentFolder) {
  host.currentDir = "C:\\files\\";
  host.diskFree = 12345;
  // The folder and free space must be in the host before Open, because opening the store records
  // both; the folder is kept without its trailing backslash.
  app.reset();
  Open(10);
  EXPECT_STREQ(app->workFilePath, "C:\\files\\winsys");
  EXPECT_STREQ(app->workDirectory, "C:\\files");
  EXPECT_EQ(app->diskFreeAtStart, 12345u);
  ASSERT_TRUE(host.File("C:\\files\\winsys"));
  EXPECT_EQ(host.File("C:\\files\\winsys")->createdAs, FileMode::CreateWorkFile);
}

TEST_F(ListingStore, LinesGetOffsetsLengthsAndFlagsInOrder) {
  WriteListingLine(*app, "first");
  WriteBlankListingLine(*app);
  app->markImportLine = 1;
  WriteListingLine(*app, "import note");
  WriteListingLine(*app, "still import");  // the pass has not cleared the request
  app->markImportLine = 0;
  app->markExportLine = 1;
  WriteListingLine(*app, "export");
  app->markExportLine = 0;
  app->markReferenceLine = 1;
  WriteListingLine(*app, "ref");
  WriteListingLine(*app, "plain");  // the reference request is used once

  ASSERT_EQ(app->lineCount, 7u);
  EXPECT_EQ(WorkFileText(),
            "first\r\n\r\nimport note\r\nstill import\r\nexport\r\nref\r\nplain\r\n");
  // Each offset is the previous one plus the text length plus 2 for CR LF: "import note" starts at
  // 9 and has 11 characters, so the next line starts at 9 + 11 + 2 = 22. The flag shares the same
  // 32-bit entry.
  const uint32_t expected[] = {0,
                               7,
                               9 | kLineImport,
                               22 | kLineImport,
                               36 | kLineExport,
                               44 | kLineReference,
                               49};
  const uint8_t lengths[] = {5, 0, 11, 12, 6, 3, 5};
  // A requested line gets its length in the marker's high byte and 0 in the low byte, so "import
  // note" gives 0x0B00.
  const uint16_t markers[] = {0, 0, 11 << 8, 12 << 8, 6 << 8, 3 << 8, 0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(app->lineEntries[i], expected[i]) << "line " << i;
    EXPECT_EQ(app->lineLengths[i], lengths[i]) << "line " << i;
    EXPECT_EQ(app->lineMarkers[i], markers[i]) << "line " << i;
  }
  EXPECT_EQ(app->markReferenceLine, 0);
  EXPECT_EQ(app->lastWriteOk, 1);

  // Offsets follow from the lengths alone.
  for (int i = 0; i + 1 < 7; ++i) {
    EXPECT_EQ((app->lineEntries[i + 1] & kLineOffsetMask),
              (app->lineEntries[i] & kLineOffsetMask) + app->lineLengths[i] + 2u);
  }
}

TEST_F(ListingStore, MarkersAreLeftAloneWithoutARequest) {
  app->lineMarkers[0] = 0x0A03;  // a span marked earlier stays
  WriteListingLine(*app, "abc");
  // A write uses the slot at lineCount, which is 1 after the first line, so the value is planted
  // there just before the blank line is written.
  app->lineMarkers[1] = 0x0201;
  WriteBlankListingLine(*app);
  EXPECT_EQ(app->lineMarkers[0], 0x0A03);
  EXPECT_EQ(app->lineMarkers[1], 0x0201);
}

TEST_F(ListingStore, NothingIsWrittenDuringThePreScanOrWithAProjectLoaded) {
  for (int guard = 0; guard < 2; ++guard) {
    // Each round trips one condition alone, so either guard has to stop the write without help
    // from the other.
    app->passNumber = guard == 0 ? 0 : 1;
    app->projectFlag = guard == 1 ? 1 : 0;
    app->markReferenceLine = 1;
    WriteListingLine(*app, "text");
    WriteBlankListingLine(*app);
    EXPECT_EQ(app->lineCount, 0u);
    EXPECT_EQ(app->markReferenceLine, 1) << "a guarded call changes nothing";
    // A first line has offset 0 anyway; with the reference request pending, it is the flag bit
    // that would give a write away here.
    EXPECT_EQ(app->lineEntries[0], 0u);
  }
  app->projectFlag = 0;
  EXPECT_EQ(WorkFileText(), "");
}

TEST_F(ListingStore, LongLinesAreCutSoLengthAndBytesAgree) {
  std::string longLine(300, 'x');
  WriteListingLine(*app, longLine.c_str());
  WriteListingLine(*app, "next");
  EXPECT_EQ(app->lineLengths[0], 255);
  // The length array holds bytes, so 255 is the longest line it can describe. The text is cut to
  // the same 255, which puts the next line at 255 + 2 = 257; writing all 300 characters would
  // misplace every later offset.
  EXPECT_EQ(app->lineEntries[1], 257u);
  char out[256];
  EXPECT_EQ(ReadListingLine(*app, 0, out), 255);
  EXPECT_EQ(std::string(out), std::string(255, 'x'));
  EXPECT_EQ(ReadListingLine(*app, 1, out), 4);
  EXPECT_STREQ(out, "next");
}

TEST_F(ListingStore, ReadsSeeLinesStillInTheWriteBufferAndWritesContinueAfterwards) {
  WriteListingLine(*app, "one");
  char out[256];
  ASSERT_EQ(ReadListingLine(*app, 0, out), 3);
  EXPECT_STREQ(out, "one");
  WriteListingLine(*app, "two");
  ASSERT_EQ(ReadListingLine(*app, 1, out), 3);
  EXPECT_STREQ(out, "two");
  // The read in between must not move the place where writing goes on, or "two" would land over or
  // away from the end of "one".
  EXPECT_EQ(WorkFileText(), "one\r\ntwo\r\n");
}

TEST_F(ListingStore, AFailedWriteIsReported) {
  host.writeBudget = 100;
  // Enough lines to overflow the write buffer several times.
  std::string line(200, 'a');
  bool failed = false;
  // A write error surfaces when buffered bytes go to the host, not when a line is added to the
  // buffer, so the loop may run for about four buffers' worth of text before it gives up.
  for (uint32_t i = 0; i < 4 * kWorkWriteBufferSize / 200 && !failed; ++i) {
    WriteListingLine(*app, line.c_str());
    failed = app->lastWriteOk == 0;
  }
  EXPECT_TRUE(failed);
  // The line that failed is counted, as the passes expect.
  EXPECT_GT(app->lineCount, 0u);
}

TEST_F(ListingStore, FlushReportsAFailedWrite) {
  host.writeBudget = 3;
  // With its line end the line takes 8 bytes, more than the budget of 3, but it fits the buffer;
  // the flush is therefore the first call that can report the failure.
  WriteListingLine(*app, "abcdef");
  EXPECT_FALSE(FlushListing(*app));
}

TEST_F(ListingStore, WritesStopAtTheArraysCapacity) {
  app.reset();
  Open(3);
  for (int i = 0; i < 3; ++i) WriteListingLine(*app, "x");
  EXPECT_EQ(app->lastWriteOk, 1);
  WriteListingLine(*app, "over");
  EXPECT_EQ(app->lastWriteOk, 0);
  WriteBlankListingLine(*app);
  EXPECT_EQ(app->lastWriteOk, 0);
  // A refused line leaves neither a count nor bytes behind, so the arrays and the file still agree
  // after the failure.
  EXPECT_EQ(app->lineCount, 3u);
  EXPECT_EQ(WorkFileText(), "x\r\nx\r\nx\r\n");
}

TEST_F(ListingStore, LineMaxLinesIsNoLine) {
  // Arrays that go on past maxLines (with zeros, which would read as a
  // blank line): line maxLines is refused all the same, in any build.
  app.reset();
  Open(8);
  app->maxLines = 3;
  // The old text shows that a refused read empties the buffer, so a caller that ignores the -1
  // does not print the previous line again.
  char out[256] = "stale";
  EXPECT_EQ(ReadListingLine(*app, 3, out), -1);
  EXPECT_STREQ(out, "");
}

TEST_F(ListingStore, OffsetsNeverSpillIntoTheFlagBits) {
  // Pretend the work file is just below 256 MB long.
  app->workBufferStart = kLineOffsetMask - 10;
  // The line starts at the mask minus 10 and its 9 bytes end at the mask minus 1. The next one
  // needs 3 bytes and would end at the mask plus 2, where an offset would run into the flags.
  WriteListingLine(*app, "1234567");  // 9 bytes: fits
  EXPECT_EQ(app->lastWriteOk, 1);
  WriteListingLine(*app, "a");  // would end past the 28-bit range
  EXPECT_EQ(app->lastWriteOk, 0);
  EXPECT_EQ(app->lineCount, 1u);
  EXPECT_EQ(app->lineEntries[0], kLineOffsetMask - 10);
}

TEST_F(ListingStore, DroppingTheLastLineTakesItOutOfFileAndArrays) {
  WriteListingLine(*app, "keep");
  app->markReferenceLine = 1;
  WriteListingLine(*app, "dropped line");
  DropLastListingLine(*app);
  EXPECT_EQ(app->lineCount, 1u);
  // The marker has to be cleared on a drop, because a write without a request leaves its slot
  // alone and "new" would otherwise inherit the dropped line's mark.
  EXPECT_EQ(app->lineMarkers[1], 0);
  WriteListingLine(*app, "new");
  EXPECT_EQ(app->lineEntries[1], 6u);
  EXPECT_EQ(WorkFileText(), "keep\r\nnew\r\n");

  // The same when the line already reached the file.
  app->markReferenceLine = 1;
  WriteListingLine(*app, "flushed and dropped");
  FlushListing(*app);
  DropLastListingLine(*app);
  EXPECT_EQ(WorkFileText(), "keep\r\nnew\r\n");
  WriteListingLine(*app, "z");
  EXPECT_EQ(WorkFileText(), "keep\r\nnew\r\nz\r\n");
  EXPECT_EQ(app->lineEntries[2], 11u);
}

TEST_F(ListingStore, ClosingDeletesTheWorkFileUnlessItIsAProjectListing) {
  std::string path = app->workFilePath;
  CloseListingWorkFile(*app);
  EXPECT_FALSE(host.File(path));

  host.AddFile("C:\\work\\proj.alf", {'a', '\r', '\n'});
  app->workFile = host.OpenFile("C:\\work\\proj.alf", FileMode::ReadOnly);
  // The path now names the project's own file, so a close that ignored projectFlag would delete it
  // and fail the last check.
  std::snprintf(app->workFilePath, sizeof app->workFilePath, "C:\\work\\proj.alf");
  app->projectFlag = 1;
  CloseListingWorkFile(*app);
  EXPECT_FALSE(app->workFile);
  EXPECT_TRUE(host.File("C:\\work\\proj.alf"));
}

TEST(LineArrays, AreSizedFromOneTotalAndRefusedAllocationsLeaveNothing) {
  MemoryHost host;
  auto appHolder = std::make_unique<kesdrunState>(host);
  kesdrunState& app = *appHolder;
  ASSERT_TRUE(AllocateLineArrays(app, 1000000, nullptr));
  // A line costs 4 bytes of entry, 1 of length and 2 of marker. Half, an eighth and a quarter of
  // the total each give total / 8 lines, here 125,000.
  EXPECT_EQ(app.maxLines, 125000u);
  EXPECT_EQ(app.lineArrayTotal, 1000000u);

  for (int which = 0; which < 3; ++which) {
    // Sizes in order: entries total/2, lengths total/8, markers total/4.
    const size_t sizes[] = {400000 / 2, 400000 / 8, 400000 / 4};
    // The three sizes differ (200,000, 50,000 and 100,000), so refusing one size makes exactly one
    // allocation fail.
    host.allowAllocation = [&](size_t n) { return n != sizes[which]; };
    int failed = -1;
    EXPECT_FALSE(AllocateLineArrays(app, 400000, &failed));
    EXPECT_EQ(failed, which);
    // Arrays from an earlier call and those already obtained in this one are both gone after a
    // refusal; maxLines of 0 then keeps writes out of the null arrays.
    EXPECT_EQ(app.lineEntries, nullptr);
    EXPECT_EQ(app.lineLengths, nullptr);
    EXPECT_EQ(app.lineMarkers, nullptr);
    EXPECT_EQ(app.maxLines, 0u);
  }
}

}  // namespace
