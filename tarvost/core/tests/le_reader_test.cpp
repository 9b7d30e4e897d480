// The LE reader and its report.
#include <string>

#include "le_reader.h"
#include "loader_fixture.h"

namespace {

using LeReader = LoaderTest;

// Returns the text from the first "from" up to, but not including, the next "to", so an expected
// value has to begin with "from" itself. The search for "to" starts where "from" was found, so an
// earlier "to" in the listing cannot end the range. If either is absent, the result is
// "<missing>", which makes the caller's comparison fail with a readable value instead of throwing
// from substr.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  size_t a = text.find(from);
  size_t b = text.find(to, a == std::string::npos ? 0 : a);
  if (a == std::string::npos || b == std::string::npos) return "<missing>";
  return text.substr(a, b - a);
}

// Compares the whole block of flag lines, so a line too many, too few or out of order fails. In
// 0x2234 the bits 0x4, 0x10, 0x20, 0x200 and 0x2000 each bring a line of their own, in that order.
// The module type comes from the bits under 0x38000 and is printed last; with none of them set it
// is a program module.
TEST_F(LeReader, ModuleFlagLines) {
  struct Case {
    uint32_t flags;
    const char* lines;
  } const cases[] = {
      {0x00000100,
       "Module Flags = 00000100\n"
       "          * Incompatible with PM windowing.\n"
       "          * Uses PM windowing API.\n"
       "          * Program module.\n\n"},
      {0x00002234,
       "Module Flags = 00002234\n"
       "          * Pre-Process Library Initialization Set\n"
       "          * Internal fixups for the module have been applied.\n"
       "          * External fixups for the module have been applied.\n"
       "          * Compatible with PM windowing.\n"
       "          * Uses PM windowing API.\n"
       "          * Module is not loadable.\n"
       "          * Program module.\n\n"},
      {0x00008000, "Module Flags = 00008000\n          * Library module.\n\n"},
      {0x00020000, "Module Flags = 00020000\n          * Protected Memory Library module.\n\n"},
      {0x00028000, "Module Flags = 00028000\n          * Virtual Device Driver module.\n\n"},
      {0x00038000, "Module Flags = 00038000\n          * Protected Memory Virtual Device Driver module.\n\n"},
      // A module type the report does not know gives an empty line.
      {0x00010000, "Module Flags = 00010000\n\n\n"},
  };
  for (const Case& c : cases) {
    // The cases share one assertion, so the trace tells which flags value failed; it is printed in
    // decimal.
    SCOPED_TRACE(c.flags);
    LeDef s;
    s.moduleFlags = c.flags;
    s.objects = {{0x10, 0, 0x2005, 1, "LCOD"}};
    ASSERT_EQ(Open("m.386", BuildLe(s)), 1);
    EXPECT_EQ(Between(Listing(), "Module Flags", "Number of Module Pages"), c.lines);
  }
}

// Each case pairs a system with an unrelated CPU, so four files cover the known names and one
// unknown value of both. The files have no objects at all and must still open. The two lines are
// found by position, so a line added at the top of the report shifts the indexes below.
TEST_F(LeReader, SystemAndCpuNames) {
  struct Case {
    uint16_t os, cpu;
    const char* os_line;
    const char* cpu_line;
  } const cases[] = {
      {1, 1, "Operating System Type = 0001 {OS/2}",
       "CPU Type = 0001 {80286 or upwardly compatible CPU is required to execute this module.}"},
      {2, 3, "Operating System Type = 0002 {Windows}",
       "CPU Type = 0003 {80486 or upwardly compatible CPU is required to execute this module.}"},
      {3, 9, "Operating System Type = 0003 {DOS 4.x}", "CPU Type = 0009 {Unknown}"},
      {7, 2, "Operating System Type = 0007 {Unknown}",
       "CPU Type = 0002 {80386 or upwardly compatible CPU is required to execute this module.}"},
  };
  for (const Case& c : cases) {
    LeDef s;
    s.os = c.os;
    s.cpu = c.cpu;
    ASSERT_EQ(Open("m.386", BuildLe(s)), 1);
    auto lines = Lines();
    EXPECT_EQ(lines[2], c.os_line);
    EXPECT_EQ(lines[3], c.cpu_line);
  }
}

