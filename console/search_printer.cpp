#include "console/search_printer.h"

#include "console/colors.h"
#include "console/json.h"
#include "engine/match/printable.h"

namespace torvane {

std::vector<Span> match_spans(std::string_view line, const Regex& re) {
  std::vector<Span> spans;
  Match m;
  size_t pos = 0;
  while (pos <= line.size() && re.search(line, pos, &m) == MatchStatus::kMatch) {
    spans.emplace_back(m.start(), m.end());
    pos = m.end() > m.start() ? m.end() : m.end() + 1;
  }
  return spans;
}

void SearchPrinter::separate(std::string_view path, int32_t line) {
  if (style_.context && last_line_ != 0 &&
      (line != last_line_ + 1 || path != last_path_))
    out_.append("--\n");
  if (path != last_path_) last_path_ = path;
  last_line_ = line;
}

void SearchPrinter::line(std::string_view path, int32_t number, char sep,
                         std::string_view text, const std::vector<Span>* spans) {
  buf_.clear();
  if (style_.json) {
    buf_ += sep == ':' ? "{\"type\":\"match\"," : "{\"type\":\"context\",";
    append_json_text(buf_, "path", path);
    buf_ += ",\"line\":" + std::to_string(number) + ",";
    append_json_text(buf_, "text", text);
    if (spans != nullptr) {
      buf_ += ",\"submatches\":[";
      for (size_t i = 0; i < spans->size(); ++i) {
        if (i > 0) buf_ += ',';
        buf_ += "{\"start\":" + std::to_string((*spans)[i].first) +
                ",\"end\":" + std::to_string((*spans)[i].second) + "}";
      }
      buf_ += ']';
    }
    buf_ += "}\n";
    out_.append(buf_);
    return;
  }
  separate(path, number);
  const bool c = style_.color;
  // A name can neither forge a line nor drive the terminal.
  append_colored(buf_, c, kPathColor, printable_name(path));
  buf_ += sep;
  append_colored(buf_, c, kLineColor, std::to_string(number));
  buf_ += sep;
  buf_ += ' ';
  if (c && spans != nullptr) {
    size_t done = 0;
    for (const Span& s : *spans) {
      if (s.first == s.second) continue;
      buf_.append(text.substr(done, s.first - done));
      append_colored(buf_, true, kMatchColor,
                     text.substr(s.first, s.second - s.first));
      done = s.second;
    }
    buf_.append(text.substr(done));
  } else {
    buf_ += text;
  }
  buf_ += '\n';
  out_.append(buf_);
}

void SearchPrinter::match(std::string_view path, int32_t number,
                          std::string_view text, const std::vector<Span>& spans) {
  if (style_.files_with_matches || style_.count) return;
  line(path, number, ':', text, &spans);
}

void SearchPrinter::context(std::string_view path, int32_t number,
                            std::string_view text) {
  if (style_.files_with_matches || style_.count) return;
  line(path, number, '-', text, nullptr);
}

void SearchPrinter::file_done(std::string_view path, int64_t matches) {
  if (!style_.files_with_matches && !style_.count) return;
  buf_.clear();
  append_colored(buf_, style_.color, kPathColor, printable_name(path));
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
