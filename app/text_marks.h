// How the preview marks what it shows: the named styles of the diff lines,
// the changed spans and the matches, and the marks a listing or diff gets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/match/regex.h"
#include "toolkit/contrast.h"
#include "toolkit/style.h"
#include "toolkit/style_manager.h"
#include "toolkit/text_view.h"

namespace torvane {

// One named style of the preview: text colour on background colour.
struct MarkStyle {
  const char* name;
  Srgb bg;
  Srgb fg;
};

// The preview's styles: a removed line and an added line, the changed span
// inside each, the "--- path:line" header and a match in a listing. Each
// keeps a contrast of at least 4.5:1 between its text and its background.
inline constexpr MarkStyle kMarkStyles[] = {
    {"diff-del", {255, 226, 226}, {20, 20, 20}},
    {"diff-add", {222, 246, 222}, {20, 20, 20}},
    {"diff-del-change", {246, 166, 166}, {20, 20, 20}},
    {"diff-add-change", {150, 222, 150}, {20, 20, 20}},
    {"diff-header", {255, 255, 255}, {88, 88, 110}},
    {"match", {255, 222, 110}, {20, 20, 20}},
};

// Registers kMarkStyles on the manager in the font `font_name`, with square
// corners; the current style stays as it is. Returns false when a style
// could not be registered, with `err` holding add_style_ex's reason for
// each such style, one a line.
bool add_mark_styles(SStyle_Manager& manager, const std::string& font_name,
                     std::string& err);

// The byte span [start, end) of `old_text` and of `new_text` that differ:
// what lies between their longest common start and longest common end, on
// character boundaries.
struct ChangedSpans {
  int old_start, old_end, new_start, new_end;
};
ChangedSpans changed_spans(std::string_view old_text, std::string_view new_text);

// Appends to `marks` a mark in style "match" over each match of `re` in
// the line `line`, which starts at byte `at` of the text.
void mark_matches(const Regex& re, std::string_view line, int at,
                  std::vector<TextMark>& marks);

}  // namespace torvane