TEST_F(LeReader, ObjectFlagLines) {
  LeDef s;
  // 0xC7FF has thirteen bits set but gives fifteen lines. "Resident and Contiguous" is the
  // combination 0x300, shown beside the lines for 0x100 and 0x200, and the last line reports that
  // bit 0x2000 is clear.
  s.objects = {{0x10, 0, 0xC7FF, 1, "ALL"}};
  ASSERT_EQ(Open("o.386", BuildLe(s)), 1);
  EXPECT_EQ(Between(Listing(), "                   Object Flags", "Object Page Table"),
            "                   Object Flags = 0000C7FF\n"
            "                                  * Readable Object\n"
            "                                  * Writeable Object\n"
            "                                  * Executable Object\n"
            "                                  * Resource Object\n"
            "                                  * Discardable Object\n"
            "                                  * Object is Shared\n"
            "                                  * Object has Preload Pages\n"
            "                                  * Object has Invalid Pages\n"
            "                                  * Object has Zero Filled Pages\n"
            "                                  * Object is Resident\n"
            "                                  * Object is Resident and Contiguous\n"
            "                                  * Object is Resident and Long-Lockable\n"
            "                                  * Object is Conforming for Code\n"
            "                                  * Object I/O Priveledge Level\n"
            "                                  * Big/Default Bit is Not Set\n"
            "\n");
}

TEST_F(LeReader, OnlyObjectsActuallyReadAreUsed) {
  // Twelve objects declared and present: ten are read, sized and shown, the
  // count printed is the file's own.
  LeDef s;
  for (int i = 0; i < 12; ++i) s.objects.push_back({0x10, 0, 0x2005, 1, "OB" + std::to_string(i % 10)});
  ASSERT_EQ(Open("twelve.386", BuildLe(s)), 1);
  EXPECT_EQ(app->leObjectsRead, 10u);
  std::string listing = Listing();
  EXPECT_NE(listing.find("Number of Objects = 0000000C, "), std::string::npos);
  // Objects are numbered from 1 in the report, so Object10 is the one built with i = 9.
  EXPECT_NE(listing.find("Object10 Table Name: OB9"), std::string::npos);
  EXPECT_EQ(listing.find("Object11"), std::string::npos);
  // Ten objects of one 0x1000-byte page make 0xA000; sizing by the declared twelve would give
  // 0xC000.
  EXPECT_EQ(app->codeLength, 10u * 0x1000);

  // Five declared, but the table runs into the end of the file after three.
  LeDef t;
  t.objects = {{0x10, 0, 0x2005, 1, "ABCD"}, {0x10, 0, 0x2005, 1, "EFGH"}};
  t.declaredObjects = 5;
  Bytes file = BuildLe(t);
  // Header field 0x40 is the object table's offset from the LE header at 0x80. The table is moved
  // to 82 bytes before the end of the file: three entries of 24 bytes fit, and the 10 bytes left
  // are too few for a fourth. The entries are then whatever bytes lie there, so only their count
  // and numbering are checked, not their names.
  Put32(file, 0x80 + 0x40, static_cast<uint32_t>(file.size() - 0x80 - 3 * 24 - 10));
  ASSERT_EQ(Open("cut.386", file), 1);
  EXPECT_EQ(app->leObjectCount, 5u);
  EXPECT_EQ(app->leObjectsRead, 3u);
  listing = Listing();
  EXPECT_NE(listing.find("Object03 Table Name"), std::string::npos);
  EXPECT_EQ(listing.find("Object04"), std::string::npos);
}

