#include <gtest/gtest.h>

#include "dependency_tree.h"
#include "tree_row_geometry.h"
#include "vector_rows.h"

namespace {

using namespace velbar;
using Texts = std::vector<std::string>;
using Levels = std::vector<int>;

// MAIN needs A and B; A needs B and C; C needs A again (a circle); B needs
// nothing; D is named only as a ".DLL" string in MAIN and needs E.
FakeHost Modules() {
  FakeHost host;
  host.modules["MAIN"] = {2, {"A", "B"}, {"D"}};
  host.modules["A"] = {3, {"B", "C"}, {}};
  host.modules["B"] = {3, {}, {}};
  host.modules["C"] = {3, {"A", "MISSING"}, {}};
  host.modules["D"] = {3, {"E"}, {}};
  host.modules["E"] = {8, {"F"}, {}};  // a Visual Basic add-on
  host.modules["F"] = {3, {}, {}};
  return host;
}

TEST(DependencyTree, CircleEndsWithEveryModuleOnce) {
  FakeHost host = Modules();
  VectorRows tree;
  int compulsory = Load(tree, host, "MAIN");
  ASSERT_EQ(compulsory, 2);
  EXPECT_TRUE(ExpandAllLevels(tree, host, compulsory, false));
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "B", "C", "MISSING"}));
  EXPECT_EQ(tree.Levels(), (Levels{0, 0, 0, 0, 0}));
  // One flat group: row 1 first, the last row last, nothing else marked.
  EXPECT_EQ(tree.rows[1].data & (kFirstOfGroup | kLastOfGroup), kFirstOfGroup);
  EXPECT_EQ(tree.rows[2].data & (kFirstOfGroup | kLastOfGroup), 0u);
  EXPECT_EQ(tree.rows[3].data & (kFirstOfGroup | kLastOfGroup), 0u);
  EXPECT_EQ(tree.rows[4].data & (kFirstOfGroup | kLastOfGroup), kLastOfGroup);
  for (int k = 1; k < tree.Count(); ++k) EXPECT_TRUE(tree.Data(k) & kCompulsory) << k;
  EXPECT_EQ(host.statuses.front(), " Processing Level 0 ... please wait.");
  EXPECT_EQ(host.beeps, 0);  // quiet throughout
  EXPECT_TRUE(host.lastFlags & kListQuiet);
}

TEST(DependencyTree, FlattenKeepsTheOptionalMarksAfterTheCompulsoryRows) {
  FakeHost host = Modules();
  VectorRows tree;
  int compulsory = Load(tree, host, "MAIN", true);
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "B", "D"}));
  EXPECT_TRUE(ExpandAllLevels(tree, host, compulsory, true));
  // In the order of discovery: each level is walked top down.
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "B", "C", "MISSING", "D", "E", "F"}));
  // Rows 1 and 2 are marked compulsory; the rows after them keep their own
  // marks: D and everything below it stay optional.
  std::vector<bool> marks;
  for (int k = 1; k < tree.Count(); ++k) marks.push_back(tree.Data(k) & kCompulsory);
  EXPECT_EQ(marks, (std::vector<bool>{true, true, true, true, false, false, false}));
}

TEST(DependencyTree, FlattenMarksEveryRowUpToTheCompulsoryCount) {
  // A's only module is optional: expanding A puts X at row 2, where B was,
  // and the flattened row 2 is marked compulsory all the same.
  FakeHost host;
  host.modules["MAIN"] = {2, {"A", "B"}, {}};
  host.modules["A"] = {3, {}, {"X"}};
  host.modules["B"] = {3, {}, {}};
  host.modules["X"] = {3, {}, {}};
  VectorRows tree;
  int compulsory = Load(tree, host, "MAIN", true);
  EXPECT_TRUE(ExpandAllLevels(tree, host, compulsory, true));
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "X", "B"}));
  for (int k = 1; k < tree.Count(); ++k) EXPECT_TRUE(tree.Data(k) & kCompulsory) << k;
}

