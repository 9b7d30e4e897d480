// Removing repeated module rows from a dependency list.
#pragma once

#include <string>

namespace velcore {

// A list of text rows (a list box on Windows).
class RowList {
 public:
  virtual ~RowList() = default;
  virtual int Count() = 0;
  virtual std::string Text(int row) = 0;
  virtual void Delete(int row) = 0;
};

// Every row whose text equals (ignoring case) that of an earlier row is
// deleted; row 0 counts by its file name without folder and extension, so
// module rows naming the examined file itself go too. Returns the row count
// after removal less one (1 when the list held exactly one row).
int RemoveDuplicateRows(RowList& rows);

}  // namespace velcore
