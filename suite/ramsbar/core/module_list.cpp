/*
 * Decides which modules get a row and what the row shows, with no state kept between calls.
 * PassesFilter judges a path by what PathExtension takes from it, and RemoveDuplicateModules thins
 * the filled list through the RowList interface. LayoutModuleRow works purely on widths measured
 * by the caller.
 */
#include "module_list.h"

#include <cstddef>
#include <vector>

#include "names.h"
#include "report_facts.h"

namespace ramsbar {

std::string PathExtension(const char* path) {
  std::string ext = velcore::SplitPath(path).ext;
  if (!ext.empty()) ext.erase(0, 1);  // the dot
  return velcore::UpperCase(ext);
}

bool PassesFilter(const char* path, const char* filter) {
  if (!filter || !*filter) return true;
  return velcore::UpperCase(filter).find(PathExtension(path)) != std::string::npos;
}

std::string NameWithoutExtension(const char* moduleName) {
  std::string name = moduleName ? moduleName : "";
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

void RemoveDuplicateModules(velcore::RowList& rows) {
  // Every row's text is read once; the copies follow the deletions.
  std::vector<std::string> texts;
  for (int i = 0; i < rows.Count(); ++i) texts.push_back(rows.Text(i));
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size();) {
      if (velcore::EqualNoCase(texts[j].c_str(), texts[i].c_str())) {
        // Both deletions take the same index, so texts and rows stay in step; j stays put because
        // the next row has moved into its place.
        rows.Delete(static_cast<int>(j));
        texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }
}

ModuleRowLayout LayoutModuleRow(int symbolWidth, int nameColumn, int gap, int widestCount) {
  constexpr int kCountColumn = 24;
  const int column = widestCount > kCountColumn ? widestCount : kCountColumn;
  ModuleRowLayout layout;
  layout.nameX = symbolWidth + 4;
  layout.countX = layout.nameX + nameColumn;
  layout.countRight = layout.countX + column;
  // With nameX 26, nameColumn 84, gap 36 and a widest count of 43, countRight is 153 and pathX 110
  // + 36 + 19 = 165.
  layout.pathX = layout.countX + gap + (column - kCountColumn);
  return layout;
}

std::string ModulesCaption(int count) {
  return velcore::FormatText(" %d Modules listed (with Usage Count and Full Path):", count);
}

}  // namespace ramsbar
