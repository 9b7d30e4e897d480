// Where the parts of one drawn row of the dependency tree go: the kind
// symbol, the in-memory mark, the name, the selection and the connecting
// lines. Positions are counted from the row rectangle's left edge.
#pragma once

#include <cstdint>
#include <vector>

#include "tree_rows.h"

namespace velbar {

constexpr int kKindBitmapWidth = 22;
constexpr int kKindBitmapHeight = 14;

struct TreeRowGeometry {
  int symbolX = 0;          // the kind's symbol
  bool memoryMark = false;  // the "ViewMem" mark is drawn
  int memoryMarkX = 0;
  bool inMemory = false;    // which mark: in memory or not
  int textX = 0;
  int invertX = 0;          // the selection is inverted from here to the right end
  bool red = false;         // optional module (Visual Basic add-ons stay black)
  bool lines = false;       // connecting lines (not for row 0)
  int connectorX = 0;       // vertical line from the top, then 8 pixels across at the middle
  bool continuesDown = false;  // the vertical line goes on to the bottom
  std::vector<int> ancestorXs; // full-height lines of the ancestor groups still open
};

// bw: the kind symbol's width.
TreeRowGeometry LayoutTreeRow(TreeRows& rows, int row, bool viewMem, int bw = kKindBitmapWidth);

// The width the row needs: indent, symbol, 10 pixels and the text.
int TreeRowWidth(int row, uint32_t data, int textWidth, int bw = kKindBitmapWidth);

// The ancestor levels (0 to level - 1) whose group runs on past this row:
// for each, the rows of that level are walked from row 1; a first-of-group
// row opens a span, a last-of-group row closes it, and a row strictly
// inside a closed span gets the level's line.
std::vector<int> OpenAncestorLevels(TreeRows& rows, int row, int level);

}  // namespace velbar
