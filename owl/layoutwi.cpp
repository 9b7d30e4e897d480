/*
 * Turns the constraints kept for each child into rectangles and moves the child windows to them.
 * ComputeLayout() only calculates: it collects known edges per child, resolves constraints in
 * repeated passes and returns one rectangle per entry. Layout() applies that result by index, so
 * entries_ must keep its order between the two. WindowProc() runs the whole path again on WM_SIZE.
 */
#include "layoutwi.h"

#include <optional>

namespace {

// What is known so far of one child's rectangle, by edge (TEdge).
struct Known {
  // Indexed directly by TEdge, so lmHeight has to stay the last enumerator.
  std::optional<int> edge[lmHeight + 1];

  std::optional<int> Edge(TEdge e) const { return edge[e]; }
  std::optional<int>& Slot(TEdge e) { return edge[e]; }
  // Completes each axis when two of its three values are known.
  void Derive() {
    Complete(edge[lmLeft], edge[lmRight], edge[lmWidth]);
    Complete(edge[lmTop], edge[lmBottom], edge[lmHeight]);
  }
  // Fills only the missing value and never changes a known one. With left 5 and width 63, right
  // becomes 68.
  static void Complete(std::optional<int>& lo, std::optional<int>& hi, std::optional<int>& size) {
    if (lo && hi && !size) size = *hi - *lo;
    if (lo && size && !hi) hi = *lo + *size;
    if (hi && size && !lo) lo = *hi - *size;
  }
  static Known Of(const TRect& r) {
    Known k;
    k.edge[lmLeft] = r.left;
    k.edge[lmTop] = r.top;
    k.edge[lmRight] = r.right;
    k.edge[lmBottom] = r.bottom;
    k.Derive();
    return k;
  }
};

// The child's rectangle in its parent's client coordinates.
TRect PlaceOf(const TWindow& child) {
  TRect r = child.GetWindowRect();
  // Two points are mapped because the rectangle is passed as its two corners. Without a parent
  // window the result stays in screen coordinates.
  if (child.Parent && child.Parent->Handle) {
    ::MapWindowPoints(nullptr, child.Parent->Handle, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

}  // namespace

TLayoutWindow::TLayoutWindow(TWindow* parent, const char* title) : TWindow(parent, title) {
  // Keeps the window's own painting from drawing over its children.
  Attr.Style |= WS_CLIPCHILDREN;
}

void TLayoutWindow::GetWindowClass(WNDCLASSA& wc) {
  TWindow::GetWindowClass(wc);
  // A class background given as a system colour is the colour's index plus 1.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
}

void TLayoutWindow::SetChildLayoutMetrics(TWindow& child, const TLayoutMetrics& metrics) {
  // A child has at most one entry: new metrics replace the old ones in place, which keeps its
  // position in the order.
  for (Entry& e : entries_) {
    if (e.child == &child) {
      e.metrics = metrics;
      return;
    }
  }
  entries_.push_back({&child, metrics});
}

bool TLayoutWindow::RemoveChildLayoutMetrics(TWindow& child) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].child == &child) {
      entries_.erase(entries_.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

std::vector<TRect> TLayoutWindow::ComputeLayout() {
  const TRect client = GetClientRect();
  const size_t n = entries_.size();
  std::vector<Known> known(n);
  // Four flags per child, in the order X, Y, Width, Height; each constraint is applied once.
  std::vector<bool> done(n * 4, false);

  // An empty result means "not known yet" and occurs only for children with metrics. Another
  // window without metrics answers from its present place.
  auto edgeOf = [&](TWindow* win, TEdge edge) -> std::optional<int> {
    if (win == lmParent || win == this) return Known::Of(client).Edge(edge);
    for (size_t i = 0; i < n; ++i) {
      if (entries_[i].child == win) return known[i].Edge(edge);
    }
    return Known::Of(PlaceOf(*win)).Edge(edge);
  };
  auto apply = [&](size_t i, const TLayoutConstraint& c) -> bool {
    int value;
    if (c.Relationship == lmAsIs) {
      // The present rectangle has all six values, so this never waits.
      value = *Known::Of(PlaceOf(*entries_[i].child)).Edge(c.MyEdge);
    } else {
      std::optional<int> other = edgeOf(c.RelWin, c.OtherEdge);
      if (!other) return false;
      switch (c.Relationship) {
        // Integer division drops the fraction: 70 percent of a height of 90 is 63.
        case lmPercentOf: value = *other * c.Value / 100; break;
        case lmLeftOf: value = *other - c.Value; break;
        case lmRightOf: value = *other + c.Value; break;
        default: value = *other; break;
      }
    }
    known[i].Slot(c.MyEdge) = value;
    // Deriving at once lets later constraints in the same pass use the completed axis, such as a
    // width taken from the child's own height.
    known[i].Derive();
    return true;
  };

  // Each pass meets what it can; a constraint waits for the edges it
  // refers to.
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t i = 0; i < n; ++i) {
      const TLayoutMetrics& m = entries_[i].metrics;
      const TLayoutConstraint* constraints[4] = {&m.X, &m.Y, &m.Width, &m.Height};
      for (int k = 0; k < 4; ++k) {
        if (!done[i * 4 + k] && apply(i, *constraints[k])) {
          done[i * 4 + k] = true;
          progress = true;
        }
      }
    }
  }

  std::vector<TRect> places;
  for (size_t i = 0; i < n; ++i) {
    const Known& k = known[i];
    TRect r = PlaceOf(*entries_[i].child);
    // All four edges are needed; a partly resolved child keeps its whole present rectangle.
    if (k.Edge(lmLeft) && k.Edge(lmTop) && k.Edge(lmRight) && k.Edge(lmBottom)) {
      r = TRect(*k.Edge(lmLeft), *k.Edge(lmTop), *k.Edge(lmRight), *k.Edge(lmBottom));
    }
    places.push_back(r);
  }
  return places;
}

void TLayoutWindow::Layout() {
  std::vector<TRect> places = ComputeLayout();
  for (size_t i = 0; i < places.size(); ++i) {
    TWindow* child = entries_[i].child;
    if (child->Handle) {
      const TRect& r = places[i];
      ::MoveWindow(child->Handle, r.left, r.top, r.Width(), r.Height(), TRUE);
    }
  }
}

LRESULT TLayoutWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE) Layout();
  return TWindow::WindowProc(msg, wParam, lParam);
}
