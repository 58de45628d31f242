// The X selections of one window, by the conventions every X program
// follows (ICCCM): CLIPBOARD for Ctrl+C, Ctrl+X and Ctrl+V, PRIMARY for the
// text last selected and the middle button. The window offers a text by
// owning the selection and answers other programs' requests for it; a
// paste converts the owner's selection into a property of the window.
// Texts are UTF-8 both ways.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "draw/xlib.h"

namespace torvane {

enum class Selection { kClipboard, kPrimary };

// The largest text a paste takes, in bytes.
constexpr std::size_t kMaxPaste = std::size_t{1} << 20;
// How long a paste waits for the owner at each step, in milliseconds.
constexpr int kPasteTimeoutMs = 500;

class Clipboard {
 public:
  // For `window`, whose event mask is the shell's (a paste adds
  // PropertyChangeMask while it reads an INCR transfer).
  Clipboard(Display* display, Window window);

  // Makes the window the owner of `which` with `text` as its content.
  void offer(Selection which, std::string text);

  // The text of `which`: the window's own offer, or what the owner gives
  // within kPasteTimeoutMs per step, INCR transfers included (asked for as
  // UTF8_STRING, then as STRING, which is Latin-1). Returns false with
  // nothing pasted when there is no owner, it does not answer in time, or
  // its text is not UTF-8, holds a NUL byte or is over kMaxPaste bytes; the
  // last three, and the timeout, are reported through `refused`.
  bool take(Selection which, std::string& text);

  // A selection event for the window: a SelectionRequest is answered
  // (TARGETS, UTF8_STRING, STRING and TEXT; any other target is refused),
  // a SelectionClear ends the window's ownership. Returns whether `e` was
  // one of them.
  bool handle(const XEvent& e);

  // The time of the user's last key or button event, which an offer is
  // stamped with (the shell keeps it).
  Time time = CurrentTime;
  // Given a short status text when a paste is refused.
  std::function<void(const std::string&)> refused;

 private:
  int index(Atom selection) const;  // 0, 1, or -1 for another selection
  Atom atom(Selection which) const { return which == Selection::kClipboard ? clipboard_ : primary_; }
  // Waits for an event of `type` on the window (for PropertyNotify: a new
  // value of the paste property) until kPasteTimeoutMs have passed.
  bool wait_for(int type, XEvent& out);
  // Converts `which` to `target` and reads the answer into `bytes`; false
  // when the owner refused the target or did not answer (`timed_out`).
  bool convert(Atom which, Atom target, std::string& bytes, Atom& type,
               bool& timed_out);
  void refuse(const std::string& why);

  Display* display_;
  Window window_;
  Atom clipboard_, primary_, targets_, utf8_, string_, text_, incr_, atom_,
      property_;
  std::string offered_[2];
  bool owned_[2] = {false, false};
};

}  // namespace torvane
