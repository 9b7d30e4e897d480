/*
 * Computes where the parts of a tree row are drawn, without drawing anything. LayoutTreeRow
 * derives the positions from the row's level and marks, and asks OpenAncestorLevels which outer
 * groups still need a vertical line through the row.
 */
#include "tree_row_geometry.h"

namespace velbar {

namespace {

int Indent(int row, uint32_t data, int bw) { return row == 0 ? 0 : bw * (TreeLevel(data) + 1); }

}  // namespace

// A level is open when one of its groups starts above row and ends below it. For a level 1 row at
// 3 inside a level 0 group from 1 to 4, level 0 is returned.
std::vector<int> OpenAncestorLevels(TreeRows& rows, int row, int level) {
  std::vector<int> open;
  int count = rows.Count();
  std::vector<uint32_t> data(static_cast<size_t>(count > 0 ? count : 0));
  for (int k = 1; k < count; ++k) data[static_cast<size_t>(k)] = rows.Data(k);
  for (int i = 0; i < level; ++i) {
    int start = -1, end = -1;
    for (int k = 1; k < count; ++k) {
      uint32_t d = data[static_cast<size_t>(k)];
      if (TreeLevel(d) != i) continue;
      if (d & kFirstOfGroup) {
        start = k;
        continue;
      }
      if (d & kLastOfGroup) end = k;
      if (start >= 0 && end >= 0 && start < row && row < end) {
        open.push_back(i);
        break;
      }
    }
  }
  return open;
}

TreeRowGeometry LayoutTreeRow(TreeRows& rows, int row, bool viewMem, int bw) {
  TreeRowGeometry g;
  uint32_t data = rows.Data(row);
  int x = Indent(row, data, bw);
  g.symbolX = x;
  g.red = !(data & kCompulsory) && KindIndex(data) != kVbxKind;
  if (viewMem) {
    g.memoryMark = true;
    g.memoryMarkX = x + bw;
    g.inMemory = (data & kInMemory) != 0;
    g.textX = x + bw + 10;
  } else {
    g.textX = x + bw + 2;
  }
  g.invertX = g.textX - 2;
  if (row == 0) return g;
  int level = TreeLevel(data);
  g.lines = true;
  // Centre of the column left of the symbol: with bw 22, level 1 gives 33 and the symbol sits at
  // 44.
  g.connectorX = bw * level + bw / 2;
  g.continuesDown = !(data & kLastOfGroup);
  for (int i : OpenAncestorLevels(rows, row, level)) g.ancestorXs.push_back(bw * i + bw / 2);
  return g;
}

int TreeRowWidth(int row, uint32_t data, int textWidth, int bw) {
  return Indent(row, data, bw) + bw + 10 + textWidth;
}

}  // namespace velbar
