// How the search command prints what it found: PATH:LINE: TEXT lines with
// their context, the files with matches (-l), their counts (-c) or JSON
// objects, plain or in colour. Outside JSON a PATH is printed as
// printable_name shows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/output.h"
#include "engine/match/regex.h"

namespace torvane {

// Byte offsets [first, second) of one match in its line.
using Span = std::pair<size_t, size_t>;

// Every match of `re` in `line`, in order; after an empty match the search
// goes on one byte later. Ends where the matcher gives up.
std::vector<Span> match_spans(std::string_view line, const Regex& re);

struct PrintStyle {
  bool color = false;
  bool json = false;
  bool files_with_matches = false;  // only each file's path, once
  bool count = false;               // only PATH:N per file with matches
  bool context = false;             // "--" between groups of lines
};

// One file's matching and context lines as the search prints them,
// formatted into one buffer, on whichever thread searches the file;
// SearchPrinter::lines() prints them. Lines are given in order. With
// PrintStyle::files_with_matches or count nothing is formatted.
class FileLines {
 public:
  FileLines(const PrintStyle& style, std::string_view path);

  // A matching line, "PATH:LINE: TEXT"; `spans` are its matches, in order
  // (needed for colour and JSON only).
  void match(int32_t line, std::string_view text, const std::vector<Span>& spans);
  // A context line, "PATH-LINE- TEXT".
  void context(int32_t line, std::string_view text);

  // The lines so far, each ended by a line feed, with "--" lines between
  // groups of context that do not follow each other. A prefix that ends
  // where a line's text ended is the output of the lines up to it.
  const std::string& text() const { return text_; }
  std::string& text() { return text_; }

 private:
  void line(int32_t line, char sep, std::string_view text,
            const std::vector<Span>* spans);

  PrintStyle style_;
  std::string path_;   // as given (JSON)
  std::string shown_;  // as printable_name shows it
  int32_t last_line_ = 0;  // 0: nothing formatted yet
  std::string text_;
};

class SearchPrinter {
 public:
  SearchPrinter(Output& out, PrintStyle style) : out_(out), style_(style) {}

  // The formatted lines of the next file (a prefix of FileLines::text()),
  // after a "--" line when context is shown and lines came before.
  void lines(std::string_view text);
  // The end of a file in which `matches` lines matched (at least one); it
  // prints the -l and -c lines.
  void file_done(std::string_view path, int64_t matches);
  // The JSON summary object; nothing in the other forms.
  void summary(int64_t matches, int64_t files);

 private:
  Output& out_;
  const PrintStyle style_;
  bool printed_ = false;  // lines came before
  std::string buf_;
};

}  // namespace torvane
