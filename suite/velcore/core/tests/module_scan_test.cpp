#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_builder.h"
#include "module_scan.h"

namespace {

using namespace velcore;
using Rows = std::vector<std::string>;
using imagebuilder::Bytes;

Bytes Filler(size_t n) { return Bytes(n, ' '); }

Rows Scan(const Bytes& b, bool shortNames = true, int* result = nullptr) {
  Rows rows;
  MemorySource source(b);
  int r = ScanOptionalModuleNames(source, shortNames, [&](const char* n) { rows.push_back(n); });
  if (result) *result = r;
  return rows;
}

Bytes TextAt(size_t at, const std::string& text, size_t total) {
  Bytes b = Filler(total);
  imagebuilder::PutText(b, at, text);
  return b;
}

TEST(OptionalModules, NamesBeforeDotDll) {
  Bytes b = Filler(64);
  imagebuilder::Append(b, " %s.DLL MYLIB32.dll 2COMDLG.DLL LONGNAMEX.DLL a.dLl =.DLL 123.DLL ");
  int result = -1;
  EXPECT_EQ(Scan(b, true, &result), (Rows{"MYLIB32", "COMDLG", "ONGNAMEX", "A"}));
  EXPECT_EQ(result, 1);
}

TEST(OptionalModules, NothingFoundGivesZero) {
  int result = -1;
  EXPECT_TRUE(Scan(TextAt(20, "NO LIBRARY HERE .DLX .DL", 100), true, &result).empty());
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Scan(Bytes{}, true, &result).empty());
  EXPECT_EQ(result, 0);
}

TEST(OptionalModules, FirstEightBytesOfTheFileAreIgnored) {
  EXPECT_TRUE(Scan(TextAt(0, "ABCD.DLL", 50)).empty());
  EXPECT_TRUE(Scan(TextAt(3, "ABCD.DLL", 50)).empty());  // "." at 7
  EXPECT_EQ(Scan(TextAt(4, "ABCD.DLL", 50)), (Rows{"ABCD"}));  // "." at 8
}

TEST(OptionalModules, LongNamesKeepFolderAndGetTheExtension) {
  Bytes b = TextAt(100, "C:\\WINDOWS\\SYSTEM\\VERYLONGLIBRARY.dll", 200);
  EXPECT_EQ(Scan(b, false), (Rows{"C:\\WINDOWS\\SYSTEM\\VERYLONGLIBRARY.DLL"}));
  EXPECT_EQ(Scan(b, true), (Rows{"GLIBRARY"}));
}

TEST(OptionalModules, LongNamesStopAt255Characters) {
  std::string name(300, 'N');
  Rows rows = Scan(TextAt(10, name + ".DLL", 400), false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], std::string(255, 'N') + ".DLL");
}

// A ".DLL" that straddles the end of a full block is found once, with its
// whole name, wherever the block ends inside it.
TEST(OptionalModules, MatchAcrossTheBlockBoundaryIsFoundOnce) {
  for (size_t dot = kScanBlockSize - 12; dot <= kScanBlockSize + 9; ++dot) {
    Bytes b = TextAt(dot - 8, "ABCDEFGH.DLL", 2 * kScanBlockSize + 100);
    EXPECT_EQ(Scan(b), (Rows{"ABCDEFGH"})) << "dot at " << dot;
  }
  // The same around the second block boundary, and a long name across it.
  Bytes b = TextAt(2 * kScanBlockSize - 80, std::string(76, 'L') + ".DLL", 3 * kScanBlockSize);
  EXPECT_EQ(Scan(b, false), (Rows{std::string(76, 'L') + ".DLL"}));
}

TEST(OptionalModules, PartialMatchAtTheEndOfTheLastBlockIsDropped) {
  Bytes b = Filler(100);
  imagebuilder::Append(b, "ABC.DL");
  EXPECT_TRUE(Scan(b).empty());
}