// Four characters fill the name field in the file and leave no room for a NUL, so the reader has
// to supply the terminator. The newline in the expected lines shows that nothing follows the name.
TEST_F(LeReader, FourByteNamesAreTerminated) {
  LeDef s;
  s.objects = {{0x10, 0x41414141, 0x2005, 1, "ABCD"}, {0x10, 0, 0x2005, 1, "EFGH"}};
  ASSERT_EQ(Open("n.386", BuildLe(s)), 1);
  EXPECT_STREQ(app->leObjectTable[0].name, "ABCD");
  std::string listing = Listing();
  EXPECT_NE(listing.find("Object01 Table Name: ABCD\n"), std::string::npos);
  EXPECT_NE(listing.find("Object02 Table Name: EFGH\n"), std::string::npos);
}

TEST_F(LeReader, PageProductsDoNotWrap) {
  LeDef s;
  s.objects = {{0x10, 0, 0x2005, 1, "A"}, {0x10, 0, 0x2005, 1, "B"}};
  Bytes file = BuildLe(s);
  // The table follows the 0xC4-byte header. In each 24-byte entry the page table index is at 0x0C
  // and the page count at 0x10.
  const size_t objects = 0x80 + 0xC4;
  // With the page size set below, this is 0x100001 x 0x10000 = 0x1000010000 bytes, which a 32-bit
  // product would cut to 0x10000.
  Put32(file, objects + 0x10, 0x00100001);      // pages of the first object
  Put32(file, objects + 24 + 0x0C, 0x00200000);  // page table index of the second
  Put32(file, objects + 24 + 0x10, 0xFFFFFFFF);
  Put32(file, 0x80 + 0x28, 0x10000);             // page size
  ASSERT_EQ(Open("wrap.386", file), 1);
  // The page counts ask for far more than the file holds, so the code length has to be bounded by
  // the file.
  EXPECT_LE(app->codeLength, file.size());
  EXPECT_EQ(app->codeLength, app->codeReadLength);
  EXPECT_EQ(app->leObjectStart[1], 0xFFFFFFFFu);  // (0x200000 - 1) x 0x10000, held at the top
  EXPECT_GE(app->codeBufferSize, app->codeReadLength + kCodeBufferSlack);
  // A page table index of 0 starts at the beginning.
  Put32(file, objects + 0x0C, 0);
  ASSERT_EQ(Open("zero.386", file), 1);
  // Page table indexes count from 1, so taking 1 from an index of 0 in unsigned arithmetic would
  // wrap to the top of the range. The other oversized fields are still in place here.
  EXPECT_EQ(app->leObjectStart[0], 0u);
}

TEST_F(LeReader, PageSumsPastFourGigabytesAreNotCutTo32Bits) {
  // 4 GB and one page in a file that large: cut to 32 bits, the sum was one
  // page. The open asks for the largest code buffer instead, and says when
  // it cannot have it.
  LeDef s;
  s.objects = {{0x10, 0, 0x2005, 1, "A"}};
  Bytes file = BuildLe(s);
  // 0x100001 pages of 0x1000 bytes are 0x100001000 bytes. The zero tail of 0x100002000 is longer
  // than that, so the file's size does not bring the sum down first.
  Put32(file, 0x80 + 0xC4 + 0x10, 0x00100001);
  zeroTail = 0x100002000ull;
  host.allocationLimit = 256u << 20;
  EXPECT_EQ(Open("big.386", file), 0);
  // The length stops short of UINT32_MAX by the slack, so that adding the slack for the buffer
  // still fits in 32 bits. Nearly 4 GB is above the 256 MB limit set on the host, so the
  // allocation is refused and the open returns 0 with a single message.
  EXPECT_EQ(app->codeReadLength, UINT32_MAX - kCodeBufferSlack);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Cannot Allocate File Buffer Memory"});
}

}  // namespace
