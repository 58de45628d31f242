// How the vantor-crateseek window lays its widgets out for a window size:
// the widgets named here move or stretch with the window's right and
// bottom edges; every other widget keeps the rectangle it was made with.
#pragma once

#include <span>
#include <string_view>

namespace torvane {

// One edge of a widget: `offset` pixels from the window's left or top
// edge, or with `from_far` that many pixels back from its right or bottom
// edge.
struct LayoutEdge {
  bool from_far;
  int offset;
  int at(int size) const { return from_far ? size - offset : offset; }
};

struct LayoutRow {
  const char* widget;  // the widget's name in the window
  LayoutEdge left, top, right, bottom;
};

// The rows, in the window's drawing order.
std::span<const LayoutRow> window_layout();

// The row of the widget of that name, or null for a widget that keeps the
// rectangle it was made with.
const LayoutRow* layout_row(std::string_view widget);

}  // namespace torvane
