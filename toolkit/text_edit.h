// The editing rules the text widgets share: words, for Ctrl+arrows,
// Ctrl+BackSpace/Delete and double clicks, and the undo history of an
// entry. Byte indexes are character boundaries (sys/utf8.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane {

// Two presses at one place within this many milliseconds are a double
// click.
constexpr int64_t kDoubleClickMs = 400;

// Whether the character at i is part of a word: an ASCII letter, digit or
// underscore, or any character beyond ASCII.
bool word_char_at(std::string_view text, std::size_t i);

// Ctrl+Left: the start of the word before i (past any non-word characters
// first); 0 when there is none.
std::size_t word_left(std::string_view text, std::size_t i);

// Ctrl+Right: the end of the word after i (past any non-word characters
// first); text.size() when there is none.
std::size_t word_right(std::string_view text, std::size_t i);

// A double click at i: the run of word characters, or of other characters,
// that holds the character at i (the one before i at the end of the text);
// (i, i) in an empty text.
std::pair<std::size_t, std::size_t> word_at(std::string_view text,
                                            std::size_t i);

// What an edit leaves: the text, the cursor and the selection's anchor.
struct EditState {
  std::string text;
  int cursor = 0;
  int anchor = 0;
};

// The undo history of one field: the states before each edit, and the ones
// undone since. Typing (and deleting) character by character is one step
// until another kind of edit or a cursor move breaks the run; every other
// edit is a step of its own. Holds at most kMaxSteps steps,
// dropping the oldest.
class EditHistory {
 public:
  static constexpr std::size_t kMaxSteps = 100;

  // The kinds of edit; runs of kType, or of kDelete, are merged.
  enum class Kind { kType, kDelete, kOther };

  // Records `before` as the state an edit of `kind` starts from, and drops
  // what was undone.
  void record(const EditState& before, Kind kind);
  // Ends the current run, so that the next typing is a step of its own.
  void break_run() { run_ = Kind::kOther; }
  // Moves `now` onto the redo list and returns the state before the last
  // step in it; false, changing nothing, when there is nothing to undo.
  bool undo(EditState& now);
  // The reverse of undo.
  bool redo(EditState& now);
  // Forgets every step (the text was replaced from outside).
  void clear();

 private:
  std::vector<EditState> undo_;
  std::vector<EditState> redo_;
  Kind run_ = Kind::kOther;
};

}  // namespace torvane
