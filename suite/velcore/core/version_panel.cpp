/*
 * Builds the version panel's rows from the file facts and one search of the version data per key.
 * FindVersionValue tries the language and code-page blocks through the caller's query, and
 * BuildVersionPanel turns each result into a labelled row. The language and character set to show
 * emerge from those searches, so their row can be made only after the loop.
 */
#include "version_panel.h"

#include "names.h"
#include "text_format.h"

namespace velcore {

// Entry k here and in kVersionLabels belong together. The order is also the row order, and the
// first three keys must stay in front because the file facts go in at row 5.
const char* const kVersionKeys[kVersionKeyCount] = {
    "FileDescription", "FileVersion",    "ProductVersion",  "ProductName",
    "CompanyName",     "LegalCopyright", "LegalTrademarks", "Comments",
    "InternalName",    "OriginalFilename", "PrivateBuild",  "SpecialBuild"};
const char* const kVersionLabels[kVersionKeyCount] = {
    "Description:",  "File Version:",    "Product Version:",  "Product Name:",
    "Company Name:", "Legal Copyright:", "Legal Trademarks:", "Comments:",
    "Internal Name:", "Original Filename:", "Private Build:", "Special Build:"};
const char* const kCodePages[kCodePageCount] = {"04E4", "04B0"};
const char* const kCodePageNames[kCodePageCount] = {"Windows Multi-Lingual", "Unicode"};

VersionValue FindVersionValue(const std::vector<std::string>& languageCodes, const char* key,
                              const VersionQuery& query) {
  VersionValue v;
  for (size_t l = 0; l < languageCodes.size(); ++l) {
    for (int c = 0; c < kCodePageCount; ++c) {
      std::string subBlock = "\\StringFileInfo\\" + languageCodes[l] + kCodePages[c] + "\\" + key;
      std::string text;
      // A block that answers with an empty text counts as a miss, and the search goes on.
      if (query(subBlock, &text) && !text.empty()) {
        v.found = true;
        v.value = text;
        v.language = static_cast<int>(l);
        v.codePage = c;
        return v;
      }
    }
  }
  return v;
}

std::vector<std::string> BuildVersionPanel(bool hasVersionData,
                                           const std::vector<std::string>& languageCodes,
                                           const std::vector<std::string>& languageNames,
                                           const VersionQuery& query, const PanelFacts& facts) {
  std::vector<std::string> rows;
  rows.push_back("File Name:\t" + facts.path);
  rows.push_back("DOS 8.3 Name:\t" + UpperCase(facts.shortPath));
  int language = -1, codePage = -1;
  for (int k = 0; k < kVersionKeyCount; ++k) {
    std::string value = "-";
    if (hasVersionData) {
      VersionValue v = FindVersionValue(languageCodes, kVersionKeys[k], query);
      if (v.found) {
        value = v.value;
        if (language < 0) language = v.language;
        codePage = v.codePage;
      }
    }
    rows.push_back(std::string(kVersionLabels[k]) + "\t" + value);
  }
  char size[200];
  AddCommas(facts.size, size);
  // Without a hit language stays -1 and the name is empty; the upper check covers a names list
  // shorter than the codes.
  std::string languageName =
      language >= 0 && static_cast<size_t>(language) < languageNames.size() ? languageNames[language]
                                                                            : "";
  std::string charset = codePage >= 0 ? kCodePageNames[codePage] : "";
  // Rows 5 to 9 go in after Product Version, in rising order, since each insert shifts the rows
  // behind it.
  rows.insert(rows.begin() + 5, "Date:\t" + facts.date);
  rows.insert(rows.begin() + 6, "Time:\t" + facts.time);
  rows.insert(rows.begin() + 7, "Size:\t" + std::string(size) + " bytes");
  rows.insert(rows.begin() + 8, "Attributes:\t" + facts.attributes);
  rows.insert(rows.begin() + 9, "Language:\t" + languageName + ", " + charset);
  return rows;
}

}  // namespace velcore
