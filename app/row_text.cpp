#include "app/row_text.h"

#include <algorithm>
#include <vector>

#include "app/text_marks.h"
#include "sys/path_text.h"
#include "sys/utf8.h"
#include "toolkit/paint.h"

namespace torvane {
namespace {

constexpr const char* kEllipsis = "\xe2\x80\xa6";
constexpr const char* kArrow = "   ->   ";

// The line as the characters shown, tabs expanded; `change` (a byte
// offset) comes back as the index of the character shown there.
std::vector<std::string_view> shown_chars(std::string_view text, int& change) {
  static constexpr std::string_view kSpace = " ";
  std::vector<std::string_view> out;
  int at = -1;
  for (std::size_t i = 0; i < text.size(); i = utf8_next(text, i)) {
    if (at < 0 && static_cast<int>(i) >= change) at = static_cast<int>(out.size());
    if (text[i] == '\t') {
      do out.push_back(kSpace);
      while (out.size() % kTabColumns != 0);
    } else {
      out.push_back(text.substr(i, utf8_next(text, i) - i));
    }
  }
  change = at < 0 ? static_cast<int>(out.size()) : at;
  return out;
}

// `width` characters of `chars` from `start`, with an ellipsis in place of
// the first and the last when the line goes on past them.
std::string window(const std::vector<std::string_view>& chars, int start,
                   int width) {
  const int n = static_cast<int>(chars.size());
  start = std::clamp(start, 0, std::max(0, n - width));
  const int end = std::min(n, start + width);
  std::string out;
  for (int i = start; i < end; ++i) {
    if ((i == start && start > 0) || (i == end - 1 && end < n)) {
      out += kEllipsis;
    } else {
      out += chars[static_cast<std::size_t>(i)];
    }
  }
  return out;
}

}  // namespace

std::string group_row_name(const FileGroup& g) {
  if (g.member.empty()) return path_text(text_path(g.path).filename());
  return path_text(text_path(g.archive).filename()) + "!" + g.member;
}

std::string match_row_text(int line, std::string_view old_text,
                           std::string_view new_text, int chars) {
  const std::string head = std::to_string(line) + ": ";
  const ChangedSpans c = changed_spans(old_text, new_text);
  int old_at = c.old_start, new_at = c.new_start;
  const auto olds = shown_chars(old_text, old_at);
  const auto news = shown_chars(new_text, new_at);
  const int side = std::max(
      1, (chars - static_cast<int>(head.size()) - static_cast<int>(std::string_view(kArrow).size())) / 2);
  // The change a third of the way into the window, so that what comes
  // before it is seen too; the new line's window starts at the same place.
  const int start = olds.size() <= static_cast<std::size_t>(side) &&
                            news.size() <= static_cast<std::size_t>(side)
                        ? 0
                        : std::max(0, old_at - side / 3);
  return head + window(olds, start, side) + kArrow + window(news, start, side);
}

}  // namespace torvane
