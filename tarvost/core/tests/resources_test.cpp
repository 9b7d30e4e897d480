// Menu and dialog resources of PE and NE files.
#include <cstring>
#include <string>

#include "loader_fixture.h"
#include "resources.h"

namespace {

// Fixture for menus and dialogs in PE files. The tests go through the normal open, so a template
// has to survive the directory walk, the table filling and, where the listing is compared, the
// report as well.
class Resources : public LoaderTest {
 protected:
  // Wraps the resources in a PE file with a minimal code section and returns what Open returns. In
  // each definition the first number is the resource type (4 a menu, 5 a dialog), then come the
  // id, or 0 with a name, the template bytes and, where given, the language.
  int OpenWithResources(const std::vector<ResourceDef>& resources) {
    PeBuilder pe;
    pe.AddCode(".text", Bytes(0x10, 0x90));
    pe.AddResources(resources);
    return Open("res.exe", pe.Build());
  }
};

TEST_F(Resources, MenuItemTexts) {
  // One "&" and 45 letters: longer than an item text can hold, so the cut at 39 shows whether the
  // "&" used up a place.
  std::string longText = "&" + std::string(45, 'x');
  ASSERT_EQ(OpenWithResources({{4, 7, "", MenuTemplate({{0x10, 0, "&Edit"},
                                                          {0, 0, ""},  // a separator
                                                          {0, 10, "&Copy\tCtrl+C"},
                                                          {0, 11, longText},
                                                          {0x80, 12, "A&&B"}})}}),
            1);
  ASSERT_EQ(app->menuCount, 1u);
  const MenuRecord& m = app->menus[0];
  EXPECT_STREQ(m.name, "MenuID_0007");
  EXPECT_EQ(m.menuId, 7u);
  // Five items go in and four come out: the separator takes no slot, so "Copy" is item 1 and not
  // 2.
  ASSERT_EQ(m.itemCount, 4u);
  EXPECT_STREQ(m.items[0].text, "Edit");
  EXPECT_EQ(m.items[0].id, 0);
  EXPECT_EQ(m.items[0].flags, 0x10);
  // The tab before the shortcut becomes three spaces.
  EXPECT_STREQ(m.items[1].text, "Copy   Ctrl+C");
  // 39 characters, the "&" not counted among them.
  EXPECT_EQ(std::string(m.items[2].text), std::string(39, 'x'));
  // Each "&" is dropped on its own. A doubled one, which Windows would show as a single "&",
  // leaves nothing behind.
  EXPECT_STREQ(m.items[3].text, "AB");
  EXPECT_EQ(m.items[3].flags, 0x80);
}

TEST_F(Resources, OfSeveralLanguagesTheNeutralOrEnglishOneIsRead) {
  // The languages in directory order; the Arabic ones come first, as real
  // files sort them.
  auto dialog = [](const std::string& caption, const std::string& text) {
    // The caption and the control text come from the same language version, so a mix of two
    // versions would show in the listing.
    DialogDef d;
    d.caption = caption;
    d.controls = {{0x50010001, 0, 1, 0x80, "", text}};
    return DialogTemplate(d);
  };
  // The primary language is the low 10 bits of the number: 0x409 gives 9 (English), 0x800 gives 0
  // (neutral), 0x401 and 0x407 give 1 and 7. Menu 1 has an English version and dialog 2 a neutral
  // one, both placed last, so taking the first version would fail. Menu 3 has Arabic alone, and
  // that is read rather than nothing.
  ASSERT_EQ(OpenWithResources({
                {4, 1, "", MenuTemplate({{0x90, 0, "\u0645\u0644\u0641"}}), 0x401},
                {4, 1, "", MenuTemplate({{0x90, 0, "&Datei"}}), 0x407},
                {4, 1, "", MenuTemplate({{0x90, 0, "&File"}}), 0x409},
                {5, 2, "", dialog("\u062e\u064a\u0627\u0631", "\u0646\u0639\u0645"), 0x401},
                {5, 2, "", dialog("Optionen", "Ja"), 0x407},
                {5, 2, "", dialog("Options", "Yes"), 0x800},  // neutral (system default)
                {4, 3, "", MenuTemplate({{0x80, 9, "Caf\u00e9 \u0645\u0644"}}), 0x401},  // one language
            }),
            1);
  // Seven templates, three resources: the versions of one id count once.
  ASSERT_EQ(app->menuCount, 2u);
  ASSERT_EQ(app->dialogCount, 1u);
  const std::string listing = Listing();
  EXPECT_NE(listing.find("MenuID_0001\n\n      File {Popup}\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Name: DialogID_0002, # of Controls=001, Caption:\"Options\"\n"
                         "     001 - ControlID:0001, Control Class:\"\" Control Text:\"Yes\" \n"),
            std::string::npos);
  // A character beyond one byte is shown as "?", one within it as itself.
  EXPECT_NE(listing.find("MenuID_0003\n\n      Caf\xE9 ??  [ID=0009h]\n"), std::string::npos);
}

TEST_F(Resources, MenusInAnotherFormatAreCountedButNotListed) {
  Bytes extended = MenuTemplate({{0x80, 1, "x"}});
  Put16(extended, 0, 1);  // version 1
  Put16(extended, 2, 4);
  ASSERT_EQ(OpenWithResources({{4, 1, "", extended}}), 1);
  EXPECT_EQ(app->menusUnrecognized, 1);
  EXPECT_EQ(app->menuCount, 0u);  // the report discards them
  std::string listing = Listing();
  EXPECT_NE(listing.find("        There Are 1 Menu Resources in This Application\n"
                         "        But it is in an unrecognized Format\n"
                         "+++++++++++++++++ DIALOG INFORMATION"),
            std::string::npos);
  // One extended menu beside a plain one changes the message for both: the count is 2 and the
  // wording turns plural.
  ASSERT_EQ(OpenWithResources({{4, 1, "", MenuTemplate({{0x80, 1, "x"}})}, {4, 2, "", extended}}), 1);
  EXPECT_NE(Listing().find("        There Are 2 Menu Resources in This Application\n"
                           "        But they are in an unrecognized Format\n"),
            std::string::npos);
}

// Overfills the tables for items, controls and menus. What goes past a limit is dropped, the
// entries before it stay, and the open still succeeds.
TEST_F(Resources, TableCapacities) {
  std::vector<MenuItemDef> items;
  // Ids start at 100, so the last item kept, index 199, must have id 299. Control ids start at 1
  // and end at 200 in the same way.
  for (int i = 0; i < 250; ++i) items.push_back({0, static_cast<uint16_t>(100 + i), "item"});
  DialogDef dialog;
  for (int i = 0; i < 250; ++i) dialog.controls.push_back({0x50010000, 0, static_cast<uint16_t>(i + 1), 0x80, "", "b"});
  std::vector<ResourceDef> resources = {{4, 1, "", MenuTemplate(items)}, {5, 1, "", DialogTemplate(dialog)}};
  // With menu 1 this makes 71 menus for 60 places. The dialog must still be read although the menu
  // table is full.
  for (int i = 0; i < 70; ++i) resources.push_back({4, static_cast<uint32_t>(1000 + i), "", MenuTemplate({{0, 1, "a"}})});
  ASSERT_EQ(OpenWithResources(resources), 1);
  EXPECT_EQ(app->menuCount, 60u);
  EXPECT_EQ(app->menus[0].itemCount, 200u);
  EXPECT_EQ(app->menus[0].items[199].id, 299);
  ASSERT_EQ(app->dialogCount, 1u);
  EXPECT_EQ(app->dialogs[0].controlCount, 200);
  EXPECT_EQ(app->dialogs[0].controls[199].controlId, 200u);
}

// Covers the variable parts of a plain template: menu by name or none, font or none, class by
// number or by name, text or none. Each of them shifts the fields behind it, so a wrong step shows
// up in the later controls.
TEST_F(Resources, DialogTemplates) {
  DialogDef plain;
  plain.caption = "Settings";
  plain.controls = {{0x50010001, 0, 1, 0x80, "", "OK"},
                    {0x50810080, 0, 0x3E8, 0, "EDIT", ""},
                    {0x50000003, 0, 0xFFFF, 0x82, "", ""}};
  DialogDef withMenu;
  withMenu.style = 0x80C80000;
  withMenu.menuName = "MAIN";
  withMenu.caption = "Has a menu";
  DialogDef noFont = plain;
  // Bit 0x40 (DS_SETFONT) is clear here, unlike in the style 0x80C800C0 checked below. Such a
  // template has no font fields between the caption and the controls, and the reader must not step
  // over any.
  noFont.style = 0x80C80080;
  ASSERT_EQ(OpenWithResources({{5, 0x65, "", DialogTemplate(plain)},
                               {5, 0, "WITHMENU", DialogTemplate(withMenu)},
                               {5, 0, "A_VERY_LONG_DIALOG_NAME", DialogTemplate(noFont)}}),
            1);
  ASSERT_EQ(app->dialogCount, 3u);
  // Named resources come first, in directory order. With a named menu no
  // caption is looked for.
  EXPECT_STREQ(app->dialogs[0].name, "WITHMENU");
  EXPECT_EQ(app->dialogs[0].captionOffset, 0u);
  const DialogRecord& named = app->dialogs[1];
  // Names are cut to 19 characters. A dialog with a name keeps 0 as its id.
  EXPECT_STREQ(named.name, "A_VERY_LONG_DIALOG_");
  EXPECT_EQ(named.dialogId, 0u);
  EXPECT_EQ(named.controlCount, 3);
  EXPECT_NE(named.captionOffset, 0u);
  const DialogRecord& d = app->dialogs[2];
  EXPECT_STREQ(d.name, "DialogID_0065");
  EXPECT_EQ(d.dialogId, 0x65u);
  EXPECT_EQ(d.style, 0x80C800C0u);
  EXPECT_EQ(d.cx, 200);
  ASSERT_EQ(d.controlCount, 3);
  EXPECT_EQ(d.controls[0].controlId, 1u);
  // An offset of 0 means there is nothing to read: here the class is the number 0x80 and not a
  // string. The second control is the reverse, with a class name but an empty text.
  EXPECT_EQ(d.controls[0].classOffset, 0u);
  EXPECT_NE(d.controls[0].textOffset, 0u);
  EXPECT_EQ(d.controls[1].controlId, 0x3E8u);
  EXPECT_NE(d.controls[1].classOffset, 0u);
  EXPECT_EQ(d.controls[1].textOffset, 0u);
  // 0xFFFF is an ordinary id for a static control and must come through unchanged, although the
  // same word marks a class number elsewhere in the template.
  EXPECT_EQ(d.controls[2].controlId, 0xFFFFu);
  char text[kResourceTextSize];
  ReadResourceText(*app, d.captionOffset, true, text);
  EXPECT_STREQ(text, "Settings");
  ReadResourceText(*app, d.controls[1].classOffset, true, text);
  EXPECT_STREQ(text, "EDIT");
}

TEST_F(Resources, ExtendedDialogTemplates) {
  DialogDef d;
  d.caption = "Extended";
  d.menuName = "MAIN";  // read past: the caption is recorded all the same
  d.controls = {{0x50010001, 0x200, 1, 0x80, "", "OK"},
                {0x50810080, 0, 0x3E8, 0, "EDIT", "Name"},
                {0x50000000, 0, 0xFFFF, 0x82, "", "Label"}};
  DialogDef noFont = d;
  noFont.style = 0x80C80080;
  noFont.menuName.clear();
  noFont.menuOrdinal = 7;
  // The same dialog in the plain format, to show that both readers lead to the same listing. The
  // menu name has to go, because the plain reader looks for no caption behind one.
  DialogDef plain = d;
  plain.menuName.clear();
  plain.controls[0].exStyle = 0;  // the plain reader finds controls by their zero words
  ASSERT_EQ(OpenWithResources({{5, 0x6B, "", DialogExTemplate(d)},
                               {5, 0x6C, "", DialogExTemplate(noFont)},
                               {5, 0x6D, "", DialogTemplate(plain)}}),
            1);
  ASSERT_EQ(app->dialogCount, 3u);
  const DialogRecord& ex = app->dialogs[0];
  // The extended header keeps its style at another position than the plain one. Reading it with
  // the plain layout would give a different value here.
  EXPECT_EQ(ex.style, 0x80C800C0u);
  EXPECT_EQ(ex.cx, 200);
  ASSERT_EQ(ex.controlCount, 3);
  EXPECT_EQ(ex.controls[2].controlId, 0xFFFFu);
  // Expected for all three dialogs. Classes given by number (0x80 and 0x82) print as an empty
  // string, and ids print as four hex digits.
  const std::string controls =
      "     001 - ControlID:0001, Control Class:\"\" Control Text:\"OK\" \n"
      "     002 - ControlID:03E8, Control Class:\"EDIT\" Control Text:\"Name\" \n"
      "     003 - ControlID:FFFF, Control Class:\"\" Control Text:\"Label\" \n";
  const std::string listing = Listing();
  EXPECT_NE(listing.find("Name: DialogID_006B, # of Controls=003, Caption:\"Extended\"\n" + controls), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("Name: DialogID_006C, # of Controls=003, Caption:\"Extended\"\n" + controls), std::string::npos);
  EXPECT_NE(listing.find("Name: DialogID_006D, # of Controls=003, Caption:\"Extended\"\n" + controls), std::string::npos);
}

TEST_F(Resources, ADialogThatDoesNotScanEndsTheReader) {
  DialogDef good;
  good.controls = {{0x50010000, 0, 1, 0x80, "", "OK"}};
  DialogDef extended = good;
  extended.controls[0].exStyle = 0x200;  // the scan needs two 0 words there
  ASSERT_EQ(OpenWithResources({{5, 1, "", DialogTemplate(good)}, {5, 2, "", DialogTemplate(extended)}}), 1);
  // The first dialog is sound and is still not kept: one failed scan empties the whole dialog
  // table, while the open itself succeeds.
  EXPECT_EQ(app->dialogCount, 0u);
}

TEST_F(Resources, TemplatesCutShortKeepWhatTheyHold) {
  DialogDef d;
  d.controls = {{0x50010000, 0, 1, 0x80, "", "One"}, {0x50010000, 0, 2, 0x80, "", "Two"}};
  Bytes cut = DialogTemplate(d);
  // The control count follows the two 4-byte style fields, hence offset 8.
  Put16(cut, 8, 5);  // claims five controls
  Bytes menu = MenuTemplate({{0x10, 0, "&File"}, {0, 100, "&Open"}});
  // The final "n" and the terminator take four bytes. Cutting three leaves half of the "n", which
  // is not a whole character, so the text ends as "Ope".
  menu.resize(menu.size() - 3);  // the last text has no end
  ASSERT_EQ(OpenWithResources({{4, 1, "", menu}, {5, 1, "", cut}}), 1);
  // The number of controls actually found is recorded, not the five claimed.
  EXPECT_EQ(app->dialogs[0].controlCount, 2);
  ASSERT_EQ(app->menus[0].itemCount, 2u);
  EXPECT_STREQ(app->menus[0].items[1].text, "Ope");
}

TEST_F(Resources, DirectoryEntriesPointingAnywhere) {
  // Every directory offset, name offset and data RVA in a real tree is set
  // to a far value in turn; each open ends normally.
  PeBuilder pe;
  pe.AddCode(".text", Bytes(0x10, 0x90));
  DialogDef d;
  d.controls = {{0x50010000, 0, 1, 0x80, "", "OK"}};
  int rsrc = pe.AddResources({{4, 0, "MENU", MenuTemplate({{0x80, 1, "a"}})}, {5, 1, "", DialogTemplate(d)}});
  Bytes file = pe.Build();
  const uint32_t base = pe.sections[rsrc].rawOffset;
  for (uint32_t at = 0; at < 0xC0; at += 4) {
    // In a directory entry the top bit marks a subdirectory or a name string, and the rest is an
    // offset from the start of the resources. 0xFFFFFFF0 is thus a far subdirectory and 0x7FFFFFF0
    // a far data entry, while 0x80000000 leads back to the root, a loop that the walk has to end
    // by itself.
    for (uint32_t value : {0x7FFFFFF0u, 0xFFFFFFF0u, 0x80000000u, 0u}) {
      Bytes bad = file;
      Put32(bad, base + at, value);
      // The result is not checked, since some of these changes leave a file that opens and others
      // may not. What must hold in both cases is that the tables stay within their 60 entries.
      Open("bad.exe", bad);
      ASSERT_LE(app->menuCount, 60u);
      ASSERT_LE(app->dialogCount, 60u);
    }
  }
}

TEST_F(Resources, TextsAtRecordedOffsets) {
  Bytes file(0x400, 0);
  // Writes the characters alone. The zero-filled buffer supplies the high bytes of wide text and
  // the terminators.
  auto place = [&](size_t at, const std::string& s, bool wide) {
    for (size_t i = 0; i < s.size(); ++i) {
      if (wide) {
        file[at + 2 * i] = static_cast<uint8_t>(s[i]);
      } else {
        file[at + i] = static_cast<uint8_t>(s[i]);
      }
    }
  };
  place(0x10, "Hello\nWorld", true);
  place(0x100, std::string(100, 'a'), false);
  place(0x200, "Short", false);
  place(0x3FC, "End", false);  // runs into the end of the file
  host.AddFile("C:\\t.bin", file);
  // The state is set up by hand instead of through Open: the file is no program, and reading a
  // text takes just an open input file and an offset.
  app = std::make_unique<kesdrunState>(host);
  app->inputFile = OpenInputFile(*app, "C:\\t.bin");
  struct Case {
    uint32_t offset;
    bool wide;
    const char* text;
  } const cases[] = {
      {0x10, true, "Hello"}, {0x200, false, "Short"}, {0, false, ""}, {0x3FC, false, "End"},
      {0x5000, false, ""},
  };
  char text[kResourceTextSize];
  for (const Case& c : cases) {
    ReadResourceText(*app, c.offset, c.wide, text);
    EXPECT_STREQ(text, c.text) << c.offset;
  }
  // 79 characters are read and the last one is dropped.
  ReadResourceText(*app, 0x100, false, text);
  EXPECT_EQ(std::string(text), std::string(78, 'a'));
}

// --- NE resource tables

class NeResources : public LoaderTest {
 protected:
  // Sets the fields the NE readers are tested with and skips the open, so a resource table can be
  // tried without a complete program. Each call makes a new state, so no menus or dialogs remain
  // from the file before.
  void Load(const Bytes& file, uint32_t table) {
    host.AddFile("C:\\ne.exe", file);
    app = std::make_unique<kesdrunState>(host);
    app->inputFile = OpenInputFile(*app, "C:\\ne.exe");
    app->inputFileSize = file.size();
    app->isNeFile = 1;
    app->resourceDelta = table;
  }
};

TEST_F(NeResources, MenusAndDialogs) {
  uint32_t table;
  // The first argument is the alignment shift: with 4, places in the table count in units of 16
  // bytes. Type and id numbers carry the bit 0x8000, so 0x8004 is type 4, a menu, and 0x8002 is id
  // 2. An entry without that bit has a name.
  Bytes file = NeResourceFile(
      4,
      {{0x800E, {{0x8001, "", Bytes(8, 0)}}},  // an icon group, skipped
       {0x8004, {{0x8002, "", NeMenuTemplate({{0x10, 0, "&File"}, {0x80, 100, "E&xit\tAlt+F4"}})},
                 {0, "MAINMENU", NeMenuTemplate({{0x80, 5, "Go"}})}}},
       {0x8005, {{0x8010, "", NeDialog(true)}, {0, "PLAIN", NeDialog(false)}}}},
      &table);
  Load(file, table);
  ASSERT_EQ(ReadNeMenus(*app), 2u);
  EXPECT_STREQ(app->menus[0].name, "MenuID_0002");
  EXPECT_EQ(app->menus[0].menuId, 2u);
  ASSERT_EQ(app->menus[0].itemCount, 2u);
  EXPECT_STREQ(app->menus[0].items[0].text, "File");
  EXPECT_STREQ(app->menus[0].items[1].text, "Exit   Alt+F4");
  EXPECT_EQ(app->menus[0].items[1].id, 100);
  EXPECT_STREQ(app->menus[1].name, "MAINMENU");
  EXPECT_EQ(app->menus[1].menuId, 0u);

  ASSERT_EQ(ReadNeDialogs(*app), 2u);
  // The two dialogs are built with different arguments to NeDialog but must give the same records.
  for (int i = 0; i < 2; ++i) {
    const DialogRecord& d = app->dialogs[i];
    SCOPED_TRACE(d.name);
    EXPECT_EQ(d.menuRef, 0x80000021u);
    EXPECT_EQ(d.classRef, 0u);
    EXPECT_EQ(d.extendedStyle, 0u);
    ASSERT_EQ(d.controlCount, 2);
    EXPECT_EQ(d.controls[0].controlId, 1u);
    EXPECT_EQ(d.controls[0].classOffset, 0u);  // class byte 0x80: a button
    EXPECT_EQ(d.controls[1].controlId, 0x65u);
    ASSERT_NE(d.controls[1].classOffset, 0u);
    // Recorded offsets count from the start of the file, so they can index the bytes directly.
    EXPECT_EQ(file[d.controls[1].classOffset], 'E');
    EXPECT_EQ(d.controls[1].textOffset, 0u);
    char text[kResourceTextSize];
    // NE texts have one byte per character, hence false where the PE tests pass true.
    ReadResourceText(*app, d.captionOffset, false, text);
    EXPECT_STREQ(text, "Caption");
    ReadResourceText(*app, d.controls[0].textOffset, false, text);
    EXPECT_STREQ(text, "OK");
  }
  EXPECT_STREQ(app->dialogs[0].name, "DialogID_0010");
}

TEST_F(NeResources, TablesThatDoNotAddUp) {
  uint32_t table;
  // A type with a count of 0 before the menus: nothing underflows, the
  // walk goes on to the next type.
  Bytes file = NeResourceFile(4, {{0x8003, {}}, {0x8004, {{0x8001, "", NeMenuTemplate({{0x80, 1, "a"}})}}}}, &table);
  Load(file, table);
  EXPECT_EQ(ReadNeMenus(*app), 1u);
  // A menu type that claims no resources lists none.
  file = NeResourceFile(4, {{0x8004, {}}}, &table);
  Load(file, table);
  EXPECT_EQ(ReadNeMenus(*app), 0u);
  // Alignment shifts of 32 or more cannot place anything.
  for (uint16_t shift : {16, 31, 32, 40, 0xFFFF}) {
    file = NeResourceFile(4, {{0x8004, {{0x8001, "", NeMenuTemplate({{0x80, 1, "a"}})}}}}, &table);
    // The shift is the first word of the table. The data stays where a shift of 4 put it, so 16
    // and 31 may point past it; then one menu at most may be listed.
    Put16(file, table, shift);
    Load(file, table);
    SCOPED_TRACE(shift);
    EXPECT_LE(ReadNeMenus(*app), 1u);
    EXPECT_LE(ReadNeDialogs(*app), 1u);
    if (shift >= 32) {
      // A second call on the same state: the count must not depend on an earlier read.
      EXPECT_EQ(ReadNeMenus(*app), 0u);
    }
  }
  // A table without its end: the walk stops at the data read.
  Bytes endless(0x40, 0);
  for (int i = 0; i < 20000; ++i) {
    Add16(endless, 0x8003);
    Add16(endless, 0);
    Add32(endless, 0);
  }
  Load(endless, 0x40);
  EXPECT_EQ(ReadNeMenus(*app), 0u);
  // Counts far beyond the table.
  file = NeResourceFile(4, {{0x8004, {{0x8001, "", NeMenuTemplate({{0x80, 1, "a"}})}}, 0xFFFF - 1}}, &table);
  Load(file, table);
  EXPECT_LE(ReadNeMenus(*app), 60u);
  // At 12 bytes for each resource entry, stepping over 0xFFF0 of them means about 786,000 bytes,
  // far past the end of the file. The walk has to stop there and report no menus.
  file = NeResourceFile(4, {{0x8002, {{0x8001, "", Bytes(4, 0)}}, 0xFFF0}, {0x8004, {}}}, &table);
  Load(file, table);
  EXPECT_EQ(ReadNeMenus(*app), 0u);
}

}  // namespace
