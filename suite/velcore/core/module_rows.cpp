#include "module_rows.h"

#include <cstddef>
#include <vector>

#include "names.h"

namespace velcore {

int RemoveDuplicateRows(RowList& rows) {
  if (rows.Count() == 1) return 1;
  // Every row's text is read once: the comparisons, one per pair of rows,
  // run on the copies, which follow the deletions.
  std::vector<std::string> texts;
  for (int i = 0; i < rows.Count(); ++i) texts.push_back(rows.Text(i));
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    std::string key = i == 0 ? BaseName(texts[0].c_str()) : texts[i];
    for (size_t j = i + 1; j < texts.size();) {
      if (EqualNoCase(texts[j].c_str(), key.c_str())) {
        rows.Delete(static_cast<int>(j));
        texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }
  return rows.Count() - 1;
}

}  // namespace velcore
