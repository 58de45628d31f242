/*
 * Formats search results in two stages. FileLines builds the text of one file's matches and
 * context lines in memory, and SearchPrinter sends such blocks to the output with separators
 * between them. When only names or counts are wanted, the line methods do nothing and file_done()
 * prints instead.
 */
#include "console/search_printer.h"

#include <charconv>

#include "console/colors.h"
#include "console/json.h"
#include "engine/match/printable.h"

namespace torvane {

std::vector<Span> match_spans(std::string_view line, const Regex& re) {
  std::vector<Span> spans;
  Match m;
  size_t pos = 0;
  // The position may equal the line's length, so that an empty match at the very end is found. Any
  // status other than a match ends the loop.
  while (pos <= line.size() && re.search(line, pos, &m) == MatchStatus::kMatch) {
    spans.emplace_back(m.start(), m.end());
    // After an empty match the search moves on by one byte, or it would find the same place
    // forever: x* on "ab" gives (0,0), (1,1) and (2,2).
    pos = m.end() > m.start() ? m.end() : m.end() + 1;
  }
  return spans;
}

FileLines::FileLines(const PrintStyle& style, std::string_view path)
    : style_(style), path_(path) {
  if (!style_.json && !style_.files_with_matches && !style_.count)
    shown_ = printable_name(path);
}

void FileLines::line(int32_t number, char sep, std::string_view text,
                     const std::vector<Span>* spans) {
  std::string& out = text_;
  if (style_.json) {
    // The separator also tells the kinds of line apart: ':' marks a match and '-' a context line.
    out += sep == ':' ? "{\"type\":\"match\"," : "{\"type\":\"context\",";
    append_json_text(out, "path", path_);
    out += ",\"line\":" + std::to_string(number) + ",";
    append_json_text(out, "text", text);
    if (spans != nullptr) {
      out += ",\"submatches\":[";
      for (size_t i = 0; i < spans->size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"start\":" + std::to_string((*spans)[i].first) +
               ",\"end\":" + std::to_string((*spans)[i].second) + "}";
      }
      out += ']';
    }
    out += "}\n";
    return;
  }
  // "--" before a line that does not follow the last one.
  if (style_.context && last_line_ != 0 && number != last_line_ + 1)
    out += "--\n";
  last_line_ = number;
  const bool c = style_.color;
  // A name can neither forge a line nor drive the terminal.
  append_colored(out, c, kPathColor, shown_);
  out += sep;
  char digits[16];
  const auto res = std::to_chars(digits, digits + sizeof digits, number);
  append_colored(out, c, kLineColor,
                 std::string_view(digits, static_cast<size_t>(res.ptr - digits)));
  out += sep;
  out += ' ';
  if (c && spans != nullptr) {
    size_t done = 0;
    // The spans must be in order and must not overlap, since the plain text between them is
    // measured from the end of the last one. For "foo bar" with (4,7), "foo " is copied plain and
    // "bar" coloured.
    for (const Span& s : *spans) {
      if (s.first == s.second) continue;
      out.append(text.substr(done, s.first - done));
      append_colored(out, true, kMatchColor,
                     text.substr(s.first, s.second - s.first));
      done = s.second;
    }
    out.append(text.substr(done));
  } else {
    out += text;
  }
  out += '\n';
}

void FileLines::match(int32_t number, std::string_view text,
                      const std::vector<Span>& spans) {
  if (style_.files_with_matches || style_.count) return;
  line(number, ':', text, &spans);
}

void FileLines::context(int32_t number, std::string_view text) {
  if (style_.files_with_matches || style_.count) return;
  line(number, '-', text, nullptr);
}

void SearchPrinter::lines(std::string_view text) {
  if (text.empty()) return;
  // FileLines puts no separator before its first line, so the one between two blocks is added
  // here.
  if (style_.context && !style_.json && printed_) out_.append("--\n");
  printed_ = true;
  out_.append(text);
}

void SearchPrinter::file_done(std::string_view path, int64_t matches) {
  if (!style_.files_with_matches && !style_.count) return;
  buf_.clear();
  append_colored(buf_, style_.color, kPathColor, printable_name(path));
  // With both modes on, the count is still added. A count of 0 is printed like any other.
  if (style_.count) buf_ += ":" + std::to_string(matches);
  buf_ += '\n';
  out_.append(buf_);
}

void SearchPrinter::summary(int64_t matches, int64_t files) {
  if (!style_.json) return;
  out_.append("{\"type\":\"summary\",\"matches\":" + std::to_string(matches) +
              ",\"files\":" + std::to_string(files) + "}\n");
}

}  // namespace torvane
