// tarvost's Win32 host for tests: messages are recorded instead of shown,
// since a box would wait for a user.
#pragma once

#include <string>
#include <vector>

#include "win32_host.h"

class QuietHost : public Win32Host {
 public:
  int ShowMessage(const char* text, const char* caption, unsigned) override {
    messages.push_back(std::string(caption) + ": " + text);
    return IDOK;
  }
  std::vector<std::string> messages;
};
