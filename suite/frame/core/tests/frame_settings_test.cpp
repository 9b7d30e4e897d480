/*
 * Checks the settings helpers and the start command without touching a registry. MemorySection
 * takes the place of the stored section: what AddToRecentFiles writes lands in a map, which the
 * tests fill beforehand or compare byte for byte afterwards. The parsers, the folder split and the
 * command line are checked with plain strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "frame_settings.h"
#include "start_command.h"

namespace {

using namespace suiteframe;

// A settings section in memory; values keep the exact bytes written.
class MemorySection : public SettingsSection {
 public:
  bool Read(const char* name, char* buffer, size_t size) override {
    auto it = values.find(name);
    // A value larger than the buffer fails like a missing one and leaves the buffer untouched.
    if (it == values.end() || it->second.size() > size) return false;
    std::memcpy(buffer, it->second.data(), it->second.size());
    // The terminator is added only where there is room; a value that fills the buffer exactly
    // comes back without one.
    if (it->second.size() < size) buffer[it->second.size()] = 0;
    return true;
  }
  void Write(const char* name, const char* data, size_t size) override {
    values[name] = std::string(data, size);
  }
  // Cuts the value at its first zero byte, because a moved entry holds a whole buffer and not just
  // its text. Asking for a missing name adds an empty value to the map.
  std::string Text(const char* name) { return values[name].c_str(); }
  std::map<std::string, std::string> values;
};

TEST(StoredPlacement, ShowCommandsAndNumbers) {
  EXPECT_FALSE(IsStoredShowCommand(0));  // would start the program hidden
  EXPECT_TRUE(IsStoredShowCommand(1));
  EXPECT_TRUE(IsStoredShowCommand(2));
  EXPECT_TRUE(IsStoredShowCommand(3));
  EXPECT_FALSE(IsStoredShowCommand(4));
  EXPECT_FALSE(IsStoredShowCommand(255));

  int a = 7, b = 7;
  EXPECT_TRUE(ParseIntPair("204 96", &a, &b));
  EXPECT_EQ(a, 204);
  EXPECT_EQ(b, 96);
  EXPECT_TRUE(ParseIntPair("-4 -8", &a, &b));
  EXPECT_EQ(a, -4);
  EXPECT_EQ(b, -8);
  // Both start from 7 again, so that a failed parse which had already stored one number, as "1 y"
  // might, would show.
  a = b = 7;
  for (const char* bad : {"", "12", "x 1", "1 y", "99999999999 1"}) {
    EXPECT_FALSE(ParseIntPair(bad, &a, &b)) << bad;
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
  }
  EXPECT_TRUE(ParseInt("175", &a));
  EXPECT_EQ(a, 175);
  EXPECT_FALSE(ParseInt("", &a));
  EXPECT_FALSE(ParseInt("abc", &a));
  EXPECT_EQ(a, 175);
}

TEST(RecentFiles, NewestFirstAndTheFifthDropsOut) {
  MemorySection mru;
  AddToRecentFiles(mru, "C:\\A\\ONE.EXE");
  EXPECT_EQ(mru.values["File1"], "C:\\A\\ONE.EXE");  // stored without its terminator
  EXPECT_EQ(mru.values.size(), 1u);
  for (const char* path : {"C:\\A\\TWO.EXE", "C:\\A\\THREE.EXE", "C:\\A\\FOUR.EXE", "C:\\A\\FIVE.EXE"})
    AddToRecentFiles(mru, path);
  EXPECT_EQ(RecentFiles(mru), (std::vector<std::string>{"C:\\A\\FIVE.EXE", "C:\\A\\FOUR.EXE",
                                                         "C:\\A\\THREE.EXE", "C:\\A\\TWO.EXE"}));
  EXPECT_EQ(mru.values["File2"].size(), kPathBuffer);  // moved entries keep the whole buffer
}

TEST(RecentFiles, ListedFileInAnyCaseChangesNothing) {
  MemorySection mru;
  for (const char* path : {"C:\\A\\ONE.EXE", "C:\\A\\TWO.EXE", "C:\\A\\THREE.EXE"})
    AddToRecentFiles(mru, path);
  // The whole map is compared, so even a rewrite of an entry with other trailing bytes would fail
  // the test.
  auto before = mru.values;
  AddToRecentFiles(mru, "c:\\a\\one.exe");  // "File3"
  EXPECT_EQ(mru.values, before);
}

TEST(RecentFiles, GapsAndMenuTexts) {
  MemorySection mru;
  // The 10 is the length of the path without its terminator. File1 is missing, which makes the
  // gap.
  mru.Write("File2", "C:\\B\\X.EXE", 10);
  mru.Write("File4", "", 0);  // an empty value is not an entry
  EXPECT_EQ(RecentFiles(mru), std::vector<std::string>{"C:\\B\\X.EXE"});
  AddToRecentFiles(mru, "C:\\B\\Y.EXE");
  EXPECT_EQ(mru.Text("File1"), "C:\\B\\Y.EXE");
  // The new path took File1 and the old one moved from File2 to File3, so the move goes by value
  // number and does not close the gap first.
  EXPECT_EQ(mru.Text("File3"), "C:\\B\\X.EXE");
  EXPECT_EQ(RecentFileMenuText(2, "C:\\B\\X.EXE"), "&2. C:\\B\\X.EXE");
  // An over-long path is cut to the path buffer.
  AddToRecentFiles(mru, std::string(400, 'p').c_str());
  // One byte of the buffer stays for the terminator.
  EXPECT_EQ(mru.values["File1"].size(), kPathBuffer - 1);
}

TEST(RecentFiles, FolderToEnter) {
  FolderToEnter f = RecentFileFolder("D:\\Tools\\Bin\\APP.EXE");
  EXPECT_EQ(f.drive, "D:");
  EXPECT_EQ(f.folder, "\\Tools\\Bin");
  f = RecentFileFolder("C:\\APP.EXE");
  EXPECT_EQ(f.drive, "C:");
  // In a root folder the backslash is kept; elsewhere the folder ends without one.
  EXPECT_EQ(f.folder, "\\");
  f = RecentFileFolder("APP.EXE");
  EXPECT_EQ(f.drive, "");
  EXPECT_EQ(f.folder, "");
}

TEST(StartCommand, ProgramPathQuotedOnlyWhenItHasBlanks) {
  EXPECT_EQ(StartCommandLine("QUENBAR.EXE", "C:\\APP\\MOD.DLL"), "QUENBAR.EXE C:\\APP\\MOD.DLL");
  EXPECT_EQ(StartCommandLine("C:\\Program Files\\Suite\\QUENBAR.EXE", "C:\\My Files\\MOD.DLL"),
            "\"C:\\Program Files\\Suite\\QUENBAR.EXE\" C:\\My Files\\MOD.DLL");
  // A path that comes in quotes gets no second pair.
  EXPECT_EQ(StartCommandLine("\"C:\\Program Files\\RAMSBAR.EXE\"", nullptr),
            "\"C:\\Program Files\\RAMSBAR.EXE\"");
  EXPECT_EQ(StartCommandLine("C:\\Program Files\\RAMSBAR.EXE", nullptr),
            "\"C:\\Program Files\\RAMSBAR.EXE\"");
  // Two full paths fit.
  std::string program(259, 'p'), module(259, 'm');
  // 259 + 1 + 259; without a blank in the program path no quotes are added.
  EXPECT_EQ(StartCommandLine(program, module.c_str()).size(), 519u);
  EXPECT_STREQ(DefaultProgramName(7), "QUENBAR.EXE");
  EXPECT_STREQ(LocateProgramName(6), "ramsbar.exe");
  EXPECT_EQ(CannotFindMessage(8), 3003);
  EXPECT_EQ(CannotFindMessage(6), 3000);
  EXPECT_EQ(CannotFindMessage(7), 3001);
}

}  // namespace
