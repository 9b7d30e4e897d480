/*
 * Grows, shrinks and flattens a module tree that is held as a flat list: row 0 is the loaded file,
 * and a row's children are the deeper rows directly after it. Toggling, expanding one more level
 * and expanding everything all go through ExpandTreeItem, which asks the host for a row's modules
 * and inserts them below it. Insertions shift the later rows, so the expanding loops read the row
 * count again as they go.
 */
#include "dependency_tree.h"

#include <cstdio>

namespace velbar {

bool IsExpanded(TreeRows& rows, int row) {
  return row + 1 < rows.Count() && TreeLevel(rows.Data(row + 1)) > TreeLevel(rows.Data(row));
}

int ExpandTreeItem(TreeRows& rows, TreeHost& host, int row, bool quiet, bool optional) {
  if (row < 0 || row >= rows.Count()) {
    if (!quiet) host.NoSelection();
    return 0;
  }
  uint32_t data = rows.Data(row);
  // Below the deepest level the level field would spill into the group
  // marks: such a row is not expanded.
  if (row == 0 || KindIndex(data) == kMissingKind || IsExpanded(rows, row) ||
      TreeLevel(data) >= kMaxLevel) {
    if (!quiet) host.Beep();
    return 0;
  }
  int level = TreeLevel(data) + 1;
  int flags = kListAlways | (quiet ? kListQuiet : 0) | (optional ? kListOptional : 0);
  std::vector<ModuleRow> found;
  if (host.ListModules(rows.Text(row), flags, &found) == -1) return 0;
  bool parentCompulsory = (data & kCompulsory) != 0;
  int at = row + 1;
  // Entry 0 is the expanded file itself, already shown at row, so copying starts at 1. Expanding
  // row 1 at level 0 with modules B and C puts them at rows 2 and 3 with level 1.
  for (size_t i = 1; i < found.size(); ++i, ++at) {
    uint32_t child = found[i].data;
    // What an optional module needs is optional too, and this carries down through deeper
    // expansions.
    if (!parentCompulsory) child &= ~kCompulsory;
    rows.Insert(at, found[i].text, WithLevel(child, level));
  }
  if (found.size() <= 1) return 0;
  host.RowsInserted();
  return 1;
}

int CollapseTreeItem(TreeRows& rows, TreeHost& host, int row, bool quiet) {
  int count = rows.Count();
  if (row < 0 || row >= count) {
    if (!quiet) host.NoSelection();
    return 0;
  }
  uint32_t data = rows.Data(row);
  int level = TreeLevel(data);
  if (row == 0 || row == count - 1 || KindIndex(data) == kMissingKind ||
      TreeLevel(rows.Data(row + 1)) != level + 1) {
    if (!quiet) host.Beep();
    return 0;
  }
  // Row + 1 is already known to be a child, so the count starts at 1. For levels 0,0,1,1,2,2,0 and
  // row 1, d reaches 4 and the result is 6.
  int d = 1;
  for (int k = row + 2; k < count && TreeLevel(rows.Data(k)) > level; ++k) ++d;
  // Each deletion moves the next row up, so the same index is deleted d times.
  for (int i = 0; i < d; ++i) rows.Delete(row + 1);
  return row + d + 1;
}

void ToggleTreeItem(TreeRows& rows, TreeHost& host, int row, bool optional) {
  if (row < 0 || row >= rows.Count()) {
    host.NoSelection();
    return;
  }
  int next = row + 1 < rows.Count() ? TreeLevel(rows.Data(row + 1)) : 0;
  if (next > TreeLevel(rows.Data(row)))
    CollapseTreeItem(rows, host, row, false);
  else
    ExpandTreeItem(rows, host, row, false, optional);
}

bool ExpandAllLevels(TreeRows& rows, TreeHost& host, int compulsoryCount, bool optional) {
  bool expanded = true;
  for (int level = 0; expanded && level <= kMaxLevel; ++level) {
    char status[64];
    std::snprintf(status, sizeof status, " Processing Level %u ... please wait.",
                  static_cast<unsigned>(level));
    host.Status(status);
    expanded = false;
    int count = rows.Count();
    for (int k = 1; k < count; ++k) {
      // Inserted rows get level + 1, so this pass steps over them and the next one expands them.
      if (TreeLevel(rows.Data(k)) == level && ExpandTreeItem(rows, host, k, true, optional)) {
        count = rows.Count();
        expanded = true;
      }
      if (!host.Pump()) return false;
      count = rows.Count();  // a handled message may have changed the list
    }
    // Dropping repeats between passes ends circles: if A needs C and C needs A, the second A is
    // gone before its turn.
    rows.RemoveDuplicates();
  }
  int count = rows.Count();
  for (int k = 1; k < count; ++k) {
    uint32_t data = rows.Data(k) & ~(kFirstOfGroup | kLastOfGroup | kLevelMask);
    if (k <= compulsoryCount) data |= kCompulsory;
    rows.SetData(k, data);
  }
  if (count > 1) {
    // With a single module both marks land on row 1.
    rows.SetData(1, rows.Data(1) | kFirstOfGroup);
    rows.SetData(count - 1, rows.Data(count - 1) | kLastOfGroup);
  }
  return true;
}

void ExpandOneMoreLevel(TreeRows& rows, TreeHost& host, int selected, bool optional) {
  if (selected < 0 || selected >= rows.Count()) {
    host.NoSelection();
    return;
  }
  if (selected == 0) {
    host.Beep();
    return;
  }
  int level = TreeLevel(rows.Data(selected));
  // The count grows during the walk; rows inserted here are one level deeper and are skipped.
  for (int i = selected; i < rows.Count(); ++i)
    if (TreeLevel(rows.Data(i)) == level) ExpandTreeItem(rows, host, i, true, optional);
}

}  // namespace velbar
