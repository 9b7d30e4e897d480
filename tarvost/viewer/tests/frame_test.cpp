// The main frame: place, caption, menu, accelerators, tool bar, status bar
// and hints.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <vector>

#include "gadgetwi.h"
#include "kesdrun_window.h"
#include "printer.h"
#include "sdi_dec_frame.h"
#include "tarvost_res.h"
#include "viewer_fixture.h"

namespace {

using FrameTest = ViewerTest;

// The window is started with SW_SHOWMAXIMIZED on purpose: the frame has to come up at its fixed
// place and in its normal state whatever show command the program is given.
TEST_F(FrameTest, StandsAt100By100SizedSixHundredByFourHundredEvenWhenStartedMaximised) {
  Start(SW_SHOWMAXIMIZED);
  RECT r;
  ::GetWindowRect(Frame(), &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  // GetWindowRect gives edges, not sizes, so the right edge is 100 + 600 = 700 and the bottom edge
  // 100 + 400 = 500.
  EXPECT_EQ(r.right, 700);
  EXPECT_EQ(r.bottom, 500);
  EXPECT_FALSE(::IsZoomed(Frame()));
  char caption[128];
  ::GetWindowTextA(Frame(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Ondavi Tarvost Windows Program Disassembler (6.4)");
  // Windows adds WS_CLIPSIBLINGS to top-level windows by itself, so it is masked out. The rest
  // must match exactly: 0x10000000 is WS_VISIBLE, 0x02000000 WS_CLIPCHILDREN and 0x00CF0000
  // WS_OVERLAPPEDWINDOW. WS_MAXIMIZE (0x01000000) would change the value, so this also backs the
  // IsZoomed check.
  EXPECT_EQ(::GetWindowLongA(Frame(), GWL_STYLE) & ~WS_CLIPSIBLINGS, 0x12CF0003);
  EXPECT_EQ(StatusText(), "Select a File for Disassembly");
  EXPECT_EQ(app->frameWindowHandle, Frame());
  EXPECT_EQ(app->frameReady, 1);
  EXPECT_TRUE(::SendMessageA(Frame(), WM_GETICON, ICON_BIG, 0));
  // Light grey behind the decorations.
  EXPECT_EQ(::GetClassLongPtrA(Frame(), GCLP_HBRBACKGROUND),
            reinterpret_cast<LONG_PTR>(::GetStockObject(LTGRAY_BRUSH)));
}

TEST_F(FrameTest, ToolBarHoldsItsButtonsInOrderAndOnlyWhatCanRunIsAvailableBeforeAnOpen) {
  Start();
  // Open and Context Help, and Print and Preview when there is a printer
  // to use (the first idle moment made the printer object).
  ASSERT_TRUE(app->printer);
  // Whether a printer can be used depends on the machine running the test, so the expected state
  // of the two printing buttons is worked out here instead of being fixed.
  const bool printer = app->printer->GetSetup().Error == 0;
  // One entry per button, in tool bar order, with 0 for a separator. The position in the array is
  // also the button's index, so adding or moving a button means changing this list at the same
  // place.
  const int layout[] = {24332, 24333, 0,     24351, 120,   0,     24354, 24355, 24356,
                        24371, 0,     24360, 24370, 0,     24361, 24362, 0,     24357,
                        24358, 0,     24364, 24363, 0,     24390, 24391, 24359, 0,
                        24337, 24340, 0,     2010};
  const int count = static_cast<int>(sizeof layout / sizeof layout[0]);
  // Separators count as buttons here, which makes 31. The test stops on a mismatch because the
  // loop below pairs the array and the tool bar index by index.
  ASSERT_EQ(::SendMessageA(ToolBar(), TB_BUTTONCOUNT, 0, 0), count);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    TBBUTTON b{};
    ::SendMessageA(ToolBar(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
    if (layout[i] == 0) {
      EXPECT_TRUE(b.fsStyle & TBSTYLE_SEP);
      // For a separator, iBitmap holds its width in pixels and not an image index.
      EXPECT_EQ(b.iBitmap, 6);
    } else {
      EXPECT_EQ(b.idCommand, layout[i]);
      // TB_ISBUTTONENABLED takes the command id, whereas TB_GETBUTTON above takes the index.
      bool enabled = ::SendMessageA(ToolBar(), TB_ISBUTTONENABLED, layout[i], 0) != 0;
      // For example, 24333 (Save) must be disabled with or without a printer, while 24340 follows
      // the printer flag.
      const bool available = layout[i] == 24332 || layout[i] == 2010 ||
                             (printer && (layout[i] == 24337 || layout[i] == 24340));
      EXPECT_EQ(enabled, available);
    }
  }
}

TEST_F(FrameTest, MenuHasEveryPopUpAndItemAndGreysWhatCannotRun) {
  Start();
  HMENU bar = ::GetMenu(Frame());
  ASSERT_TRUE(bar);
  const char* popups[] = {"&File",       "&Text Search", "&Goto",  "&Execute", "&Functions",
                          "&HexData",    "&References",  "&Print", "&Font",    "&Help"};
  // Asserted because the loops below index popups and items with the same 0 to 9 position.
  ASSERT_EQ(::GetMenuItemCount(bar), 10);
  for (int i = 0; i < 10; ++i) {
    char text[64];
    ::GetMenuStringA(bar, i, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, popups[i]);
  }
  // Each pop-up's ids in order, 0 for a separator.
  const std::vector<std::vector<UINT>> items = {
      {24332, 25332, 0, 24333, 0, 24310, 0},
      {24351, 0, 24353, 0},
      {24354, 24355, 24356, 24371, 0},
      {24360, 24370, 0, 24361, 24362, 0},
      {24357, 24358, 0},
      {24364, 24363, 0},
      {24390, 24391, 24359, 0},
      {24340, 24337, 24338, 0},
      {24380, 0, 24381, 0},
      {24382, 2001, 2010, 0, 2009},
  };
  for (int p = 0; p < 10; ++p) {
    HMENU popup = ::GetSubMenu(bar, p);
    // The count includes separators, also the one that ends every pop-up but Help: File has 4
    // commands and 3 separators, so 7.
    ASSERT_EQ(::GetMenuItemCount(popup), static_cast<int>(items[p].size())) << popups[p];
    for (size_t i = 0; i < items[p].size(); ++i) {
      // GetMenuItemID returns 0 for a separator, so the zeros in the table match without a special
      // case.
      UINT id = ::GetMenuItemID(popup, static_cast<int>(i));
      EXPECT_EQ(id, items[p][i]) << popups[p] << " item " << i;
    }
  }
  char text[128];
  ::GetMenuStringA(bar, 24353, text, sizeof text, MF_BYCOMMAND);
  // The character between the name and the key is a backspace (byte 8), not a tab, and the
  // comparison needs it exactly so.
  EXPECT_STREQ(text, "Find &Next\bF3");
  ::GetMenuStringA(bar, 24371, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Goto Code &Location\bF10");
  ::GetMenuStringA(bar, 24332, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Open File to Disassemble..");

  ::GetMenuStringA(bar, 25332, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Open &Project File...");

  // Opening the File pop-up asks the enablers: Open, Open Project and Exit
  // run, Save waits for a listing.
  HMENU file = ::GetSubMenu(bar, 0);
  ::SendMessageA(Frame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  // The message was sent, not posted, so the items are already updated here. GetMenuState returns
  // all bits set for an id it can't find, so this check and the next two also fail if the item is
  // gone.
  EXPECT_FALSE(::GetMenuState(file, 24332, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(::GetMenuState(file, 25332, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(::GetMenuState(file, 24310, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(::GetMenuState(file, 24333, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(FrameTest, AcceleratorsMapTheFunctionKeys) {
  Start();
  HACCEL table = ::LoadAcceleratorsA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(200));
  ASSERT_TRUE(table);
  ACCEL keys[16];
  // The buffer has room for more than the five expected entries, so an extra accelerator shows up
  // in the count instead of being cut off.
  int n = ::CopyAcceleratorTableA(table, keys, 16);
  ASSERT_EQ(n, 5);
  // Entries are compared by position, so the order in the resource matters as well as the pairs.
  const WORD want[][2] = {{VK_F3, 24353}, {VK_F7, 24354}, {VK_F8, 24355},
                          {VK_F9, 24356}, {VK_F10, 24371}};
  for (int i = 0; i < n; ++i) {
    // Without FVIRTKEY the key would be read as a character code: VK_F3 is 0x72, which is also the
    // letter r.
    EXPECT_TRUE(keys[i].fVirt & FVIRTKEY);
    EXPECT_EQ(keys[i].key, want[i][0]);
    EXPECT_EQ(keys[i].cmd, want[i][1]);
  }
}

TEST_F(FrameTest, MenuItemsAndToolBarButtonsShowTheirHintsInTheStatusBar) {
  Start();
  HMENU bar = ::GetMenu(Frame());
  ::SendMessageA(Frame(), WM_MENUSELECT, MAKEWPARAM(24355, MF_HILITE),
                 reinterpret_cast<LPARAM>(::GetSubMenu(bar, 2)));
  // The two spaces after "Bar" belong to the string.
  EXPECT_EQ(StatusText(), "Sets the Highlighted Text Bar  to the Program Entry Point Code");
  ::SendMessageA(Frame(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  // Flags of 0xFFFF with a null menu handle are how Windows reports that the menu has closed, and
  // the idle text must come back.
  EXPECT_EQ(StatusText(), "Select a File for Disassembly");

  // The mouse over the second button (Save).
  RECT button;
  ::SendMessageA(ToolBar(), TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&button));
  ::SendMessageA(ToolBar(), WM_MOUSEMOVE, 0,
                 MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2));
  EXPECT_EQ(StatusText(), "Saves Disassembler Text Listing to an ASCII File");
  ::SendMessageA(ToolBar(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(StatusText(), "Select a File for Disassembly");
}

// The table also covers ids that neither the menu nor the tool bar holds, such as 2000 and 2002. A
// changed hint has to be changed here too, character for character.
TEST_F(FrameTest, EveryCommandHasItsHintString) {
  const struct {
    UINT id;
    const char* text;
  } hints[] = {
      {120, "Finds the Next Match"},
      {2000, "Access Online Help"},
      {2001, "Help Table of Contents"},
      {2002, "Help on Using Online Help"},
      {2009, "About the Tarvost Application"},
      {2010, "Context Help for Toolbar/Menu: Cancel-> ESC or Right Click"},
      {24310, "Quits Program"},
      {24332, "Opens the File to Disassemble"},
      {24333, "Saves Disassembler Text Listing to an ASCII File"},
      {24337, "Prints All or Selected Pages of Disassembler Listing"},
      {24338, "Setups Printer Characteristics"},
      {24340, "Displays Preview of Printout"},
      {24351, "Finds and Marks the Specified Text"},
      {24353, "Repeat the Last Find Operation"},
      {24354, "Sets the Highlighted Text Bar to the Start of the Code Listing"},
      {24355, "Sets the Highlighted Text Bar  to the Program Entry Point Code"},
      {24356, "Sets Disassembler Screen Text to Top of Specified Page"},
      {24357, "List and Search for Imported Modules and Functions"},
      {24358, "Lists and Search for Exported Functions"},
      {24359, "List and Search for String Data References in Disassembly"},
      {24360, "Executes generic jump displayed in Highlighted Text Bar. ** HotKey = Right Arrow"},
      {24361, "Executes call instruction displayed n Highlighted Text Bar. ** HotKey = Right Arrow"},
      {24362, "Returns to most recently executed call. ** HotKey = Left Arrow"},
      {24363, "Hex Listing of Code if Code Location is on top line."},
      {24364, "Hex Display of Data Object/Segments."},
      {24370, "Returns from last executed jump. ** HotKey = Left Arrow"},
      {24371, "Sets the Highlighted Text Bar to Specified Code Offset"},
      {24380, "Changes Screen and Print Text Font."},
      {24381, "Saves Selected Font as Program Default"},
      {24382, "Displays Available and Used System Memory "},
      {24390, "Finds Menu Item References in Listing"},
      {24391, "Finds Dialog References in Listing"},
      {25332, "Opens a Saved Project: Its Listing Without a New Disassembly"},
  };
  for (const auto& h : hints) {
    // Cleared for each id, so a string that fails to load compares as empty instead of as the
    // previous hint.
    char text[256] = "";
    ::LoadStringA(::GetModuleHandleA(nullptr), h.id, text, sizeof text);
    EXPECT_STREQ(text, h.text) << h.id;
  }
}

TEST_F(FrameTest, AToolBarClickReachesTheApplicationThroughTheQueue) {
  Start();
  // In context-help mode a command shows its help instead of running; the
  // filter sees the command only because the button posts it.
  app->contextHelpMode = true;
  // Button 0 is Open (24332), which is enabled before any file is loaded; a disabled button would
  // send no command.
  RECT button;
  ::SendMessageA(ToolBar(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
  // Both mouse messages use the middle of the button, as the release must fall on the pressed
  // button for it to count as a click.
  LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  ::SendMessageA(ToolBar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageA(ToolBar(), WM_LBUTTONUP, 0, at);
  EXPECT_TRUE(helpCalls.empty());  // nothing ran inside the click
  // Dispatches the posted command, which is where the help call is made.
  Pump();
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(helpCalls[0].data, 24332u);
  // The mode lasts for one command, so the next click would run normally.
  EXPECT_FALSE(app->contextHelpMode);
}

}  // namespace
