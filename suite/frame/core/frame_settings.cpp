/*
 * Turns stored settings texts into numbers and keeps a short list of recent paths behind the
 * SettingsSection interface. Reads of the list go through ReadRecentFile, so adding, shifting and
 * listing agree on which entries are present. The parsers write their outputs only on success,
 * which leaves the caller's defaults intact.
 */
#include "frame_settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "names.h"

namespace suiteframe {

bool IsStoredShowCommand(int value) {
  return value == kShowNormal || value == kShowMinimized || value == kShowMaximized;
}

namespace {

// One decimal number with optional sign after blanks; advances text.
bool NextInt(const char*& text, int* value) {
  while (*text == ' ' || *text == '\t') ++text;
  if (!*text) return false;
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(text, &end, 10);
  // strtol reports overflow of long through errno; the INT limits matter where long is wider than
  // int. Text after the digits is left unread, so "12abc" yields 12.
  if (end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  *value = static_cast<int>(number);
  text = end;
  return true;
}

}  // namespace

bool ParseInt(const char* text, int* value) {
  int v;
  if (!text || !NextInt(text, &v)) return false;
  *value = v;
  return true;
}

bool ParseIntPair(const char* text, int* first, int* second) {
  int a, b;
  if (!text || !NextInt(text, &a) || !NextInt(text, &b)) return false;
  *first = a;
  *second = b;
  return true;
}

std::string RecentFileValueName(int k) { return "File" + std::to_string(k); }

bool ReadRecentFile(SettingsSection& mru, int k, char* buffer) {
  std::memset(buffer, 0, kPathBuffer);
  if (!mru.Read(RecentFileValueName(k).c_str(), buffer, kPathBuffer)) return false;
  // The zero fill and this last terminator keep buffer a valid string even when the stored data
  // carries none.
  buffer[kPathBuffer - 1] = 0;
  return buffer[0] != 0;
}

void AddToRecentFiles(SettingsSection& mru, const char* path) {
  char entry[kPathBuffer];
  int present = 0;
  for (int k = 1; k <= kRecentFiles; ++k) {
    if (!ReadRecentFile(mru, k, entry)) continue;
    if (velcore::EqualNoCase(entry, path)) return;
    ++present;
  }
  // Shifting runs from the bottom up, so File3 is copied to File4 before File2 overwrites it.
  if (present > 0) {
    // The whole buffer is written, as the entries always have been.
    for (int k = kRecentFiles - 1; k >= 1; --k)
      if (ReadRecentFile(mru, k, entry))
        mru.Write(RecentFileValueName(k + 1).c_str(), entry, kPathBuffer);
  }
  size_t length = std::strlen(path);
  if (length > kPathBuffer - 1) length = kPathBuffer - 1;
  mru.Write(RecentFileValueName(1).c_str(), path, length);
}

std::vector<std::string> RecentFiles(SettingsSection& mru) {
  std::vector<std::string> files;
  char entry[kPathBuffer];
  for (int k = 1; k <= kRecentFiles; ++k)
    if (ReadRecentFile(mru, k, entry)) files.push_back(entry);
  return files;
}

std::string RecentFileMenuText(int count, const std::string& path) {
  return "&" + std::to_string(count) + ". " + path;
}

FolderToEnter RecentFileFolder(const std::string& path) {
  velcore::PathParts parts = velcore::SplitPath(path.c_str());
  FolderToEnter out;
  out.drive = parts.drive;
  out.folder = parts.dir;
  if (!out.folder.empty()) {
    // A folder of "\docs\" becomes "\docs"; a lone "\" becomes empty, so the root is put back.
    out.folder.pop_back();
    if (out.folder.empty()) out.folder = "\\";
  }
  return out;
}

}  // namespace suiteframe
