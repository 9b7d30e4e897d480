#include "pass_fixtures.h"

CodeBuilder& CodeBuilder::Emit(std::initializer_list<int> values) {
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return *this;
}

CodeBuilder& CodeBuilder::Dword(uint32_t value) {
  Add32(bytes, value);
  return *this;
}

CodeBuilder& CodeBuilder::Fill(uint8_t value, size_t count) {
  bytes.insert(bytes.end(), count, value);
  return *this;
}

namespace {

// A text of exactly 100 characters with blanks where the note cuts it.
const char kLongText[] =
    "Every note about string data shows the first piece of the text, and the lines after it show the rest";
static_assert(sizeof kLongText == 101, "the long text has 100 characters");

}  // namespace

Bytes RichPeFile(RichPeLayout* out) {
  RichPeLayout l;
  // Import-address-table slots as the import section lays them out: three
  // descriptors, the lookup tables (3 and 2 entries), then the address
  // tables.
  const uint32_t iat = RichPeLayout::kImageBase + 0x4000 + 60 + 12 + 8;
  l.slotGetVersion = iat;
  l.slotExitProcess = iat + 4;
  l.slotMessageBox = iat + 12;

  // .text2 first, so .text can call its thunk.
  CodeBuilder t2(RichPeLayout::kText2);
  t2.Emit({0xFF, 0xFF, 0x90});
  l.thunk2 = t2.Here();
  t2.Emit({0xFF, 0x25}).Dword(l.slotMessageBox);
  t2.Emit({0xC3});

  // .text. The thunk of GetVersion goes last; its address is known once
  // the code before it is laid out, so the code is built twice.
  CodeBuilder t(RichPeLayout::kText);
  for (int round = 0; round < 2; ++round) {
    t = CodeBuilder(RichPeLayout::kText);
    l.thunkCall = t.Here();
    t.Emit({0xE8}).Rel32(l.thunk);
    l.slotCall = t.Here();
    t.Emit({0xFF, 0x15}).Dword(l.slotExitProcess);
    l.pushMenu = t.Here();
    t.Emit({0x6A, 0x64});
    l.pushItem = t.Here();
    t.Emit({0x68}).Dword(101);
    l.pushPopupId = t.Here();
    t.Emit({0x68}).Dword(0x10000);
    l.pushDialog = t.Here();
    t.Emit({0x68}).Dword(200);
    l.pushControl = t.Here();
    t.Emit({0x68}).Dword(300);
    l.pushOk = t.Here();
    t.Emit({0x6A, 0x01});
    l.pushDialogName = t.Here();
    t.Emit({0x68}).Dword(RichPeLayout::kData + 0x00);
    l.pushMenuName = t.Here();
    t.Emit({0x68}).Dword(RichPeLayout::kData + 0xA0);
    l.pushText = t.Here();
    t.Emit({0x68}).Dword(RichPeLayout::kData + 0x10);
    l.pushLongText = t.Here();
    t.Emit({0x68}).Dword(RichPeLayout::kData + 0x20);
    l.loadPointer = t.Here();
    t.Emit({0xA1}).Dword(RichPeLayout::kData + 0x90);
    l.pushPointer = t.Here();
    t.Emit({0x68}).Dword(RichPeLayout::kData + 0x90);
    l.pushMiddle = t.Here();
    t.Emit({0x68}).Dword(RichPeLayout::kData + 0x12);
    l.gapCall = t.Here();
    t.Emit({0xE8}).Rel32(RichPeLayout::kText + 0x800);
    l.secondThunkCall = t.Here();
    t.Emit({0xE8}).Rel32(l.thunk2);
    t.Emit({0xC3, 0x00, 0x00, 0x00});

    // A jump table after the indexed jmp; its second entry is followed by
    // code that looks like an address, so the run stays open until the
    // first listed target.
    l.tableJump = t.Here();
    l.table = l.tableJump + 7;
    t.Emit({0xFF, 0x24, 0x85}).Dword(l.table);
    const uint32_t first = l.table + 8, second = first + 5;
    t.Dword(first).Dword(second);
    t.Emit({0xB8, 0x11, 0x40, 0x00, 0x00});  // mov eax, 00004011
    t.Emit({0xC3});

    // Three dwords, two of them with this code's upper address bits.
    t.Dword(RichPeLayout::kText).Dword(RichPeLayout::kText).Emit({0x90, 0x90, 0x90, 0x90});

    // A table that starts inside the instruction after the jmp.
    l.cutJump = t.Here();
    l.cutItem = l.cutJump + 7;
    l.table2 = l.cutItem + 2;
    t.Emit({0xFF, 0x24, 0x85}).Dword(l.table2);
    const uint32_t target = l.table2 + 8;
    t.Emit({0xB8, 0x11}).Dword(target).Emit({0x90, 0x90, 0x90, 0x90});
    t.Emit({0xC3});

    l.beforeEntry = t.Here();
    t.Emit({0x00});
    l.entry = t.Here();
    t.Emit({0x55, 0x8B, 0xEC});
    t.Emit({0x66, 0x66, 0x90});
    t.Emit({0x2E, 0x8B, 0x45, 0x08});
    t.Emit({0x2E, 0x40});
    t.Emit({0x26, 0x40});
    t.Emit({0xC9, 0xC3});
    l.thunk = t.Here();
    t.Emit({0xFF, 0x25}).Dword(l.slotGetVersion);
    l.textEnd = t.Here();
  }

  Bytes data(0xB0, 0);
  auto put = [&data](size_t at, const std::string& s) { std::copy(s.begin(), s.end(), data.begin() + at); };
  put(0x00, "ABOUTBOX");
  put(0x10, "Hello, world");
  put(0x20, kLongText);
  Put32(data, 0x90, RichPeLayout::kData + 0x10);
  put(0xA0, "mainmenu");

  PeBuilder pe;
  pe.imageBase = RichPeLayout::kImageBase;
  pe.AddCode(".text", t.bytes);
  pe.AddCode(".text2", t2.bytes);
  pe.AddData(".data", data);
  pe.AddImports({{"KERNEL32.dll", {{"GetVersion", 0x10}, {"ExitProcess", 0x20}}},
                 {"USER32.dll", {{"MessageBoxA", 0x30}}}});
  ExportDef e;
  e.dllName = "rich.exe";
  e.base = 1;
  const uint32_t base = RichPeLayout::kImageBase;
  e.functions = {l.thunkCall - base, l.entry - base, l.entry - base};
  e.names = {{"Helper", 0}, {"Start", 1}, {"Begin", 2}};
  pe.AddExports(e);

  DialogDef about;
  about.caption = "About";
  about.controls = {{0x50010001, 0, 1, 0x80, "", "OK"}, {0x50010000, 0, 200, 0x80, "", "Pick"}};
  DialogDef form;
  form.caption = "Form";
  form.controls = {{0x50010001, 0, 1, 0x80, "", "OK"},
                   {0x50810080, 0, 300, 0, "EDIT", "Name"},
                   {0x50000000, 0, 0xFFFF, 0x82, "", "Label"}};
  pe.AddResources({{4, 100, "", MenuTemplate({{0x90, 0, "&File"}, {0, 100, "&New"}, {0, 101, "&Open"},
                                               {0x80, 102, "E&xit"}})},
                   {4, 0, "MAINMENU", MenuTemplate({{0x80, 500, "&Run"}})},
                   {5, 0, "ABOUTBOX", DialogTemplate(about)},
                   {5, 200, "", DialogTemplate(form)}});
  pe.entryRva = l.entry - base;
  if (out) *out = l;
  return pe.Build();
}

