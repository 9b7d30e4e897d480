// The texts of the suite's stored placement and the recent-file list, kept
// apart from the registry so that they can be read and shifted anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace suiteframe {

// Show commands stored as "MaxMin" (the platform's values).
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

// True for the three values "MaxMin" may hold; anything else is treated as
// a normal window.
bool IsStoredShowCommand(int value);

// "%d" of a stored text: true with the number when the text holds one.
bool ParseInt(const char* text, int* value);
// "%d %d" of a stored text: true with both numbers when the text holds two.
bool ParseIntPair(const char* text, int* first, int* second);

// One section of a program's settings (the registry on Windows). Values are
// texts; a missing value reads as not present.
class SettingsSection {
 public:
  virtual ~SettingsSection() = default;
  // Reads a value into buffer (size bytes with its terminator); false when
  // it is missing. The buffer is emptied first by the caller.
  virtual bool Read(const char* name, char* buffer, size_t size) = 0;
  // Writes size bytes of data as the value.
  virtual void Write(const char* name, const char* data, size_t size) = 0;
};

constexpr int kRecentFiles = 4;
constexpr size_t kPathBuffer = 260;

// "File%d" of k (1 to 4).
std::string RecentFileValueName(int k);
// Reads "File<k>" into buffer (kPathBuffer bytes, emptied first); true when
// it is present (read and not empty).
bool ReadRecentFile(SettingsSection& mru, int k, char* buffer);

// Puts path at the top of the list: nothing changes when it is listed
// already (any case); otherwise the entries move down one place ("File4"
// drops out) and path becomes "File1".
void AddToRecentFiles(SettingsSection& mru, const char* path);

// The present entries, "File1" first.
std::vector<std::string> RecentFiles(SettingsSection& mru);
// Menu text of the count-th present entry: "&%d. %s".
std::string RecentFileMenuText(int count, const std::string& path);

// The drive and folder to make current before a recent file is opened: the
// folder without its final "\", or the root "\" when that leaves nothing.
struct FolderToEnter {
  std::string drive;   // "C:" or empty
  std::string folder;  // never empty for a path with a folder
};
FolderToEnter RecentFileFolder(const std::string& path);

}  // namespace suiteframe
