#include "module_rows.h"

#include "names.h"

namespace velcore {

int RemoveDuplicateRows(RowList& rows) {
  if (rows.Count() == 1) return 1;
  for (int i = 0; i < rows.Count() - 1; ++i) {
    std::string key = rows.Text(i);
    if (i == 0) key = BaseName(key.c_str());
    for (int j = i + 1; j < rows.Count();) {
      if (EqualNoCase(rows.Text(j).c_str(), key.c_str()))
        rows.Delete(j);
      else
        ++j;
    }
  }
  return rows.Count() - 1;
}

}  // namespace velcore
