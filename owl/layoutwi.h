// TLayoutWindow: a window that places its children by constraints. Each
// child's TLayoutMetrics holds four constraints: X (its left or right
// edge), Y (its top or bottom edge), Width (its width, or its right edge)
// and Height (its height, or its bottom edge). A constraint ties the edge
// to an edge of the layout window (lmParent) or of another child, or to a
// percentage of a size; a child may depend on its own size (a width that
// is a percentage of its height). Layout() places every child with metrics;
// the window lays out again when its size changes.
//
//   TLayoutMetrics m;
//   m.X.Set(lmLeft, lmRightOf, lmParent, lmLeft, 5);      // 5 right of the left edge
//   m.Y.Set(lmTop, lmBelow, lmParent, lmTop, 5);
//   m.Height.Set(lmBottom, lmAbove, lmParent, lmBottom, 5);
//   m.Width.PercentOf(child, lmHeight, 70);               // 70 % of its own height
//   layout->SetChildLayoutMetrics(*child, m);
//   layout->Layout();
#pragma once

#include <vector>

#include "window.h"

enum TEdge { lmLeft, lmTop, lmRight, lmBottom, lmWidth, lmHeight };

enum TRelationship {
  lmAsIs,       // the edge stays where it is
  lmPercentOf,  // Value percent of the other window's size
  lmLeftOf,     // Value pixels before the other edge
  lmAbove = lmLeftOf,
  lmRightOf,    // Value pixels after the other edge
  lmBelow = lmRightOf,
  lmSameAs,     // at the other edge
};

// The layout window itself, as the window a constraint refers to.
constexpr TWindow* lmParent = nullptr;

struct TLayoutConstraint {
  TEdge MyEdge = lmLeft;
  TRelationship Relationship = lmAsIs;
  TWindow* RelWin = lmParent;
  TEdge OtherEdge = lmLeft;
  int Value = 0;

  void Set(TEdge myEdge, TRelationship relationship, TWindow* relWin, TEdge otherEdge,
           int value = 0) {
    MyEdge = myEdge;
    Relationship = relationship;
    RelWin = relWin;
    OtherEdge = otherEdge;
    Value = value;
  }
};

// Width and Height constrain the size itself unless their edge is set to
// lmRight or lmBottom.
struct TWidthConstraint : TLayoutConstraint {
  TWidthConstraint() { MyEdge = lmWidth; }
  void PercentOf(TWindow* relWin, TEdge otherEdge, int percent) {
    Set(lmWidth, lmPercentOf, relWin, otherEdge, percent);
  }
  void SameAs(TWindow* relWin, TEdge otherEdge) { Set(lmWidth, lmSameAs, relWin, otherEdge); }
};
struct THeightConstraint : TLayoutConstraint {
  THeightConstraint() { MyEdge = lmHeight; }
  void PercentOf(TWindow* relWin, TEdge otherEdge, int percent) {
    Set(lmHeight, lmPercentOf, relWin, otherEdge, percent);
  }
  void SameAs(TWindow* relWin, TEdge otherEdge) { Set(lmHeight, lmSameAs, relWin, otherEdge); }
};

struct TLayoutMetrics {
  TLayoutMetrics() {
    X.MyEdge = lmLeft;
    Y.MyEdge = lmTop;
  }
  TLayoutConstraint X, Y;
  TWidthConstraint Width;
  THeightConstraint Height;
};

class TLayoutWindow : public TWindow {
 public:
  explicit TLayoutWindow(TWindow* parent, const char* title = nullptr);
  const char* GetClassName() override { return "TvOwlLayout"; }
  // The window's background is the system's application-workspace colour.
  void GetWindowClass(WNDCLASSA& wc) override;
  void SetChildLayoutMetrics(TWindow& child, const TLayoutMetrics& metrics);
  // False when the child had no metrics.
  bool RemoveChildLayoutMetrics(TWindow& child);
  // Places every child that has metrics.
  void Layout();
  // The rectangles Layout() gives, in the window's client coordinates, in
  // the order the metrics were set. A child whose constraints cannot be
  // met keeps its place.
  std::vector<TRect> ComputeLayout();
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Entry {
    TWindow* child;
    TLayoutMetrics metrics;
  };
  std::vector<Entry> entries_;
};
