// Files for the 16-bit pass's tests, built from a few lines each: an NE
// program with code, data and code segments, relocations of every kind, a
// jump table, texts, menu, dialog, control and string notes, exports and
// the program entry; an NE file with a 64 KB segment; a raw file of
// 70,000 bytes taken as 16-bit code; a .COM program that runs past offset
// FFFFh. The native tests, the listing files compared with the benchmark's
// output and the Windows tests all build the same bytes. The modules the
// program imports exist nowhere, so their functions have the same names
// on every system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_builder.h"

using namespace imagebuilder;

// Offsets in the NE program.
struct Prog16Layout {
  // Segment 1.
  static constexpr uint16_t kCallImport = 0x0000;     // call far HELPLIB ordinal 5
  static constexpr uint16_t kCallByName = 0x0005;     // call far TOOLS.DOTHING (by name)
  static constexpr uint16_t kCallFixed = 0x000A;      // call far to segment 3, offset 10h
  static constexpr uint16_t kCallMovable = 0x000F;    // call far to entry 2 (movable segment 3)
  static constexpr uint16_t kSegData = 0x0014;        // mov ax, segment 2
  static constexpr uint16_t kSegImport = 0x0017;      // mov ax, segment of HELPLIB ordinal 7
  static constexpr uint16_t kOffsetImport = 0x001A;   // mov ax, offset of HELPLIB ordinal 5
  static constexpr uint16_t kOffsetInternal = 0x001D; // mov ax, offset 10h of segment 2
  static constexpr uint16_t kOsFixup = 0x0020;        // call far with an OS fixup: no annotation
  static constexpr uint16_t kAdditive = 0x0025;       // mov ax, offset of HELPLIB ordinal 9 (additive)
  static constexpr uint16_t kPushText = 0x0028;       // push 10h: texts in data segments 2 and 4
  static constexpr uint16_t kPushMenu = 0x002B;       // push 100: menu 100 and its item 100
  static constexpr uint16_t kPushDialog = 0x002E;     // push 200: dialog 200, control 200
  static constexpr uint16_t kPushMenuName = 0x0031;   // push 20h: "mainmenu" names MAINMENU
  static constexpr uint16_t kPushCodeText = 0x0034;   // push A0h: a text in this code segment
  static constexpr uint16_t kPushShort = 0x0037;      // push B0h: a 3-character text: no note
  static constexpr uint16_t kPushControl = 0x003A;    // push 300: control 300 of dialog 200
  static constexpr uint16_t kTableJump = 0x0040;      // jmp cs:[bx+0050h]
  static constexpr uint16_t kCutItem = 0x004F;        // mov ax, imm16 across the table start
  static constexpr uint16_t kTable = 0x0050;          // three entries, the third the byte after
  static constexpr uint16_t kText = 0x0059;           // a 25-character text after a ret
  static constexpr uint16_t kZeroBeforeMov = 0x0074;  // 00 8C D8 after a ret
  static constexpr uint16_t kHelper = 0x0080;         // exported HELPER (ordinal 1)
  static constexpr uint16_t kAcrossEntry = 0x0086;    // mov ax, imm16 across the entry
  static constexpr uint16_t kEntry = 0x0087;          // the program entry
  static constexpr uint16_t kRelocatedWord = 0x008C;  // dw OFFSET ADDR of HELPLIB ordinal 5
  static constexpr uint16_t kCodeText = 0x00A0;
  static constexpr uint16_t kShortText = 0x00B0;
  // Segment 3: exported MOVFN at 0, a relocation chain that loops.
  static constexpr uint16_t kLoopCall = 0x000F;
};
Bytes Prog16File();

// One code segment of 65,536 bytes whose last instruction is a relocated
// call far; its relocation count follows all 64 KB.
Bytes Wide16File();

// 70,000 bytes: code at the start, a nop at offset FFFFh of the first
// 64 KB, code again in the rest.
Bytes Raw16File();

// A .COM program of 65,435 bytes: prints a "$" text, and its last bytes
// lie past offset FFFFh.
Bytes ComFile();

struct NamedFixture16 {
  std::string name;
  Bytes bytes;
  bool raw16;  // listed as raw 16-bit code
};
std::vector<NamedFixture16> Listing16Fixtures();
