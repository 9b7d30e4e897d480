// A Host held entirely in memory for native tests: files are byte vectors,
// the settings file is a map, messages and status texts are recorded, writes
// can be made to fail after a byte budget and allocations can be refused.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host.h"

struct MemoryFileData {
  std::vector<uint8_t> bytes;
  // The file reads on as this many zero bytes after its bytes: a large
  // file that is mostly empty.
  uint64_t zeroTail = 0;
  FileMode createdAs = FileMode::ReadOnly;
};

class MemoryHost : public Host {
 public:
  std::unique_ptr<HostFile> OpenFile(const char* path, FileMode mode) override;
  bool DeleteFile(const char* path) override;
  bool ReplaceFile(const char* from, const char* to) override;
  bool GetCurrentDir(char* buffer, size_t size) override;
  bool GetSystemDir(char* buffer, size_t size) override;
  uint32_t DiskFreeBytes() override { return diskFree; }
  int ProfileInt(const char* section, const char* key, int def, const char* file) override;
  void ProfileString(const char* section, const char* key, const char* def, char* out,
                     size_t size, const char* file) override;
  bool WriteProfileString(const char* section, const char* key, const char* value,
                          const char* file) override;
  int ShowMessage(const char* text, const char* caption, unsigned flags) override;
  void SetStatusText(const char* text) override { statusTexts.push_back(text); }
  void Beep() override { ++beeps; }
  void PassBegin() override { ++passBegins; }
  void PassProgress(unsigned percent) override { progress.push_back(percent); }
  bool PassPoll() override { return cancelAfterPolls >= 0 && ++polls > cancelAfterPolls; }
  void PassEnd() override { ++passEnds; }
  void CopyBegin() override { ++copyBegins; }
  void CopyProgress(unsigned percent) override { copyProgress.push_back(percent); }
  void CopyEnd() override { ++copyEnds; }
  void PassNewBar() override { ++newBars; }
  void PassEndBar() override { ++endedBars; }
  uint32_t PlatformVersion() override { return version; }
  void* Allocate(size_t size) override;

  // Files by path ("\" and "/" are the same separator).
  std::map<std::string, std::shared_ptr<MemoryFileData>> files;
  void AddFile(const std::string& path, std::vector<uint8_t> bytes);
  std::shared_ptr<MemoryFileData> File(const std::string& path) const;

  std::string currentDir = "C:\\work";
  std::string systemDir = "C:\\windows\\system32";  // empty: none
  uint32_t diskFree = 100u * 1024 * 1024;
  uint32_t version = 0x0A280105;  // an NT-style version word

  // Profile entries by "file|section|key".
  std::map<std::string, std::string> profile;
  std::string ProfileValue(const char* section, const char* key,
                           const char* file = "kolbrin.ini") const;

  struct Message {
    std::string text, caption;
    unsigned flags;
  };
  std::vector<Message> messages;
  int answer = kIdOk;  // what every message box returns (kIdOk turns into kIdYes for Yes/No)
  std::vector<std::string> statusTexts;
  std::vector<unsigned> progress;
  int beeps = 0, passBegins = 0, passEnds = 0, polls = 0, newBars = 0, endedBars = 0;
  int cancelAfterPolls = -1;  // -1: never cancel
  std::vector<unsigned> copyProgress;
  int copyBegins = 0, copyEnds = 0;
  // Paths that cannot be created (as on a read-only folder).
  std::set<std::string> refuseCreate;
  // Every path OpenFile was asked for, found or not, in order.
  std::vector<std::string> openedPaths;

  // Writes to files fail once this many bytes were written in all (-1: never).
  long long writeBudget = -1;
  // Allocations larger than this fail (0: no limit); a hook may decide instead.
  size_t allocationLimit = 0;
  std::function<bool(size_t)> allowAllocation;
};