TEST(OptionalModules, ScanAlwaysMovesForward) {
  // Every block ends in ".DL" and the file is full of dots: the scan must
  // finish and report each complete match once.
  Bytes b(5 * kScanBlockSize, '.');
  for (size_t k = 1; k <= 5; ++k) imagebuilder::PutText(b, k * kScanBlockSize - 3, ".DL");
  imagebuilder::PutText(b, 100, "XY.DLL");
  EXPECT_EQ(Scan(b), (Rows{"XY"}));
}

TEST(ExtractModuleName, WindowAndFormatTexts) {
  auto run = [](const std::string& text, bool shortNames) {
    Rows rows;
    int r = ExtractModuleName(reinterpret_cast<const uint8_t*>(text.data()), text.find('.'),
                              shortNames, [&](const char* n) { rows.push_back(n); });
    return std::make_pair(r, rows);
  };
  EXPECT_EQ(run("x%ab.DLL", true), std::make_pair(0, Rows{}));
  EXPECT_EQ(run("%abc.DLL", true), std::make_pair(0, Rows{}));
  EXPECT_EQ(run("%abcd.DLL", true), std::make_pair(1, Rows{"ABCD"}));
  EXPECT_EQ(run("%\\sub.DLL", false), std::make_pair(1, Rows{"\\SUB.DLL"}));
  EXPECT_EQ(run("ab-_@~!.DLL", true), std::make_pair(1, Rows{"AB-_@~!"}));
  EXPECT_EQ(run("99.DLL", true), std::make_pair(0, Rows{}));
  EXPECT_EQ(run(".DLL", true), std::make_pair(0, Rows{}));
  EXPECT_EQ(run("a\xE9" "b.DLL", true), std::make_pair(1, Rows{"B"}));
}

Rows Vbx(ByteSource& source) {
  Rows rows;
  ScanVbxSignatures(source, [&](uint64_t at) {
    return ReadVbxNames(source, at, [&](const char* n) { rows.push_back(n); });
  });
  return rows;
}

Rows Vbx(const Bytes& b) {
  MemorySource source(b);
  return Vbx(source);
}

Bytes WithTableAt(size_t at, const Bytes& table, size_t total) {
  Bytes b(total, 0);
  if (b.size() < at + table.size()) b.resize(at + table.size());
  std::copy(table.begin(), table.end(), b.begin() + at);
  return b;
}

TEST(VisualBasicControls, NamesWithoutExtension) {
  Bytes t = imagebuilder::VbxTable({"GRID.VBX", "MSCOMM.VBX", "THREED.VBX"});
  EXPECT_EQ(Vbx(WithTableAt(100, t, 4096)), (Rows{"GRID", "MSCOMM", "THREED"}));
  // A signature in the last 4 bytes of a block.
  EXPECT_EQ(Vbx(WithTableAt(2044, t, 4096)), (Rows{"GRID", "MSCOMM", "THREED"}));
  // Two tables, two blocks: both are read, in file order.
  Bytes two = WithTableAt(100, t, 6144);
  Bytes second = imagebuilder::VbxTable({"SPIN.VBX"}, 0, 0);
  std::copy(second.begin(), second.end(), two.begin() + 3000);
  EXPECT_EQ(Vbx(two), (Rows{"GRID", "MSCOMM", "THREED", "SPIN"}));
}

TEST(VisualBasicControls, EverySignatureIsFoundOnce) {
  Bytes t = imagebuilder::VbxTable({"GRID.VBX"});
  // Across the first two blocks, at either side of the boundary, and in
  // the final short block (up to its last four bytes).
  for (size_t at : {2043, 2044, 2045, 2046, 2047, 2048, 4093, 4094, 4095}) {
    EXPECT_EQ(Vbx(WithTableAt(at, t, 8192)), Rows{"GRID"}) << at;
  }
  EXPECT_EQ(Vbx(WithTableAt(2100, t, 2100 + t.size() + 10)), Rows{"GRID"});
  Bytes signatureLast = WithTableAt(0, Bytes{0x03, 0x20, 0x81, 0x80}, 3000);
  signatureLast.resize(5000);
  std::copy(signatureLast.begin(), signatureLast.begin() + 4, signatureLast.end() - 4);
  std::vector<uint64_t> found;
  MemorySource source(signatureLast);
  ScanVbxSignatures(source, [&](uint64_t at) {
    found.push_back(at);
    return at;
  });
  EXPECT_EQ(found, (std::vector<uint64_t>{0, 4996}));
}

