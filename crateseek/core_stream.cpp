/*
 * Cuts arriving output into pieces of at most one line and sends each to the record buffer or to
 * the kept text. The state lives between calls, so a record or a marked line may span several
 * append() calls. A mark record leaves a pending mark, which opens when the next text line starts
 * and is stored when that line ends.
 */
#include "crateseek/core_stream.h"

#include <charconv>

namespace torvane {

namespace {

constexpr char kRecord = '\x1e';
// No record is longer: five numbers and a word.
constexpr std::size_t kMaxRecord = 160;

// The tab-separated numbers of `text`, exactly `n` of them.
bool numbers(std::string_view text, int64_t* out, int n) {
  // For n = 2, "\t21\t27" gives 21 and 27, while "\t1\tx" fails at the x. from_chars accepts a
  // minus sign, so negative values are refused separately. On failure `out` may be partly filled.
  for (int i = 0; i < n; ++i) {
    if (text.empty() || text[0] != '\t') return false;
    text.remove_prefix(1);
    const auto r =
        std::from_chars(text.data(), text.data() + text.size(), out[i]);
    if (r.ec != std::errc() || out[i] < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(r.ptr - text.data()));
  }
  return text.empty();
}

}  // namespace

void CoreStream::append(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t lf = piece.find('\n');
    const std::size_t n = lf == std::string_view::npos ? piece.size() : lf + 1;
    line_piece(piece.substr(0, n));
    piece.remove_prefix(n);
  }
}

// A piece that ends at the first line feed, or holds none.
void CoreStream::line_piece(std::string_view piece) {
  // append() never passes an empty piece, which back() and piece[0] rely on.
  const bool ends_line = piece.back() == '\n';
  if (at_line_start_ && piece[0] == kRecord) in_record_ = true;
  if (in_record_) {
    record_.append(piece);
    if (ends_line) {
      record_.pop_back();
      if (!take_record(record_)) cap_.append(record_ + "\n");
      record_.clear();
      in_record_ = false;
    } else if (record_.size() > kMaxRecord) {
      // Gives up on the record, which bounds the buffer; the rest of the line follows as plain
      // text because at_line_start_ is then false.
      cap_.append(record_);
      record_.clear();
      in_record_ = false;
    }
  } else {
    if (at_line_start_) {
      // Moving the mark from pending to open ties it to this one line.
      mark_open_ = mark_pending_;
      mark_pending_ = false;
      line_start_ = cap_.kept().size();
    }
    cap_.append(piece);
    if (ends_line) close_mark(cap_.kept().size() - 1);
  }
  at_line_start_ = ends_line;
}

// The mark of the line that started at line_start_, when the line, kept up
// to `line_end`, holds it.
void CoreStream::close_mark(std::size_t line_end) {
  // With the line starting at byte 100, a mark of 21 to 27 is stored as 121 to 127. One that
  // reaches past the line's end is dropped.
  if (mark_open_ && !cap_.cut() && line_start_ + next_mark_.end <= line_end)
    marks_.push_back(
        {line_start_ + next_mark_.start, line_start_ + next_mark_.end});
  mark_open_ = false;
}

bool CoreStream::take_record(std::string_view line) {
  line.remove_prefix(1);
  int64_t v[4];
  constexpr std::string_view kProgress = "progress", kMark = "mark";
  if (line.starts_with(kProgress) &&
      numbers(line.substr(kProgress.size()), v, 4)) {
    // Written only after all four numbers parsed, so a malformed record leaves the last progress
    // standing.
    progress_ = {v[0], v[1], v[2], v[3], true};
    return true;
  }
  if (line.starts_with(kMark) && numbers(line.substr(kMark.size()), v, 2) &&
      v[0] < v[1]) {
    mark_pending_ = true;
    next_mark_ = {static_cast<std::size_t>(v[0]),
                  static_cast<std::size_t>(v[1])};
    return true;
  }
  return false;
}

void CoreStream::finish() {
  close_mark(cap_.kept().size());
  if (in_record_) cap_.append(record_);
  record_.clear();
  in_record_ = false;
}

}  // namespace torvane
