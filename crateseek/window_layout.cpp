/*
 * Holds the table that ties the widgets that follow the window's right or bottom edge to its size,
 * and hands it out whole or one row by name. No rectangle is computed here: a caller puts the
 * width or height into each edge's at().
 */
#include "crateseek/window_layout.h"

namespace torvane {

namespace {

constexpr LayoutEdge near(int offset) { return {false, offset}; }
constexpr LayoutEdge far(int offset) { return {true, offset}; }

// At a width of 1280 the "search" row spans x 990 to 1120: both its edges count back from the
// right, so the button moves without stretching.
constexpr LayoutRow kRows[] = {
    {"title", near(24), near(16), far(24), near(50)},
    {"subtitle", near(24), near(50), far(24), near(72)},
    {"archive_field", near(180), near(84), far(300), near(118)},
    {"search", far(290), near(84), far(160), near(118)},
    {"list", far(150), near(84), far(20), near(118)},
    {"formats", far(290), near(128), far(160), near(162)},
    {"extract", far(150), near(128), far(20), near(162)},
    {"extract_caption", far(450), near(176), far(350), near(202)},
    {"extract_field", far(340), near(174), far(20), near(204)},
    {"progress", near(24), near(240), far(134), near(260)},
    {"cancel", far(124), near(236), far(24), near(264)},
    {"output", near(24), near(272), far(24), far(54)},
    {"status", near(24), far(44), far(24), far(20)},
};

}  // namespace

std::span<const LayoutRow> window_layout() { return kRows; }

// A null result is a normal answer, so callers must test for it.
const LayoutRow* layout_row(std::string_view widget) {
  for (const LayoutRow& row : kRows) {
    if (widget == row.widget) return &row;
  }
  return nullptr;
}

}  // namespace torvane
