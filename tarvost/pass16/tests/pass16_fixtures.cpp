/*
 * Builds the input files of the 16-bit pass's tests in memory, byte by byte, so that each run gets
 * identical contents. Machine code is laid down at the offsets of Prog16Layout, and the
 * relocations, entry table and resources then refer to those same offsets and to segment and
 * ordinal numbers, so a change to one has to be carried through to the others. BuildNe turns the
 * finished descriptions into NE files, while the raw and .COM images are plain byte arrays.
 * Listing16Fixtures hands all of them out under file names.
 */
#include "pass16_fixtures.h"

#include <cstdlib>

namespace {

// Code of a segment at fixed offsets: At pads with nops up to the offset.
struct Segment16 {
  Bytes bytes;
  Segment16& At(uint16_t offset) {
    // Offsets must be visited in ascending order. Landing exactly on the end is fine and adds no
    // padding, as at 0074h, right after the ret at 0073h.
    if (bytes.size() > offset) std::abort();  // the layout is wrong
    bytes.resize(offset, 0x90);
    return *this;
  }
  Segment16& Emit(std::initializer_list<int> values) {
    // Only the low byte of each value is kept. The pushes and the table jump write a layout offset
    // followed by a literal 0, so those offsets must stay below 100h.
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Segment16& Text(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
};

NeRelocationDef Reloc(uint8_t type, uint8_t flags, uint16_t offset, uint16_t target1, uint16_t target2,
                      const std::string& name = "") {
  return NeRelocationDef{type, flags, offset, target1, target2, name};
}

// The zero fill ends each text, so a text needs a spare byte before the next one. Nothing checks
// that it fits within size.
Bytes DataSegment(size_t size, std::initializer_list<std::pair<size_t, std::string>> texts) {
  Bytes b(size, 0);
  for (const auto& t : texts) std::copy(t.second.begin(), t.second.end(), b.begin() + t.first);
  return b;
}

}  // namespace

Bytes Prog16File() {
  using L = Prog16Layout;
  // Relocated places hold FFFFh, the end of their chains.
  Segment16 c;
  c.At(L::kCallImport).Emit({0x9A, 0xFF, 0xFF, 0x00, 0x00});
  c.At(L::kCallByName).Emit({0x9A, 0xFF, 0xFF, 0x00, 0x00});
  c.At(L::kCallFixed).Emit({0x9A, 0xFF, 0xFF, 0x00, 0x00});
  c.At(L::kCallMovable).Emit({0x9A, 0xFF, 0xFF, 0x00, 0x00});
  c.At(L::kSegData).Emit({0xB8, 0xFF, 0xFF});
  c.At(L::kSegImport).Emit({0xB8, 0xFF, 0xFF});
  c.At(L::kOffsetImport).Emit({0xB8, 0xFF, 0xFF});
  c.At(L::kOffsetInternal).Emit({0xB8, 0xFF, 0xFF});
  c.At(L::kOsFixup).Emit({0x9A, 0xFF, 0xFF, 0x00, 0x00});
  // An additive relocation adds to the word in place instead of following a chain from it, so this
  // holds 0, not FFFFh.
  c.At(L::kAdditive).Emit({0xB8, 0x00, 0x00});
  c.At(L::kPushText).Emit({0x68, 0x10, 0x00});
  c.At(L::kPushMenu).Emit({0x68, 0x64, 0x00});
  c.At(L::kPushDialog).Emit({0x68, 0xC8, 0x00});
  c.At(L::kPushMenuName).Emit({0x68, 0x20, 0x00});
  c.At(L::kPushCodeText).Emit({0x68, L::kCodeText, 0x00});
  c.At(L::kPushShort).Emit({0x68, L::kShortText, 0x00});
  c.At(L::kPushControl).Emit({0x68, 0x2C, 0x01});
  c.At(L::kTableJump).Emit({0x2E, 0xFF, 0xA7, L::kTable, 0x00});
  // A lone opcode: decoded straight on, it would take the table's first word as its operand and
  // read as mov ax, 0056h.
  c.At(L::kCutItem).Emit({0xB8});
  // The entries are 0056h, 0058h and 0056h. The table ends at 0055h, so they lead to the inc ax
  // right behind it and to the ret two bytes on.
  c.At(L::kTable).Emit({0x56, 0x00, 0x58, 0x00, 0x56, 0x00});
  c.Emit({0x40, 0x48, 0xC3});
  c.At(L::kText).Text("Text between functions ok").Emit({0x00});
  c.Emit({0xC3});
  // Decoded from 0074h, all four bytes form one add; from 0075h they are mov ax, ds and ret.
  c.At(L::kZeroBeforeMov).Emit({0x00, 0x8C, 0xD8, 0xC3});
  c.At(L::kHelper).Emit({0x55, 0x8B, 0xEC, 0x5D, 0xCB});
  c.At(L::kAcrossEntry).Emit({0xB8});
  c.At(L::kEntry).Emit({0x90, 0x90, 0xCB});
  c.At(L::kRelocatedWord).Emit({0xFF, 0xFF});
  c.At(L::kCodeText).Text("Code text here").Emit({0x00});
  c.At(L::kShortText).Text("abc").Emit({0x00, 0xC3});

  Segment16 movable;
  movable.Emit({0x55, 0x8B, 0xEC, 0x5D, 0xCB});
  // The offset word of this call is the place of its own relocation: the
  // chain never ends.
  movable.At(L::kLoopCall).Emit({0x9A, 0x10, 0x00, 0x00, 0x00, 0xCB});

  NeDef ne;
  ne.moduleName = "PROG16";
  ne.entryPoint = (1u << 16) | L::kEntry;
  ne.autoDataSegment = 2;
  ne.modules = {"HELPLIB", "TOOLS"};
  ne.residentNames = {{"HELPER", 1}, {"MOVFN", 2}};
  // Ordinals follow entry order across the bundles: HELPER is 1 in fixed segment 1, MOVFN is 2 in
  // movable segment 3.
  ne.bundles = {{1, {{0x01, L::kHelper, 0}}}, {0xFF, {{0x01, 0x0000, 3}}}};
  // Position gives the segment number, counted from 1, which the relocations use. The + 1 in their
  // offsets skips the opcode; kRelocatedWord has none, being a bare word.
  ne.segments = {
      {kNeCodeSegment, c.bytes, 0,
       {Reloc(3, 1, L::kCallImport + 1, 1, 5),
        Reloc(3, 2, L::kCallByName + 1, 2, 0, "DOTHING"),
        Reloc(3, 0, L::kCallFixed + 1, 3, 0x0010),
        Reloc(3, 0, L::kCallMovable + 1, 0xFF, 2),
        Reloc(2, 0, L::kSegData + 1, 2, 0),
        Reloc(2, 1, L::kSegImport + 1, 1, 7),
        Reloc(5, 1, L::kOffsetImport + 1, 1, 5),
        Reloc(5, 0, L::kOffsetInternal + 1, 2, 0x0010),
        Reloc(3, 3, L::kOsFixup + 1, 0, 0),
        Reloc(5, 5, L::kAdditive + 1, 1, 9),
        Reloc(5, 1, L::kRelocatedWord, 1, 5)}},
      {kNeDataSegment, DataSegment(0x40, {{0x10, "Hello 16-bit"}, {0x20, "mainmenu"}, {0x30, "ABOUTBOX"}})},
      {static_cast<uint16_t>(kNeCodeSegment | kNeMovable), movable.bytes, 0, {Reloc(3, 1, L::kLoopCall + 1, 1, 3)}},
      {kNeDataSegment, DataSegment(0x20, {{0x10, "Second data"}})},
  };
  DialogDef form;
  form.caption = "Form";
  form.controls = {{0x50010001, 0, 1, 0x80, "", "OK"}, {0x50810080, 0, 300, 0x81, "", "Name"}};
  DialogDef about;
  about.caption = "About";
  about.controls = {{0x50010000, 0, 200, 0x80, "", "Pick"}};
  // Numeric ids carry the high bit: 8064h is menu 100, 80C8h dialog 200. Entries with id 0 go by
  // name.
  ne.resources = {
      {0x8004, {{0x8064, "", NeMenuTemplate({{0x10, 0, "&File"}, {0, 100, "&New"}, {0, 101, "&Open"},
                                               {0x80, 102, "E&xit"}})},
                {0, "MAINMENU", NeMenuTemplate({{0x80, 500, "&Run"}})}}},
      {0x8005, {{0x80C8, "", NeDialogTemplate(form)}, {0, "ABOUTBOX", NeDialogTemplate(about)}}},
  };
  return BuildNe(ne);
}

Bytes Wide16File() {
  Bytes code(0x10000, 0x00);
  const Bytes start = {0xB8, 0x34, 0x12, 0xC3};
  std::copy(start.begin(), start.end(), code.begin());
  const Bytes last = {0x9A, 0xFF, 0xFF, 0x00, 0x00};
  // FFFBh plus five bytes ends exactly at 10000h, so the operand to relocate starts at FFFCh.
  std::copy(last.begin(), last.end(), code.begin() + 0xFFFB);
  NeDef ne;
  ne.moduleName = "WIDE16";
  ne.modules = {"HELPLIB"};
  ne.segments = {{kNeCodeSegment, code, 0, {Reloc(3, 1, 0xFFFC, 1, 3)}}};
  return BuildNe(ne);
}

Bytes Raw16File() {
  Bytes b(70000, 0x00);
  const Bytes start = {0xB8, 0x34, 0x12, 0xC3};
  std::copy(start.begin(), start.end(), b.begin());
  // One-byte nops make an instruction end exactly at FFFFh, so that the next starts at 10000h.
  for (size_t at = 0xFFFC; at <= 0xFFFF; ++at) b[at] = 0x90;
  const Bytes second = {0x40, 0x48, 0xC3};
  std::copy(second.begin(), second.end(), b.begin() + 0x10000);
  return b;
}

Bytes ComFile() {
  // Loaded at 0100h, the last byte lies at 100h + 65434 = 1009Ah, which wraps to 009Ah.
  Bytes b(65435, 0x00);
  // mov dx, 0110h; mov ah, 9; int 21h; ret; and the text at 0110h.
  const Bytes code = {0xBA, 0x10, 0x01, 0xB4, 0x09, 0xCD, 0x21, 0xC3};
  std::copy(code.begin(), code.end(), b.begin());
  const std::string text = "Hello from COM$";
  std::copy(text.begin(), text.end(), b.begin() + 0x10);
  // Offsets 0098h to 009Ah of the second lap.
  const Bytes tail = {0x90, 0x90, 0xC3};
  std::copy(tail.begin(), tail.end(), b.end() - 3);
  return b;
}

std::vector<NamedFixture16> Listing16Fixtures() {
  return {{"prog16.exe", Prog16File(), false},
          {"wide16.exe", Wide16File(), false},
          {"raw16.bin", Raw16File(), true},
          {"prog.com", ComFile(), false}};
}