// Counts the bytes read, and reads nothing more once a budget is spent.
class CountingSource : public MemorySource {
 public:
  CountingSource(const Bytes& b, uint64_t budget) : MemorySource(b), budget_(budget) {}
  size_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (read >= budget_) return 0;
    read += length;
    return MemorySource::ReadAt(offset, buffer, length);
  }
  uint64_t read = 0;

 private:
  uint64_t budget_;
};

TEST(VisualBasicControls, SignaturesInsideATableStartNoWalkOfTheirOwn) {
  // Every 12-byte entry holds a signature, and from each the chain of
  // entries runs on to the end of the file.
  const Bytes entry = {0x00, 0x43, 0x01, 0x00, 0x03, 0x20, 0x81, 0x80, 0x00, 0x06, 0x00, 0x00};
  Bytes chain;
  while (chain.size() < 256 * 1024) chain.insert(chain.end(), entry.begin(), entry.end());
  CountingSource source(chain, 8 * chain.size());
  EXPECT_TRUE(Vbx(source).empty());
  EXPECT_LE(source.read, 3 * chain.size());

  // A second table after the end of the first is still read.
  Bytes t = imagebuilder::VbxTable({"GRID.VBX"});
  Bytes both = chain;
  both.resize(both.size() + 12, 0);
  both.insert(both.end(), t.begin(), t.end());
  EXPECT_EQ(Vbx(both), Rows{"GRID"});
}

TEST(VisualBasicControls, DamagedLengthsAreBounded) {
  auto entry = [](uint16_t length, const std::string& name) {
    Bytes e(12, 0);
    imagebuilder::Put16(e, 0, 0x4300);
    imagebuilder::Put16(e, 2, length);
    imagebuilder::Append(e, name);
    return e;
  };
  Bytes t = imagebuilder::VbxTable({});
  t.resize(t.size() - 12);  // drop the end mark
  for (const Bytes& e : {entry(1, ""), entry(4, "ABC"), entry(5, "ABCD"),
                         entry(250, std::string(249, 'Z')), entry(9, "GOOD.VBX"), entry(0, "")}) {
    t.insert(t.end(), e.begin(), e.end());
  }
  imagebuilder::Append(t, std::string(12, '\0'));
  t.resize(t.size() + 20, 0);
  Bytes file = WithTableAt(10, t, 4096);
  // Too short, extension only and over-long names add nothing; the walk goes
  // past them to GOOD and ends at the zero length.
  EXPECT_EQ(Vbx(file), (Rows{"GOOD"}));
  // A length that runs past the end of the file ends the walk.
  Bytes runaway = imagebuilder::VbxTable({});
  runaway.resize(runaway.size() - 12);
  Bytes far = entry(0xFFFF, "X");
  runaway.insert(runaway.end(), far.begin(), far.end());
  runaway = WithTableAt(10, runaway, 2048);
  EXPECT_TRUE(Vbx(runaway).empty());
}

TEST(VisualBasicControls, RecordDistanceOfZeroStillReads) {
  // Bytes 15 and 17 both 0: the first entry starts one byte before the end
  // of the 19-byte record.
  Bytes t = {0x03, 0x20, 0x81, 0x80};
  t.resize(18, 0);
  Bytes e(12, 0);
  imagebuilder::Put16(e, 0, 0x4300);
  imagebuilder::Put16(e, 2, 9);
  t.insert(t.end(), e.begin(), e.end());
  imagebuilder::Append(t, "DATA.VBX");
  t.resize(t.size() + 12, 0);
  EXPECT_EQ(Vbx(WithTableAt(0, t, 2048)), (Rows{"DATA"}));
}

}  // namespace