Bytes TwoObjectLeFile() {
  LeDef def;
  def.objects = {{0x1000, 0, 0x2005, 1, "LCOD"}, {0x200, 0, 0x2003, 1, "DATA"}};
  def.fill = 0x00;
  Bytes file = BuildLe(def);
  const size_t pages = def.dataPagesOffset;
  auto put = [&file, pages](uint32_t address, std::initializer_list<int> bytes) {
    for (int b : bytes) file[pages + address++] = static_cast<uint8_t>(b);
  };
  put(0, {0x55, 0x8B, 0xEC, 0xB8, 0x44, 0x33, 0x22, 0x11, 0x5D, 0xC3});
  // mov eax, EC8B55xx from FFEh: its last three bytes are the code at the
  // start of object 2.
  put(LeLayout::kAcross, {0xB8, 0x11, 0x55, 0x8B, 0xEC, 0x5D, 0xC3});
  return file;
}

Bytes RawCodeFile() {
  CodeBuilder c(0);
  c.Emit({0x2E, 0x8B, 0x45, 0x08});  // mov eax, cs:[ebp+08]
  c.Emit({0x2E, 0x40});              // a cs: that cannot apply, then inc eax
  c.Emit({0x66, 0x66, 0x90});        // a doubled size prefix
  c.Emit({0x26, 0x8B, 0x00});        // mov eax, es:[eax]
  const size_t pushText = c.bytes.size();
  c.Emit({0x68}).Dword(0);           // push offset of the text (set below)
  c.Emit({0xC3, 0x00, 0x00, 0x00, 0x55, 0x8B, 0xEC});
  c.Emit({0x00, 0x55, 0x8B, 0xEC});
  c.Emit({0xFF, 0xFF, 0x90});
  c.Fill(0x00, 12).Emit({0x90});
  c.Fill(0x00, 11).Emit({0x90});
  // An indexed jmp whose table starts inside the next instruction.
  const uint32_t table = c.Here() + 9;
  c.Emit({0xFF, 0x24, 0x85}).Dword(table);
  c.Emit({0xB8, 0x11}).Dword(0x90909090).Emit({0xC3});
  c.Emit({0x00});
  const uint32_t text = c.Here();
  c.bytes.insert(c.bytes.end(), {'R', 'a', 'w', ' ', 't', 'e', 'x', 't', 0});
  Put32(c.bytes, pushText + 1, text);
  return c.bytes;
}

