// ramsbar's module list without the windows: the extension filter, the
// drawn name of a module, the removal of modules that several processes
// load, the places of a row's texts and the caption above the list.
#pragma once

#include <cstddef>
#include <string>

#include "module_rows.h"

namespace ramsbar {

// The longest filter the user can enter (the "Filter" preference).
constexpr size_t kFilterLength = 200;

// The extension of a path's file name, without its dot, in upper case:
// "C:\A.B\KERNEL32.dll" gives "DLL"; "C:\A.B\README" and "C:\X\FILE." give "".
std::string PathExtension(const char* path);

// A module passes when the filter is empty or the extension of its path
// occurs anywhere in the filter, both taken in upper case: "DLL;EXE" passes
// "DLL", "LL", "E" and every module without an extension.
bool PassesFilter(const char* path, const char* filter);

// A module's name as the list draws it: the snapshot's name without its
// extension ("kernel32.dll" -> "kernel32").
std::string NameWithoutExtension(const char* moduleName);

// Deletes every row whose text equals an earlier row's, ignoring case, so
// that a module loaded by several processes shows once, with the row that
// came first. The list's Delete releases the row's record.
void RemoveDuplicateModules(velcore::RowList& rows);

// Where the texts of a module row stand, in pixels from the row's left
// edge. The name starts after the symbol and has a column as wide as
// "WWWWWWW" (nameColumn), to which it is cut; the usage count "(%d)" is
// right-aligned in the next column, as wide as the widest count of the
// list (widestCount) and at least 24 pixels, so that no count reaches into
// the name; the path starts where "WWW" (gap) after the start of a 24-pixel
// column would put it, moved on by what the column is wider.
struct ModuleRowLayout {
  int nameX, countX, countRight, pathX;
};
ModuleRowLayout LayoutModuleRow(int symbolWidth, int nameColumn, int gap, int widestCount);

// The caption line above the list.
std::string ModulesCaption(int count);

}  // namespace ramsbar