TEST(DependencyTree, CollapseRemovesDescendantsAndExpandShowsDirectChildren) {
  FakeHost host = Modules();
  VectorRows tree;
  Load(tree, host, "MAIN");
  ToggleTreeItem(tree, host, 1, false);  // expand A
  ToggleTreeItem(tree, host, 3, false);  // expand C below A
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "B", "C", "A", "MISSING", "B"}));
  EXPECT_EQ(tree.Levels(), (Levels{0, 0, 1, 1, 2, 2, 0}));
  // C's rows are one group of their own, one level deeper.
  EXPECT_TRUE(tree.Data(4) & kFirstOfGroup);
  EXPECT_TRUE(tree.Data(5) & kLastOfGroup);
  EXPECT_EQ(host.inserted, 2);

  EXPECT_EQ(CollapseTreeItem(tree, host, 1, false), 6);  // the old index of the next row
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "B"}));
  ToggleTreeItem(tree, host, 1, false);
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "B", "C", "B"}));
  EXPECT_EQ(tree.Levels(), (Levels{0, 0, 1, 1, 0}));
  EXPECT_EQ(host.beeps, 0);
}

TEST(DependencyTree, RefusedExpansionsAndCollapses) {
  FakeHost host = Modules();
  VectorRows tree;
  Load(tree, host, "MAIN");
  tree.Insert(3, "MISSING", kMissingKind | kCompulsory);
  ExpandTreeItem(tree, host, 1, false, false);  // A
  tree.Insert(6, "F", 3 | kCompulsory);
  Texts before = tree.Texts();
  struct Case {
    int row;
    bool collapse;
    const char* what;
  } beeping[] = {{0, false, "row 0"},          {0, true, "row 0"},
                 {1, false, "expanded row"},   {5, false, "missing module"},
                 {5, true, "missing module"},  {2, true, "row without children"},
                 {6, true, "last row"}};
  ASSERT_EQ(tree.Text(5), "MISSING");
  for (const auto& c : beeping) {
    int beeps = host.beeps;
    int result = c.collapse ? CollapseTreeItem(tree, host, c.row, false)
                            : ExpandTreeItem(tree, host, c.row, false, false);
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_EQ(host.beeps, beeps + 1) << c.what;
    // Quiet: no beep.
    result = c.collapse ? CollapseTreeItem(tree, host, c.row, true)
                        : ExpandTreeItem(tree, host, c.row, true, false);
    EXPECT_EQ(host.beeps, beeps + 1) << c.what;
  }
  EXPECT_EQ(tree.Texts(), before);
  // No selection: the message, unless quiet.
  EXPECT_EQ(ExpandTreeItem(tree, host, -1, false, false), 0);
  EXPECT_EQ(CollapseTreeItem(tree, host, -1, false), 0);
  ToggleTreeItem(tree, host, -1, false);
  EXPECT_EQ(ExpandTreeItem(tree, host, -1, true, false), 0);
  EXPECT_EQ(host.noSelection, 3);
  // A file the lister refuses: nothing inserted, no beep.
  tree.Insert(tree.Count(), "GONE", 3 | kCompulsory);
  int beeps = host.beeps;
  EXPECT_EQ(ExpandTreeItem(tree, host, tree.Count() - 1, false, false), 0);
  EXPECT_EQ(host.beeps, beeps);
}

TEST(DependencyTree, OptionalParentsMakeDescendantsRed) {
  FakeHost host = Modules();
  VectorRows tree;
  Load(tree, host, "MAIN", true);
  ASSERT_EQ(tree.Text(3), "D");
  EXPECT_EQ(ExpandTreeItem(tree, host, 3, false, true), 1);  // D (optional) needs E
  EXPECT_EQ(ExpandTreeItem(tree, host, 4, false, true), 1);  // E needs F
  EXPECT_TRUE(host.lastFlags & kListOptional);
  EXPECT_FALSE(host.lastFlags & kListQuiet);
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "B", "D", "E", "F"}));
  EXPECT_FALSE(tree.Data(4) & kCompulsory);
  EXPECT_FALSE(tree.Data(5) & kCompulsory);
  EXPECT_FALSE(LayoutTreeRow(tree, 1, false).red);
  EXPECT_TRUE(LayoutTreeRow(tree, 3, false).red);
  EXPECT_FALSE(LayoutTreeRow(tree, 4, false).red);  // a Visual Basic add-on stays black
  EXPECT_TRUE(LayoutTreeRow(tree, 5, false).red);
}

