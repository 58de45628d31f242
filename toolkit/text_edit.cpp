/*
 * Finds word boundaries in UTF-8 text and keeps an undo history made of whole copies of a field's
 * state. The word functions step with utf8_prev and utf8_next, so they move by characters and not
 * by bytes. The history is two stacks: record pushes the state before an edit, and undo and redo
 * each trade the caller's state for the top of one stack, pushing the old state onto the other.
 */
#include "toolkit/text_edit.h"

#include <algorithm>

#include "sys/utf8.h"

namespace torvane {

bool word_char_at(std::string_view text, std::size_t i) {
  if (i >= text.size()) return false;
  const unsigned char c = static_cast<unsigned char>(text[i]);
  // Bytes from 0x80 up occur only inside multi-byte characters, so no decoding is needed.
  if (c >= 0x80) return true;
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z') || c == '_';
}

std::size_t word_left(std::string_view text, std::size_t i) {
  i = std::min(i, text.size());
  while (i > 0 && !word_char_at(text, utf8_prev(text, i))) i = utf8_prev(text, i);
  while (i > 0 && word_char_at(text, utf8_prev(text, i))) i = utf8_prev(text, i);
  return i;
}

std::size_t word_right(std::string_view text, std::size_t i) {
  while (i < text.size() && !word_char_at(text, i)) i = utf8_next(text, i);
  while (i < text.size() && word_char_at(text, i)) i = utf8_next(text, i);
  return std::min(i, text.size());
}

std::pair<std::size_t, std::size_t> word_at(std::string_view text,
                                            std::size_t i) {
  if (text.empty()) return {0, 0};
  i = utf8_floor(text, std::min(i, text.size()));
  // No character starts at the end, so the last one decides: in "ab cd", 5 becomes 4 and the
  // result is (3, 5).
  if (i == text.size()) i = utf8_prev(text, i);
  const bool word = word_char_at(text, i);
  std::size_t from = i;
  while (from > 0 && word_char_at(text, utf8_prev(text, from)) == word)
    from = utf8_prev(text, from);
  std::size_t to = utf8_next(text, i);
  while (to < text.size() && word_char_at(text, to) == word)
    to = utf8_next(text, to);
  return {from, to};
}

void EditHistory::record(const EditState& before, Kind kind) {
  redo_.clear();
  // The state before a run's first edit is already on the stack: typing "abc" pushes once, and one
  // undo removes all three letters.
  const bool merged = kind != Kind::kOther && kind == run_ && !undo_.empty();
  run_ = kind;
  if (merged) return;
  if (undo_.size() == kMaxSteps) undo_.erase(undo_.begin());
  undo_.push_back(before);
}

bool EditHistory::undo(EditState& now) {
  if (undo_.empty()) return false;
  redo_.push_back(std::move(now));
  now = std::move(undo_.back());
  undo_.pop_back();
  run_ = Kind::kOther;
  return true;
}

bool EditHistory::redo(EditState& now) {
  if (redo_.empty()) return false;
  undo_.push_back(std::move(now));
  now = std::move(redo_.back());
  redo_.pop_back();
  run_ = Kind::kOther;
  return true;
}

void EditHistory::clear() {
  undo_.clear();
  redo_.clear();
  run_ = Kind::kOther;
}

}  // namespace torvane
