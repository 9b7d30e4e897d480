// Report facts from tables, for the report writers' tests: every file in
// sizes is dated 03/05/96 10:07; versions are keyed "path|key".
#pragma once

#include <map>
#include <string>

#include "report_facts.h"

class FakeReportFacts : public velcore::ReportFacts {
 public:
  bool DateTimeSize(const std::string& path, std::string* date, std::string* time,
                    uint32_t* size) override {
    auto it = sizes.find(path);
    if (it == sizes.end()) return false;
    *date = "03/05/96";
    *time = "10:07";
    *size = it->second;
    return true;
  }
  bool Version(const std::string& path, const char* key, std::string* value) override {
    auto it = versions.find(path + "|" + key);
    if (it == versions.end()) return false;
    *value = it->second;
    return true;
  }
  std::map<std::string, uint32_t> sizes;
  std::map<std::string, std::string> versions;
};
