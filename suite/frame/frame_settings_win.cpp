// The skeleton's settings in the registry: preferences, window placement,
// the split height and the recent-file list; and printing a report through
// the temporary print file.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "frame_settings.h"
#include "names.h"
#include "suite_frame.h"
#include "velcore.h"

const char kPrintFile[] = "C:\\VZPRTFIL.TMP";

namespace {

const char kPreferences[] = "Preferences";
const char kRecentSection[] = "MRU_List";

int Product() { return frame.params->productId; }

// Lets the recent-file code work on the registry through the same interface that the tests
// implement in memory. Only the section name's pointer is kept, so the name must outlive the
// object.
class RegistrySection : public suiteframe::SettingsSection {
 public:
  explicit RegistrySection(const char* section) : section_(section) {}
  bool Read(const char* name, char* buffer, size_t size) override {
    return VrmReadRegEntry(section_, name, buffer, static_cast<DWORD>(size), Product()) == 1;
  }
  void Write(const char* name, const char* data, size_t size) override {
    VrmSaveRegEntry(section_, name, data, static_cast<DWORD>(size), Product());
  }

 private:
  const char* section_;
};

// The length leaves out the terminator, so readers clear their buffers first.
void SaveText(const char* name, const char* text) {
  VrmSaveRegEntry(kPreferences, name, text, static_cast<DWORD>(std::strlen(text)), Product());
}

// Single-byte values go with a size of 0, in the reads below as well as here.
void SaveByte(const char* name, BYTE value) { VrmSaveRegEntry(kPreferences, name, &value, 0, Product()); }

}  // namespace

void ReadPreferences() {
  // The program's key under HKEY_LOCAL_MACHINE too; it stays empty.
  HKEY key;
  DWORD disposition;
  std::string path = velcore::ProductKeyPath(Product());
  char className[] = "";
  // Opens the key if it is already there. A failure, as for a user without rights to write there,
  // is passed over, since the preferences below do not depend on it.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, className, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, &disposition) == ERROR_SUCCESS)
    RegCloseKey(key);

  const SuiteFrameParams& p = *frame.params;
  // 16 is the limit FramePreference uses too; entries past it are neither read nor found by name.
  for (int i = 0; i < p.preferenceCount && i < 16; ++i) {
    // The default goes in before the read, whose result is not checked.
    frame.preferences[i] = p.preferences[i].defaultValue;
    VrmReadRegEntry(kPreferences, p.preferences[i].name, &frame.preferences[i], 0, Product());
  }
  if (p.readExtraPreferences) p.readExtraPreferences();
}

// Writes the preferences in the program's own save order, then the split and the placement. It has
// to run while the window still exists, because its state and rectangle are read here.
void SavePreferences(HWND window) {
  const SuiteFrameParams& p = *frame.params;
  for (int i = 0; i < p.saveCount; ++i) {
    BYTE* value = FramePreference(p.saveOrder[i]);
    // A name in the save order that is not a listed preference is skipped.
    if (value) SaveByte(p.saveOrder[i], *value);
  }
  char text[40];
  std::snprintf(text, sizeof text, "%d", frame.split.splitHeight);
  SaveText("Split", text);
  // A minimised or maximised window stores only its state, so the position and size from the last
  // save in the normal state stay in place.
  if (IsIconic(window)) {
    SaveByte("MaxMin", suiteframe::kShowMinimized);
  } else if (IsZoomed(window)) {
    SaveByte("MaxMin", suiteframe::kShowMaximized);
  } else {
    RECT r;
    GetWindowRect(window, &r);
    std::snprintf(text, sizeof text, "%d %d", static_cast<int>(r.left), static_cast<int>(r.top));
    SaveText("xy", text);
    // Stored as width and height, not as the right and bottom edges: a window from -4 to 796 gives
    // 800.
    std::snprintf(text, sizeof text, "%d %d", static_cast<int>(r.right - r.left),
                  static_cast<int>(r.bottom - r.top));
    SaveText("cxy", text);
    SaveByte("MaxMin", suiteframe::kShowNormal);
  }
  if (p.saveExtraPreferences) p.saveExtraPreferences();
}