Bytes IdLookupFile(size_t codeBytes) {
  constexpr uint32_t kTables = 60, kRecords = 200, kFirstId = 1000;
  CodeBuilder c(0x401000);
  for (uint32_t k = 0; c.bytes.size() < codeBytes; k = (k + 1) % kRecords) {
    const uint32_t id = kFirstId + (kTables - 1) * kRecords + k;
    if (k % 2) {
      c.Emit({0x68}).Dword(id);                            // push id
    } else {
      c.Emit({0xB8 + static_cast<int>(k / 2 % 8)}).Dword(id);  // mov reg, id
    }
  }
  std::vector<ResourceDef> resources;
  for (uint32_t m = 0; m < kTables; ++m) {
    std::vector<MenuItemDef> items;
    DialogDef dialog;
    for (uint32_t k = 0; k < kRecords; ++k) {
      const uint16_t id = static_cast<uint16_t>(kFirstId + m * kRecords + k);
      items.push_back({static_cast<uint16_t>(k + 1 == kRecords ? 0x80 : 0), id, "i" + std::to_string(k)});
      dialog.controls.push_back({0x50010000, 0, id, 0x80, "", "c" + std::to_string(k)});
    }
    resources.push_back({4, m + 1, "", MenuTemplate(items)});
    resources.push_back({5, m + 1, "", DialogTemplate(dialog)});
  }
  PeBuilder pe;
  pe.AddCode(".text", c.bytes);
  pe.AddData(".data", Bytes(16, 1));
  pe.AddResources(resources);
  return pe.Build();
}

std::vector<NamedFixture> ListingFixtures() {
  return {{"rich.exe", RichPeFile()}, {"two.vxd", TwoObjectLeFile()}, {"raw.bin", RawCodeFile()}};
}
