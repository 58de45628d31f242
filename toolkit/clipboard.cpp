/*
 * Holds the text this window offers on the two selections and fetches other programs' text for a
 * paste. offer() stores a text and claims the selection, and handle() serves requests from that
 * stored copy until a SelectionClear empties it. take() uses the same copy while the window owns
 * the selection; otherwise it blocks in convert(), which polls through wait_for(). offered_ and
 * owned_ share their slots, 0 for CLIPBOARD and 1 for PRIMARY. Text is kept as UTF-8 and becomes
 * Latin-1 only in a STRING answer.
 */
#include "toolkit/clipboard.h"

#include <chrono>
#include <thread>
#include <utility>

#include "toolkit/event_loop.h"
#include "toolkit/shell_window.h"
#include "sys/utf8.h"

namespace torvane {
namespace {

// UTF-8 as Latin-1 for a STRING request: characters beyond U+00FF as "?".
std::string to_latin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    // Steps by whole characters, so the bytes C3 A9 become the single byte E9, and the three bytes
    // of a euro sign become one "?".
    const Utf8Char c = utf8_decode(utf8, i);
    out += c.cp <= 0xFF ? static_cast<char>(c.cp) : '?';
    i += static_cast<std::size_t>(c.len);
  }
  return out;
}

std::string from_latin1(const std::string& latin1) {
  std::string out;
  // Latin-1 bytes equal their code points. The cast keeps bytes from 0x80 up from turning negative
  // where char is signed: E9 is appended as U+00E9, the bytes C3 A9.
  for (char c : latin1) utf8_append(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace

Clipboard::Clipboard(Display* display, Window window)
    : display_(display), window_(window) {
  clipboard_ = XInternAtom(display, "CLIPBOARD", False);
  primary_ = XInternAtom(display, "PRIMARY", False);
  targets_ = XInternAtom(display, "TARGETS", False);
  utf8_ = XInternAtom(display, "UTF8_STRING", False);
  string_ = XInternAtom(display, "STRING", False);
  text_ = XInternAtom(display, "TEXT", False);
  incr_ = XInternAtom(display, "INCR", False);
  atom_ = XInternAtom(display, "ATOM", False);
  property_ = XInternAtom(display, "TORVANE_PASTE", False);
}

int Clipboard::index(Atom selection) const {
  if (selection == clipboard_) return 0;
  if (selection == primary_) return 1;
  return -1;
}

void Clipboard::offer(Selection which, std::string text) {
  const int i = which == Selection::kClipboard ? 0 : 1;
  offered_[i] = std::move(text);
  XSetSelectionOwner(display_, atom(which), window_, time);
  // The server ignores a claim whose time is older than the selection's last change, so ownership
  // is read back rather than assumed. After a failed claim the text stays stored but is not
  // served, since handle() and take() check owned_ first.
  owned_[i] = XGetSelectionOwner(display_, atom(which)) == window_;
}

bool Clipboard::handle(const XEvent& e) {
  if (e.type == SelectionClear) {
    const int i = index(e.xselectionclear.selection);
    if (i >= 0) {
      owned_[i] = false;
      offered_[i].clear();
    }
    return true;
  }
  if (e.type != SelectionRequest) return false;
  const XSelectionRequestEvent& r = e.xselectionrequest;
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display_;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  // The reply starts out as a refusal. Only a branch that has written the property replaces None,
  // so an unknown target or a selection not owned here still gets an answer and the requestor need
  // not wait for its timeout.
  reply.xselection.property = None;
  const int i = index(r.selection);
  // A requestor that names no property is an old one: the target is the
  // property.
  const Atom property = r.property != None ? r.property : r.target;
  if (i >= 0 && owned_[i]) {
    const std::string& text = offered_[i];
    if (r.target == targets_) {
      // Xlib takes format 32 data as an array of C longs, which is what Atom is, so the array goes
      // in as it stands; the 4 counts items, not bytes.
      const Atom offered[] = {targets_, utf8_, string_, text_};
      XChangeProperty(display_, r.requestor, property, atom_, 32,
                      PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 4);
      reply.xselection.property = property;
    } else if (r.target == utf8_ || r.target == text_ ||
               r.target == string_) {
      // TEXT leaves the encoding to the owner; it is answered with the UTF-8 bytes and typed
      // UTF8_STRING.
      const bool latin1 = r.target == string_;
      const std::string bytes = latin1 ? to_latin1(text) : text;
      XChangeProperty(display_, r.requestor, property,
                      latin1 ? string_ : utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
      reply.xselection.property = property;
    }
  }
  // Sent after the property is written, so the data is there when the requestor is notified. The
  // flush keeps the reply from sitting in Xlib's output buffer.
  XSendEvent(display_, r.requestor, False, 0, &reply);
  XFlush(display_);
  return true;
}

bool Clipboard::wait_for(int type, XEvent& out) {
  const int64_t deadline = steady_ms() + kPasteTimeoutMs;
  while (true) {
    // Removes only events of this type from the queue; the others stay for the event loop.
    // PropertyNotify events for deletions or other properties are dropped here. The queue is
    // drained before the deadline is tested, so an event already received still counts.
    while (XCheckTypedWindowEvent(display_, window_, type, &out)) {
      if (type != PropertyNotify ||
          (out.xproperty.atom == property_ &&
           out.xproperty.state == PropertyNewValue))
        return true;
    }
    if (steady_ms() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool Clipboard::convert(Atom which, Atom target, std::string& bytes,
                        Atom& type, bool& timed_out) {
  bytes.clear();
  timed_out = false;
  // Clears what an earlier paste may have left, so that it can't be read as this answer.
  XDeleteProperty(display_, window_, property_);
  XConvertSelection(display_, which, target, property_, window_, time);
  XFlush(display_);
  XEvent e;
  // Skips an answer for the other selection, such as a late one from a paste that timed out. Each
  // pass waits with a fresh deadline.
  do {
    if (!wait_for(SelectionNotify, e)) {
      timed_out = true;
      return false;
    }
  } while (e.xselection.selection != which);
  // A refusal leaves timed_out false, which lets take() try another target.
  if (e.xselection.property == None) return false;

  // Reads the property whole, deleting it (which, during an INCR
  // transfer, asks the owner for the next piece).
  auto read = [&](std::string& into, Atom& got) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 4-byte units: 1048576 / 4 + 1 = 262145 units, or 1048580 bytes, just enough
    // to show that a text is over the limit. The server deletes the property only when the read
    // reaches its end.
    if (XGetWindowProperty(display_, window_, property_, 0,
                           static_cast<long>(kMaxPaste / 4 + 1), True,
                           AnyPropertyType, &actual, &format, &count, &after,
                           &data) != Success)
      return false;
    got = actual;
    if (data != nullptr) {
      // Format 32 items arrive as C longs, 8 bytes each on 64-bit Linux, though they are 4 bytes
      // in the property.
      const std::size_t unit = format == 32 ? sizeof(long) : format / 8;
      into.append(reinterpret_cast<const char*>(data), count * unit);
      XFree(data);
    }
    return after == 0 || into.size() > kMaxPaste;
  };
  if (!read(bytes, type)) return false;
  if (type != incr_) return true;
  // The INCR value is only a size hint, not text, so it is dropped. Reading it also deleted it,
  // which asked for the first piece; the real type comes with the pieces.
  bytes.clear();
  type = None;
  while (bytes.size() <= kMaxPaste) {
    if (!wait_for(PropertyNotify, e)) {
      timed_out = true;
      return false;
    }
    std::string piece;
    Atom piece_type = None;
    if (!read(piece, piece_type)) return false;
    // A new value seen before the last delete was made has gone already.
    if (piece_type == None) continue;
    // A piece that has a type but no bytes marks the end of the transfer.
    if (piece.empty()) return true;
    type = piece_type;
    bytes += piece;
  }
  return true;  // over the limit: take() refuses it
}

void Clipboard::refuse(const std::string& why) {
  if (refused) refused(why);
}

bool Clipboard::take(Selection which, std::string& text) {
  const int i = which == Selection::kClipboard ? 0 : 1;
  std::string bytes;
  // The window's own offer is read directly. A request to itself would time out, since convert()
  // doesn't call handle() while it waits.
  if (owned_[i]) {
    bytes = offered_[i];
  } else {
    const Atom sel = atom(which);
    if (XGetSelectionOwner(display_, sel) == None) return false;
    // PropertyNotify tells when the owner has put the next piece of an
    // INCR transfer; it must be selected before the first is deleted.
    XSelectInput(display_, window_, kShellEventMask | PropertyChangeMask);
    Atom type = None;
    bool timed_out = false;
    bool got = convert(sel, utf8_, bytes, type, timed_out);
    // STRING is tried only after a prompt failure; an owner that timed out isn't given a second
    // wait.
    if (!got && !timed_out) got = convert(sel, string_, bytes, type, timed_out);
    XSelectInput(display_, window_, kShellEventMask);
    // Removes what an unfinished read left behind, such as the rest of a text over the limit.
    XDeleteProperty(display_, window_, property_);
    if (timed_out) {
      refuse("paste: the clipboard's owner did not answer");
      return false;
    }
    if (!got) return false;
    // The type of the answer decides, not the target asked for.
    if (type == string_) bytes = from_latin1(bytes);
  }
  // The size is checked after conversion to UTF-8: 600000 Latin-1 bytes of E9 grow to 1200000 and
  // are refused. The window's own offer passes the same checks.
  if (bytes.size() > kMaxPaste) {
    refuse("paste refused: the text is over 1 MiB");
    return false;
  }
  if (bytes.find('\0') != std::string::npos) {
    refuse("paste refused: the text holds NUL bytes");
    return false;
  }
  if (!utf8_valid(bytes)) {
    refuse("paste refused: the text is not UTF-8");
    return false;
  }
  // Assigned only once every check has passed, so the caller's text is unchanged whenever false is
  // returned.
  text = std::move(bytes);
  return true;
}

}  // namespace torvane
