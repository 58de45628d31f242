#include "engine/match/searcher.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace torvane {

namespace {

size_t line_end(std::string_view buf, size_t from) {
  const void* nl = std::memchr(buf.data() + from, '\n', buf.size() - from);
  return nl == nullptr ? buf.size()
                       : static_cast<const char*>(nl) - buf.data();
}

// Searches every line of `buf` on its own, from the line that starts at
// `pos` (numbered `line`) on. Returns false when `on_line` stopped.
bool per_line(std::string_view buf, size_t pos, int32_t line, const Regex& re,
              const LineVisitor& on_line, const LimitVisitor& on_limit) {
  Match m;
  while (pos < buf.size()) {
    const size_t end = line_end(buf, pos);
    const std::string_view text = buf.substr(pos, end - pos);
    const MatchStatus st = re.search(text, 0, &m);
    if (st == MatchStatus::kLimit) on_limit(line);
    if (st == MatchStatus::kMatch && !on_line(line, text)) return false;
    pos = end + 1;
    ++line;
  }
  return true;
}

// The lines of `buf` (pieces between line feeds, a trailing empty piece
// excluded) that hold a match, found by searching `buf` as a whole.
bool buffer_search(std::string_view buf, const Regex& re,
                   const LineVisitor& on_line, const LimitVisitor& on_limit) {
  Match m;
  size_t pos = 0;  // always the start of a line
  int32_t line = 1;
  while (pos < buf.size()) {
    const MatchStatus st = re.search_lines(buf, pos, &m);
    if (st == MatchStatus::kNoMatch) return true;
    if (st == MatchStatus::kLimit)
      return per_line(buf, pos, line, re, on_line, on_limit);
    const size_t hit = m.start();
    const size_t nl = buf.substr(pos, hit - pos).rfind('\n');
    const size_t start = nl == std::string_view::npos ? pos : pos + nl + 1;
    line += count_line_feeds(buf.substr(pos, start - pos));
    const size_t end = line_end(buf, hit);
    if (!on_line(line, buf.substr(start, end - start))) return false;
    pos = end + 1;
    ++line;
  }
  return true;
}

}  // namespace

// Eight bytes at a time.
int32_t count_line_feeds(std::string_view text) {
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
  constexpr uint64_t kFeeds = 0x0a0a0a0a0a0a0a0aULL;
  int64_t n = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const uint64_t x = word ^ kFeeds;  // a zero byte for each line feed
    // The high bit of each byte that is zero, and of no other; then the
    // sum of those bits, gathered in the top byte.
    const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    n += static_cast<int64_t>(((zero >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; i < text.size(); ++i) n += text[i] == '\n';
  return static_cast<int32_t>(n);
}

std::string limit_warning(const std::string& path, int32_t line) {
  return path + ":" + std::to_string(line) +
         ": pattern too complex for this line, skipped";
}

bool for_each_matching_line(std::string_view content, const Regex& re,
                            LineForm form, const LineVisitor& on_line,
                            const LimitVisitor& on_limit) {
  if (content.empty()) return true;
  if (form == LineForm::kKeepCR ||
      std::memchr(content.data(), '\r', content.size()) == nullptr)
    return buffer_search(content, re, on_line, on_limit);

  // Remove one carriage return at the end of every line; the line numbers
  // stay those of `content`.
  std::string stripped;
  stripped.reserve(content.size());
  size_t pos = 0;
  while (pos < content.size()) {
    const size_t end = line_end(content, pos);
    size_t text_end = end;
    if (text_end > pos && content[text_end - 1] == '\r') --text_end;
    stripped.append(content, pos, text_end - pos);
    if (end < content.size()) stripped += '\n';
    pos = end + 1;
  }
  // A final piece that held only a carriage return is still a line, now
  // empty, which the buffer search would take for the piece after the last
  // line feed.
  const bool lone_cr_last = content.back() == '\r' &&
                            (content.size() == 1 ||
                             content[content.size() - 2] == '\n');
  if (!buffer_search(stripped, re, on_line, on_limit)) return false;
  if (!lone_cr_last) return true;
  const int32_t last = count_line_feeds(content) + 1;
  Match m;
  const MatchStatus st = re.search(std::string_view(), 0, &m);
  if (st == MatchStatus::kLimit) on_limit(last);
  if (st == MatchStatus::kMatch) return on_line(last, std::string_view());
  return true;
}

}  // namespace torvane
