// A Host on POSIX files for native programs (benchmarks, corpus runs):
// no user interface, settings kept in memory, "\" in paths read as "/".
#pragma once

#include <map>
#include <string>

#include "host.h"

class PosixHost : public Host {
 public:
  std::unique_ptr<HostFile> OpenFile(const char* path, FileMode mode) override;
  bool DeleteFile(const char* path) override;
  bool ReplaceFile(const char* from, const char* to) override;
  bool GetCurrentDir(char* buffer, size_t size) override;
  uint32_t DiskFreeBytes() override;
  int ProfileInt(const char* section, const char* key, int def, const char* file) override;
  void ProfileString(const char* section, const char* key, const char* def, char* out,
                     size_t size, const char* file) override;
  bool WriteProfileString(const char* section, const char* key, const char* value,
                          const char* file) override;
  int ShowMessage(const char* text, const char* caption, unsigned flags) override;
  void SetStatusText(const char*) override {}
  uint32_t PlatformVersion() override { return 0x0A280105; }
  // Large blocks are mapped from the system and unmapped when freed.
  void* Allocate(size_t size) override;
  void Free(void* block) override;

  // Messages shown so far ("caption: text"), for callers that report them.
  std::string lastMessage;

 private:
  std::map<std::string, std::string> profile_;
};

// The POSIX form of a path written with "\" separators.
std::string PosixPath(const char* path);