// Returns the show command for the first ShowWindow. A stored minimised or maximised state wins
// over the caller's command, and no position is set then. Otherwise the stored rectangle is
// applied and the caller's command is returned.
int RestorePlacement(HWND window, int showCommand) {
  BYTE maxMin = suiteframe::kShowNormal;
  VrmReadRegEntry(kPreferences, "MaxMin", &maxMin, 0, Product());
  // Only the three stored show commands count: 0 would start hidden.
  if (!suiteframe::IsStoredShowCommand(maxMin)) maxMin = suiteframe::kShowNormal;
  if (maxMin != suiteframe::kShowNormal) return maxMin;
  // One byte more than the reads are allowed to fill, so the text stays terminated.
  char xy[41] = {}, cxy[41] = {};
  VrmReadRegEntry(kPreferences, "xy", xy, 40, Product());
  if (xy[0]) VrmReadRegEntry(kPreferences, "cxy", cxy, 40, Product());
  int x, y, cx, cy;
  // Position and size are taken together or not at all. The position may be negative, as on a
  // screen to the left, but the size must be positive.
  if (xy[0] && cxy[0] && suiteframe::ParseIntPair(xy, &x, &y) && suiteframe::ParseIntPair(cxy, &cx, &cy) &&
      cx > 0 && cy > 0)
    SetWindowPos(window, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_FRAMECHANGED);
  return showCommand;
}

// A missing or unreadable value leaves the split as it was, at 0 on a first run, and the first
// panel then gets its default height.
void ReadSplitHeight() {
  char text[21] = {};
  VrmReadRegEntry(kPreferences, "Split", text, 20, Product());
  int value;
  if (text[0] && suiteframe::ParseInt(text, &value)) frame.split.splitHeight = value;
}

void AddToRecentFiles(const char* path) {
  RegistrySection mru(kRecentSection);
  suiteframe::AddToRecentFiles(mru, path);
}

// k counts from 1 to kRecentFiles; path must have room for kPathBuffer bytes.
bool ReadRecentFileEntry(int k, char* path) {
  RegistrySection mru(kRecentSection);
  return suiteframe::ReadRecentFile(mru, k, path);
}

// Takes the old entries out and puts the current ones in from position 2 of the first popup. With
// three files they stand at 2, 3 and 4 and the separator at 5.
void RebuildRecentFilesMenu(HWND window) {
  int first = frame.params->firstRecentId;
  HMENU file = GetSubMenu(GetMenu(window), 0);
  if (!file) return;
  // An entry's id follows its value's number, so with a value missing the
  // ids in the menu are not first id to first id + recentCount - 1: every
  // one of the four goes.
  for (int k = 0; k < suiteframe::kRecentFiles; ++k) DeleteMenu(file, static_cast<UINT>(first + k), MF_BYCOMMAND);
  // With the entries gone, their separator has moved up to position 2. It may be deleted only if
  // the last rebuild put one in; otherwise one of the menu's own items would go.
  if (frame.recentCount) DeleteMenu(file, 2, MF_BYPOSITION);
  int count = 0;
  char path[suiteframe::kPathBuffer];
  for (int k = 1; k <= suiteframe::kRecentFiles; ++k) {
    if (!ReadRecentFileEntry(k, path)) continue;
    ++count;
    // The number shown is the running count, while the id follows the value. With File1 missing,
    // File2 is shown as 1 but keeps the id first + 1, so the command still leads to File2.
    std::string text = suiteframe::RecentFileMenuText(count, path);
    // Entries stand one after the other even when a value is missing.
    InsertMenuA(file, static_cast<UINT>(count + 1), MF_BYPOSITION | MF_STRING,
                static_cast<UINT_PTR>(first + k - 1), text.c_str());
  }
  if (count) InsertMenuA(file, static_cast<UINT>(count + 2), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  frame.recentCount = count;
  DrawMenuBar(window);
}

// The program's writer fills the print file without asking for a name. Returns 0 when there is no
// writer or it fails, otherwise what the printing returns.
int PrintReport(HWND window, const char* fileArgument) {
  const SuiteFrameParams& p = *frame.params;
  if (!p.writeReport || !p.writeReport(window, fileArgument, kPrintFile, false)) {
    DeleteFileA(kPrintFile);  // what a failed writer left behind
    return 0;
  }
  PrintJob job = {window, frame.statusBar, kPrintFile, p.printTitle};
  return VrmPrintToPrinter(&job);
}
