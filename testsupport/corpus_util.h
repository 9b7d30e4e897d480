// Shared by the native corpus runs: the list of files to take, a scratch
// folder of their own for the work files, and the open of one file.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app_state.h"
#include "open_file.h"
#include "posix_host.h"

// The paths of a list file, one a line (blank lines skipped).
inline std::vector<std::string> ReadFileList(const char* listPath) {
  std::vector<std::string> files;
  std::ifstream list(listPath);
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) files.push_back(line);
  }
  return files;
}

// A folder of its own under /tmp for the work file, entered on creation and
// removed (with the work file left in it) by Leave().
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix) : path_(std::string("/tmp/") + prefix + "_XXXXXX") {
    ok_ = ::mkdtemp(path_.data()) && ::chdir(path_.c_str()) == 0;
    if (!ok_) std::perror("work folder");
  }
  bool ok() const { return ok_; }
  void Leave() {
    ::unlink((path_ + "/winsys").c_str());
    if (::chdir("/") == 0) ::rmdir(path_.c_str());
  }

 private:
  std::string path_;
  bool ok_ = false;
};

// Opens file the way the open command does (running whatever pass app
// holds). Returns what is wrong, or an empty text: the file cannot be
// opened, the open failed, or it showed a message.
inline std::string OpenListedFile(kesdrunState& app, PosixHost& host, const std::string& file) {
  host.lastMessage.clear();
  app.inputFile = OpenInputFile(app, file.c_str());
  if (!app.inputFile) return "cannot open";
  SetExaminedFileNames(app, file.c_str());
  OpenRequest request;
  const int result = OpenAndAnalyseFile(app, request);
  if (result != 1) return "open returned " + std::to_string(result);
  if (!host.lastMessage.empty()) return "message " + host.lastMessage;
  return std::string();
}
