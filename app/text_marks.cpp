#include "app/text_marks.h"

#include <algorithm>

#include "sys/utf8.h"

namespace torvane {

bool add_mark_styles(SStyle_Manager& manager, const std::string& font_name,
                     std::string& err) {
  std::string failures, why;
  for (const MarkStyle& m : kMarkStyles) {
    if (!manager.add_style_ex(m.name, m.bg, m.bg, m.fg, m.fg, 0, 1, font_name,
                              why))
      failures += why + "\n";
  }
  if (failures.empty()) return true;
  err = failures;
  return false;
}

ChangedSpans changed_spans(std::string_view a, std::string_view b) {
  std::size_t pre = 0;
  while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
  pre = std::min(utf8_floor(a, pre), utf8_floor(b, pre));
  std::size_t post = 0;
  while (post < a.size() - pre && post < b.size() - pre &&
         a[a.size() - 1 - post] == b[b.size() - 1 - post]) {
    ++post;
  }
  // Move the common end forward to a boundary of both texts.
  while (post > 0 && (utf8_floor(a, a.size() - post) != a.size() - post ||
                      utf8_floor(b, b.size() - post) != b.size() - post)) {
    --post;
  }
  return {static_cast<int>(pre), static_cast<int>(a.size() - post),
          static_cast<int>(pre), static_cast<int>(b.size() - post)};
}

void mark_matches(const Regex& re, std::string_view line, int at,
                  std::vector<TextMark>& marks) {
  std::size_t pos = 0;
  Match m;
  while (pos <= line.size() && re.search(line, pos, &m) == MatchStatus::kMatch) {
    const Match::Span& g = m.groups[0];
    if (g.end > g.start) {
      marks.push_back({at + static_cast<int>(g.start), at + static_cast<int>(g.end),
                       "match", false});
    }
    pos = g.end > g.start ? g.end : utf8_next(line, g.end);
    if (g.end >= line.size() && g.end == g.start) break;
  }
}

}  // namespace torvane
