// Expanding and collapsing velbar's dependency tree, level by level or all
// at once, over any list of rows and any module lister.
#pragma once

#include <string>
#include <vector>

#include "tree_rows.h"

namespace velbar {

// Module-lister flags (velcore's): bit 0 always, quiet, optional modules.
constexpr int kListAlways = 1;
constexpr int kListQuiet = 4;
constexpr int kListOptional = 8;

// What the tree operations need from the program around them.
class TreeHost {
 public:
  virtual ~TreeHost() = default;
  // Lists the modules of path: row 0 the file itself, then its modules with
  // their kinds and group marks. Returns the number of compulsory modules,
  // or -1 when the file cannot be read.
  virtual int ListModules(const std::string& path, int flags, std::vector<ModuleRow>* rows) = 0;
  virtual void Beep() = 0;
  // "Please select a module from the list."
  virtual void NoSelection() = 0;
  // After rows were inserted (marks the modules in memory when asked).
  virtual void RowsInserted() {}
  virtual void Status(const std::string& text) { (void)text; }
  // Handles one waiting message during Expand All. False when the program
  // is ending: the expansion stops at once.
  virtual bool Pump() { return true; }
};

// Inserts the modules of row one level deeper below it. 1 when rows were
// inserted; 0 for no selection (-1), row 0, a missing module, a row already
// expanded or at the deepest level (beeps unless quiet), or a file that the
// lister refuses.
int ExpandTreeItem(TreeRows& rows, TreeHost& host, int row, bool quiet, bool optional);

// Removes the rows below row that are deeper than it. Returns the former
// index of the row that followed the collapsed rows, or 0 when nothing was
// collapsed (row 0, the last row, a missing module, a row without children:
// beeps unless quiet; no selection: message unless quiet).
int CollapseTreeItem(TreeRows& rows, TreeHost& host, int row, bool quiet);

// A double-click: collapses an expanded row, expands any other.
void ToggleTreeItem(TreeRows& rows, TreeHost& host, int row, bool optional);

// Expands every row level by level, dropping repeated modules after every
// level, then flattens the list into one group: every row after row 0 at
// level 0, compulsory for the first compulsoryCount rows, row 1 first and
// the last row last. False when the host stopped it (nothing flattened).
bool ExpandAllLevels(TreeRows& rows, TreeHost& host, int compulsoryCount, bool optional);

// Expands, quietly, every row of the selected row's level from the selected
// row down to the end of the list.
void ExpandOneMoreLevel(TreeRows& rows, TreeHost& host, int selected, bool optional);

// True when the row has children shown below it.
bool IsExpanded(TreeRows& rows, int row);

}  // namespace velbar
