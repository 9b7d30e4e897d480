// The suite's about box: caption, version line and the program's icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <mutex>
#include <string>

#include "velcore.h"
#include "win_dialog_watcher.h"

namespace {

TEST(AboutBox, ShowsTheProgramsIconOnly) {
  // Each round shows the box with another icon and checks all four icon controls, so a control
  // that stays visible from the wrong id is caught.
  for (int icon : {100, 101, 102}) {
    AboutInfo info = {};
    info.iconControlId = icon;
    std::strcpy(info.caption, "About Ramsolt");
    std::strcpy(info.versionLine, "Ramsolt - Version 5.1 - August 1996");
    std::mutex mutex;
    std::string caption, version;
    bool visible[4] = {};
    bool hasIcon = false, makerIcon = false;
    int result;
    {
      // VrmAboutBox does not return while the box is open, so the watcher's callback has to read
      // the controls and then close the box.
      DialogWatcher watcher([&](HWND dialog) {
        std::lock_guard<std::mutex> lock(mutex);
        caption = WindowText(dialog);
        version = WindowText(GetDlgItem(dialog, 1000));
        for (int id = 100; id <= 103; ++id) visible[id - 100] = IsWindowVisible(GetDlgItem(dialog, id));
        hasIcon = SendMessageA(GetDlgItem(dialog, icon), STM_GETICON, 0, 0) != 0;
        makerIcon = SendMessageA(GetDlgItem(dialog, 2028), STM_GETICON, 0, 0) != 0;
        // Pressed last: closing the box destroys the controls that the lines above read.
        PressButton(dialog, IDOK);
      });
      result = VrmAboutBox(&info);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(caption, "About Ramsolt");
    EXPECT_EQ(version, "Ramsolt - Version 5.1 - August 1996");
    // For icon 101 only visible[1] may be true; 100, 102 and 103 must be hidden.
    for (int id = 100; id <= 103; ++id) EXPECT_EQ(visible[id - 100], id == icon) << icon << " " << id;
    EXPECT_TRUE(hasIcon);
    EXPECT_TRUE(makerIcon);
  }
}

}  // namespace
