/*
 * Checks how the names of linked modules are read from executable images, using small NE and PE
 * files built in memory. NE images go through a byte source and PE images through a plain buffer;
 * either way the helper collects the reported names in order next to the returned count and
 * message. Most tests start from a well-formed image, then patch a field or cut the file, so the
 * expected outcome follows from that damage. The patched offsets depend on the builder's layout:
 * NE header at 0x40, PE header at 0x80, section data at 0x200.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_builder.h"
#include "import_names.h"

namespace {

using namespace velcore;
using namespace imagebuilder;

struct Read {
  std::vector<std::string> rows;
  CompulsoryResult result;
};

// Rows are collected while the reader runs, so names delivered before a failure stay in the result
// and tests can check how far it got.
Read Compulsory(const Bytes& b) {
  Read r;
  MemorySource source(b);
  r.result = ReadCompulsoryModuleNames(source, [&](const char* n) { r.rows.push_back(n); });
  return r;
}

struct PeRead {
  std::vector<std::string> rows;
  ReaderResult result;
};

PeRead Pe(const Bytes& b) {
  PeRead r;
  r.result = ReadPeImportModules(b.data(), b.size(), [&](const char* n) { r.rows.push_back(n); });
  return r;
}

using Rows = std::vector<std::string>;

// The number of names follows from the gap between the two tables: the references start at 0x40
// and the names at 0x46, so 6 bytes of 2-byte entries make 3 modules, although the header claims
// 1.
TEST(NeModuleNames, ReadsTheModuleReferenceTable) {
  NeOptions o;
  o.modules = {"KERNEL", "USER", "GDI"};
  o.moduleCount = 1;  // the header's count is not what decides
  Read r = Compulsory(NeFile(o));
  EXPECT_EQ(r.result.result, 3);
  EXPECT_EQ(r.result.message.id, 0);
  EXPECT_FALSE(r.result.readPe);
  EXPECT_EQ(r.rows, (Rows{"KERNEL", "USER", "GDI"}));
}

// Result 0 means nothing was listed and -1 that the format is refused. Only the DOS header that
// cannot be read whole sets the error flag; the other cases are ordinary answers with a message.
// No case may deliver a row.
TEST(NeModuleNames, HeaderChecksAndTheirMessages) {
  Bytes shortDos = DosHeader(0x40);
  shortDos.resize(40);
  Bytes noMz = WithHeaderWord("NE");
  noMz[1] = 'X';
  Bytes neOs2 = NeFile(NeOptions{{"DOSCALLS"}, 1});
  // The file ends at 0x40 + 2 + 20 = 86 bytes, before the table offsets at 0x68 and the target
  // system at 0x76, so the NE word alone must not be enough.
  Bytes neCut = WithHeaderWord("NE", 20);
  Bytes empty = NeFile(NeOptions{});
  NeOptions negative;
  negative.modules = {"KERNEL"};
  negative.tableSizeOverride = 0;  // imported names at the table's own start
  Bytes backwards = NeFile(negative);
  // Imported-names table before the module-reference table: a negative size.
  imagebuilder::Put16(backwards, 0x40 + 0x2A, 0x20);
  Bytes noRefs = NeFile(NeOptions{{"KERNEL"}});
  imagebuilder::Put16(noRefs, 0x40 + 0x28, 0);
  Bytes refsPastEnd = NeFile(NeOptions{{"KERNEL"}});
  // The two offsets still describe a plausible table of 0x10 bytes, so only a comparison with the
  // file size can reject it.
  imagebuilder::Put16(refsPastEnd, 0x40 + 0x28, 0x7000);
  imagebuilder::Put16(refsPastEnd, 0x40 + 0x2A, 0x7010);
  struct Case {
    const char* what;
    Bytes bytes;
    int result, message;
    bool error;
  } cases[] = {
      {"short DOS header", shortDos, 0, kMsgNoExeHeader, true},
      {"no MZ", noMz, 0, kMsgNoExeHeader, false},
      {"new header past the end", DosHeader(0x4000), 0, kMsgNoWindowsHeader, false},
      {"word above LX", WithHeaderWord("ZM"), 0, kMsgNoWindowsHeader, false},
      {"unknown word", WithHeaderWord("QQ"), 0, kMsgNoWindowsHeader, false},
      {"LX", WithHeaderWord("LX"), -1, kMsgOs2Refused, false},
      {"LE", WithHeaderWord("LE"), -1, kMsgLeRefused, false},
      {"NE for OS/2", neOs2, -1, kMsgOs2Refused, false},
      {"NE header cut short", neCut, 0, kMsgNoWindowsHeader, false},
      {"no module references", empty, 0, kMsgNoLinks, false},
      {"table ends before it starts", backwards, 0, kMsgNoLinks, false},
      {"module-reference offset 0", noRefs, 0, kMsgNoLinks, false},
      {"table past the end", refsPastEnd, 0, kMsgNoLinks, false},
  };
  for (const auto& c : cases) {
    Read r = Compulsory(c.bytes);
    EXPECT_EQ(r.result.result, c.result) << c.what;
    EXPECT_EQ(r.result.message.id, c.message) << c.what;
    EXPECT_EQ(r.result.message.error, c.error) << c.what;
    EXPECT_TRUE(r.rows.empty()) << c.what;
  }
}

// The result is 0 even though KERNEL was already handed over: a read error discards the count but
// cannot take back delivered rows.
TEST(NeModuleNames, NameOutsideTheFileIsAReadErrorAfterTheRowsBefore) {
  NeOptions o;
  o.modules = {"KERNEL", "USER"};
  Bytes b = NeFile(o);
  imagebuilder::Put16(b, 0x40 + 0x40 + 2, 0xF000);  // second entry points far away
  Read r = Compulsory(b);
  EXPECT_EQ(r.result.result, 0);
  EXPECT_EQ(r.result.message.id, kMsgReadError);
  EXPECT_TRUE(r.result.message.error);
  EXPECT_EQ(r.rows, (Rows{"KERNEL"}));
}

TEST(NeModuleNames, TruncatedTableIsAReadError) {
  NeOptions o;
  o.modules = {"KERNEL", "USER"};
  Bytes b = NeFile(o);
  // The references start at 0x80 and the names would start at 0x84. Cutting at 0x83 therefore
  // removes every name too, which is why not even the first module appears.
  b.resize(0x40 + 0x40 + 3);  // one and a half entries left
  Read r = Compulsory(b);
  EXPECT_EQ(r.result.message.id, kMsgReadError);
  EXPECT_TRUE(r.rows.empty());
}

// The compulsory reader only recognises a PE file and sets readPe; it delivers no names itself, so
// the caller has to run the PE reader next.
TEST(PeImports, HandsPeFilesToTheViewReader) {
  Read r = Compulsory(PeFile(Imports({"KERNEL32.dll"})));
  EXPECT_TRUE(r.result.readPe);
  EXPECT_TRUE(r.rows.empty());
}

// The folder goes, and only the part from the last dot is removed: "C:\LIBS\MYLIB.X.DLL" becomes
// "MYLIB.X". Letter case is kept, and a name without a dot passes unchanged.
TEST(PeImports, ModuleNamesWithoutExtension) {
  PeOptions o;
  o.imports = {"KERNEL32.dll", "user32.DLL", "C:\\LIBS\\MYLIB.X.DLL", "NOEXT"};
  PeRead r = Pe(PeFile(o));
  EXPECT_EQ(r.result.result, 4);
  EXPECT_EQ(r.result.message.id, 0);
  EXPECT_EQ(r.rows, (Rows{"KERNEL32", "user32", "MYLIB.X", "NOEXT"}));
}

TEST(PeImports, EdgeCasesThatYieldNoRows) {
  PeOptions beyondRaw;
  beyondRaw.imports = {"A.DLL"};
  beyondRaw.importRva = kSectionRva + 0x300;  // inside the virtual range only
  beyondRaw.rawSize = 0x200;
  // A zero lookup address in the first descriptor ends the list there, so B.DLL is not reported
  // either, although its own descriptor is complete.
  PeOptions zeroLookup;
  zeroLookup.imports = {"A.DLL", "B.DLL"};
  zeroLookup.zeroFirstLookup = true;
  PeOptions noSection;
  noSection.imports = {"A.DLL"};
  // The only section starts at 0x1000 and is 0x200 bytes long, so no section covers this address.
  // That counts as having no imports, not as an error.
  noSection.importRva = 0x9000;
  for (const PeOptions& o : {beyondRaw, zeroLookup, noSection}) {
    PeRead r = Pe(PeFile(o));
    EXPECT_EQ(r.result.result, 0);
    EXPECT_EQ(r.result.message.id, 0);
    EXPECT_TRUE(r.rows.empty());
  }
  // Without the MZ mark the image is quietly taken as having no imports. Once MZ is present, a bad
  // header is an error instead, as the next test shows.
  Bytes noMz = PeFile(Imports({"A.DLL"}));
  noMz[0] = 'X';
  EXPECT_EQ(Pe(noMz).result.result, 0);
  EXPECT_EQ(Pe(noMz).result.message.id, 0);
}

TEST(PeImports, BadHeadersGiveMessage3007) {
  Bytes badSig = PeFile(Imports({"A.DLL"}));
  badSig[kPeOffset + 2] = 'X';
  Bytes headerCut = PeFile(Imports({"A.DLL"}));
  // The PE header takes 24 + 0xE0 = 248 bytes. With 200 left the import directory fields are still
  // present, so this case requires the whole header to fit, not just the fields that are used.
  headerCut.resize(kPeOffset + 200);
  Bytes pastEnd = PeFile(Imports({"A.DLL"}));
  // In 32-bit arithmetic this offset plus the 248 header bytes would wrap round to 0xE8 and seem
  // to lie inside the file, so the bounds check must not overflow.
  imagebuilder::Put32(pastEnd, 60, 0xFFFFFFF0);
  Bytes tiny = {'M', 'Z', 0, 0};
  Bytes pe32Plus = PeFile(Imports({"A.DLL"}));
  imagebuilder::Put16(pe32Plus, kPeOffset + 0x18, 0x20B);
  for (const Bytes& b : {badSig, headerCut, pastEnd, tiny, pe32Plus}) {
    PeRead r = Pe(b);
    EXPECT_EQ(r.result.result, -1);
    EXPECT_EQ(r.result.message.id, kMsgBadImagePointer);
    EXPECT_TRUE(r.result.message.error);
  }
}

TEST(PeImports, EverythingFollowedIsCheckedAgainstTheFileSize) {
  // Section table claimed far beyond the file: no section, no rows.
  PeOptions many;
  many.imports = {"A.DLL"};
  many.sections = 0xFFFF;
  Bytes b = PeFile(many);
  // The section table would now start at 0x80 + 24 + 0xFFF0 = 0x10088, far past the end of this
  // 0x400-byte file. The claimed 0xFFFF sections must not be walked.
  imagebuilder::Put16(b, kPeOffset + 0x14, 0xFFF0);  // section table past the end
  EXPECT_EQ(Pe(b).result.result, 0);

  // Descriptors that run off the end of the file stop the walk.
  PeOptions cut;
  cut.imports = {"A.DLL", "B.DLL"};
  b = PeFile(cut);
  // The 30 bytes left hold one 20-byte descriptor and half of the next, while the section header
  // goes on claiming 0x200 bytes of raw data. The test sets only an upper limit of one name.
  b.resize(kSectionRaw + 30);  // the second descriptor is cut
  imagebuilder::Put32(b, kPeOffset + 24 + 0xE0 + 16, 0x200);
  PeRead r = Pe(b);
  EXPECT_LE(r.result.result, 1);

  // A name address outside the file ends the walk: no later name counts.
  for (uint32_t outside : {0x7FFFFFF0u, 0x10u}) {  // past the end; below the section
    b = PeFile(Imports({"A.DLL", "B.DLL", "C.DLL"}));
    // This is the name address of the second descriptor: 20 bytes for the first, then offset 12.
    // The value 0x10 lies below the section's 0x1000, so subtracting the section address without a
    // check would wrap. A stays counted and C is never reached.
    imagebuilder::Put32(b, kSectionRaw + 20 + 12, outside);
    r = Pe(b);
    EXPECT_EQ(r.rows, (Rows{"A"}));
    EXPECT_EQ(r.result.result, 1);
  }

  // A name that runs to the end of the file without terminator.
  PeOptions last;
  last.imports = {"LASTNAME.DLL"};
  b = PeFile(last);
  size_t nameAt = kSectionRaw + 48;  // after two descriptors and the empty lookup and address tables
  b.resize(nameAt + 4);
  imagebuilder::Put32(b, kPeOffset + 24 + 0xE0 + 16, 0x200);
  r = Pe(b);
  EXPECT_EQ(r.rows, (Rows{"LAST"}));
}

}  // namespace