TEST(DependencyTree, ExpandOneMoreLevelReachesOtherGroups) {
  FakeHost host = Modules();
  host.modules["B"].compulsory = {"F"};
  VectorRows tree;
  Load(tree, host, "MAIN");
  ExpandTreeItem(tree, host, 1, true, false);  // A: B, C at level 1
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "B", "C", "B"}));
  ExpandOneMoreLevel(tree, host, 1, false);  // level 0 from A down: A is expanded, B below
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "B", "C", "B", "F"}));
  ExpandOneMoreLevel(tree, host, 2, false);  // level 1: B and C inside A
  EXPECT_EQ(tree.Texts(), (Texts{"MAIN", "A", "B", "F", "C", "A", "MISSING", "B", "F"}));
  EXPECT_EQ(tree.Levels(), (Levels{0, 0, 1, 2, 1, 2, 2, 0, 1}));
  EXPECT_EQ(host.beeps, 0);
  ExpandOneMoreLevel(tree, host, 0, false);
  EXPECT_EQ(host.beeps, 1);
  ExpandOneMoreLevel(tree, host, -1, false);
  EXPECT_EQ(host.noSelection, 1);
}

TEST(DependencyTree, DeepestLevelIsNotExpanded) {
  FakeHost host = Modules();
  VectorRows tree;
  tree.rows = {{"MAIN", 2 | kCompulsory}, {"A", WithLevel(3 | kCompulsory, 255)}};
  EXPECT_EQ(TreeLevel(tree.Data(1)), 255);
  EXPECT_EQ(ExpandTreeItem(tree, host, 1, false, false), 0);
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(tree.Count(), 2);
  // The level never reaches the group marks.
  EXPECT_EQ(WithLevel(0, 256) & (kLastOfGroup | kFirstOfGroup), 0u);
}

TEST(DependencyTree, ExpandAllStopsWhenTheProgramEnds) {
  FakeHost host = Modules();
  VectorRows tree;
  int compulsory = Load(tree, host, "MAIN");
  host.stopAtPump = 2;
  EXPECT_FALSE(ExpandAllLevels(tree, host, compulsory, false));
  EXPECT_EQ(host.pumps, 2);
  EXPECT_EQ(tree.Levels(), (Levels{0, 0, 1, 1, 0}));  // A expanded, nothing flattened
}

TEST(TreeRowGeometry, IndentMarksAndConnectingLines) {
  VectorRows tree;
  tree.rows = {{"MAIN", 2 | kCompulsory},
               {"A", 3 | kCompulsory | kFirstOfGroup},
               {"X", WithLevel(3 | kCompulsory | kFirstOfGroup, 1)},
               {"Y", WithLevel(3 | kCompulsory | kLastOfGroup | kInMemory, 1)},
               {"B", 3 | kCompulsory | kLastOfGroup},
               {"Z", WithLevel(3 | kCompulsory | kFirstOfGroup | kLastOfGroup, 1)}};
  TreeRowGeometry g = LayoutTreeRow(tree, 0, false);
  EXPECT_EQ(g.symbolX, 0);
  EXPECT_EQ(g.textX, 24);
  EXPECT_EQ(g.invertX, 22);
  EXPECT_FALSE(g.lines);

  g = LayoutTreeRow(tree, 1, false);
  EXPECT_EQ(g.symbolX, 22);
  EXPECT_TRUE(g.lines);
  EXPECT_EQ(g.connectorX, 11);
  EXPECT_TRUE(g.continuesDown);
  EXPECT_TRUE(g.ancestorXs.empty());

  g = LayoutTreeRow(tree, 3, true);
  EXPECT_EQ(g.symbolX, 44);
  EXPECT_TRUE(g.memoryMark);
  EXPECT_TRUE(g.inMemory);
  EXPECT_EQ(g.memoryMarkX, 66);
  EXPECT_EQ(g.textX, 76);
  EXPECT_EQ(g.connectorX, 33);
  EXPECT_FALSE(g.continuesDown);  // last of its group
  EXPECT_EQ(g.ancestorXs, std::vector<int>{11});  // A's group goes on to B

  g = LayoutTreeRow(tree, 5, true);  // below B, the last of level 0: no line through
  EXPECT_FALSE(g.inMemory);
  EXPECT_TRUE(g.ancestorXs.empty());
  EXPECT_EQ(TreeRowWidth(3, tree.Data(3), 100), 44 + 22 + 10 + 100);
  EXPECT_EQ(TreeRowWidth(0, tree.Data(0), 100), 22 + 10 + 100);
}

}  // namespace
