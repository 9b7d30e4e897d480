// Files for the listing pass's tests, built from a few lines each: a PE
// program with every kind of note, an LE file with two objects and an
// instruction across the second one's start, and a raw binary. The native
// tests, the listing files compared with the benchmark's output and the
// Windows tests all build the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_builder.h"

using namespace imagebuilder;

// Writes code at a known address.
struct CodeBuilder {
  explicit CodeBuilder(uint32_t address) : base(address) {}
  uint32_t Here() const { return base + static_cast<uint32_t>(bytes.size()); }
  CodeBuilder& Emit(std::initializer_list<int> values);
  CodeBuilder& Dword(uint32_t value);
  // A 32-bit displacement to target, as the last field of an instruction.
  CodeBuilder& Rel32(uint32_t target) { return Dword(target - (Here() + 4)); }
  CodeBuilder& Fill(uint8_t value, size_t count);

  uint32_t base;
  Bytes bytes;
};

// Addresses in the PE fixture.
struct RichPeLayout {
  static constexpr uint32_t kImageBase = 0x400000;
  static constexpr uint32_t kText = 0x401000;
  static constexpr uint32_t kText2 = 0x402000;
  static constexpr uint32_t kData = 0x403000;

  // Import-address-table slots.
  uint32_t slotGetVersion = 0, slotExitProcess = 0, slotMessageBox = 0;
  // Items in .text.
  uint32_t thunkCall = 0;       // call to a thunk of GetVersion; export "Helper"
  uint32_t slotCall = 0;        // call dword ptr [slot of ExitProcess]
  uint32_t pushMenu = 0;        // push 64h: menu 100 and its item 100
  uint32_t pushItem = 0;        // push 101: item "Open"
  uint32_t pushPopupId = 0;     // push 10000h: its low word is no item's id
  uint32_t pushDialog = 0;      // push 200: dialog 200, control 200 of ABOUTBOX
  uint32_t pushControl = 0;     // push 300: control 300 of dialog 200
  uint32_t pushOk = 0;          // push 1: never a control note
  uint32_t pushDialogName = 0;  // push offset "ABOUTBOX"
  uint32_t pushMenuName = 0;    // push offset "mainmenu" (the menu MAINMENU)
  uint32_t pushText = 0;        // push offset "Hello, world"
  uint32_t pushLongText = 0;    // push offset of a 100-character text
  uint32_t loadPointer = 0;     // mov eax, [pointer to "Hello, world"]
  uint32_t pushPointer = 0;     // push offset of that pointer
  uint32_t pushMiddle = 0;      // push offset into the middle of a text
  uint32_t gapCall = 0;         // call into the gap between the code objects
  uint32_t secondThunkCall = 0; // call to a thunk in the second code object
  uint32_t tableJump = 0;       // jmp [4 * eax + table]
  uint32_t table = 0;           // three entries
  uint32_t cutJump = 0;         // jmp [4 * eax + table2]; table2 starts inside the next item
  uint32_t cutItem = 0;
  uint32_t table2 = 0;
  uint32_t beforeEntry = 0;     // a zero byte right before the entry
  uint32_t entry = 0;           // exports "Start" and "Begin"
  uint32_t textEnd = 0;         // first byte after the code of .text
  uint32_t thunk = 0;           // jmp [slot of GetVersion]
  uint32_t thunk2 = 0;          // in .text2: jmp [slot of MessageBoxA]
};

Bytes RichPeFile(RichPeLayout* layout = nullptr);

// Addresses in the LE fixture (object 1 "LCOD" at 0, object 2 "DATA" at
// 1000h; a mov at FFEh runs across the start of object 2).
struct LeLayout {
  static constexpr uint32_t kSecondObject = 0x1000;
  static constexpr uint32_t kAcross = 0xFFE;
};
Bytes TwoObjectLeFile();

// A raw binary: data rules, prefixes and a string reference.
Bytes RawCodeFile();

// A program crafted to load the pass's id lookups: 60 menus of 200 items
// and 60 dialogs of 200 controls (menu m, item k has the id 1000 + 200 m +
// k, and so has control k of dialog m), and about codeBytes of code that
// pushes and moves the ids of the last menu's items: each is the id of an
// item and of a control at the end of the tables.
Bytes IdLookupFile(size_t codeBytes);

// The fixtures with the names the listing files are made from.
struct NamedFixture {
  std::string name;
  Bytes bytes;
};
std::vector<NamedFixture> ListingFixtures();
