// NE files from the builder, read back by winedump: every table the
// builder writes must say what the NeDef said.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "byte_view.h"
#include "image_builder.h"

namespace {

using namespace imagebuilder;

// winedump's full dump of bytes written to a temporary file.
std::string Dump(const Bytes& bytes) {
  char path[] = "/tmp/tv_ne_XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return "";
  bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  std::string out;
  if (FILE* pipe = written ? ::popen((std::string(TV_WINEDUMP) + " dump -x " + path + " 2>&1").c_str(), "r") : nullptr) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  ::unlink(path);
  return out;
}

// Each of `lines` appears in `text`, in this order.
void ExpectInOrder(const std::string& text, std::initializer_list<const char*> lines) {
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: \"" << line << "\" in\n" << text;
    at = found + std::string(line).size();
  }
}

TEST(NeBuilder, EveryTableReadsBackAsDescribed) {
  NeDef ne;
  ne.moduleName = "HELLO";
  ne.residentNames = {{"WEP", 1}};
  ne.description = "Hello program";
  ne.nonResidentNames = {{"DOIT", 2}, {"MORE", 3}};
  ne.modules = {"KERNEL", "USER"};
  ne.autoDataSegment = 2;
  ne.entryPoint = 0x00010004;
  ne.stackPointer = 0x00020000;
  // Two far calls fixed up: KERNEL.5 by ordinal and USER.MESSAGEBOX by name.
  ne.segments = {{kNeCodeSegment, Bytes{0x9A, 0, 0, 0, 0, 0x9A, 0, 0, 0, 0, 0xCB}, 0,
                  {{3, 1, 1, 1, 5, ""}, {3, 2, 6, 2, 0, "MESSAGEBOX"}}},
                 {kNeDataSegment, Bytes(0x20, 0), 0x100, {}}};
  // Ordinals 1 and 2 in segment 1, 3 and 4 unused, 5 movable in segment 2.
  ne.bundles = {{1, {{0x01, 0}, {0x01, 5}}}, {0, {}, 2}, {0xFF, {{0x03, 0x10, 2}}}};
  ne.resources = {{0x8004, {{0x8001, "", NeMenuTemplate({{0x80, 1, "a"}})}}}};
  NeLayout layout;
  const Bytes file = BuildNe(ne, &layout);

  ExpectInOrder(Dump(file), {
      "Auto data segment:   2", "Stack pointer:       2:0000", "Entry point:         1:0004",
      "Number of segments:  2", "Number of modrefs:   2",
      "Resident name table:\n    0: HELLO\n    1: WEP\n",
      "Non-resident name table:\n    0: Hello program\n    2: DOIT\n    3: MORE\n",
      "1 MENU flags 0030",
      "    1 FIXED   1:0000 WEP\n    2 FIXED   1:0005 DOIT\n    5 MOVABLE 2:0010",
      "Segment 1:", "Length:      0000000b", "(RELOC_DATA)", "1: ptr32 = KERNEL.5", "2: ptr32 = USER.MESSAGEBOX",
      "Segment 2:", "Length:      00000020", "(DATA)", "Alloc size:  00000100",
  });
  // The layout points at what it names.
  EXPECT_EQ(file[layout.residentNames], 5);
  EXPECT_EQ(file[layout.segmentData[0]], 0x9A);
  EXPECT_EQ(GetU16(file.data() + layout.resourceTable), ne.resourceShift);
}

}  // namespace
