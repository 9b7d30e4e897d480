// The rows of the version panel and the search for one version value through
// the language and code-page blocks of a file's version data.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velcore {

constexpr int kVersionKeyCount = 12;
extern const char* const kVersionKeys[kVersionKeyCount];
extern const char* const kVersionLabels[kVersionKeyCount];
constexpr int kCodePageCount = 2;
extern const char* const kCodePages[kCodePageCount];      // "04E4", "04B0"
extern const char* const kCodePageNames[kCodePageCount];  // "Windows Multi-Lingual", "Unicode"

// Asks the version data for the text at a sub-block path such as
// "\StringFileInfo\040904E4\FileVersion"; false when there is none.
using VersionQuery = std::function<bool(const std::string& subBlock, std::string* value)>;

struct VersionValue {
  bool found = false;
  std::string value;
  int language = -1;  // index into the language codes
  int codePage = -1;  // index into kCodePages
};

// Language by language in the given order, code page 04E4 before 04B0: the
// first query that gives a non-empty text.
VersionValue FindVersionValue(const std::vector<std::string>& languageCodes, const char* key,
                              const VersionQuery& query);

struct PanelFacts {
  std::string path;
  std::string shortPath;
  std::string date, time, attributes;
  uint32_t size = 0;
};

// The 19 rows of the panel ("label\tvalue"). Without version data every
// version value is "-". The first value found fixes the language, the last
// one found the character set.
std::vector<std::string> BuildVersionPanel(bool hasVersionData,
                                           const std::vector<std::string>& languageCodes,
                                           const std::vector<std::string>& languageNames,
                                           const VersionQuery& query, const PanelFacts& facts);

}  // namespace velcore
