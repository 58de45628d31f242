// The window shell: what every top-level window of the toolkit does alike.
// A window class derives from Shell<itself>; the base holds the X resources
// of a window made by open_shell_window, its size and the flags the event
// loop (toolkit/event_loop.h) reads, and routes every event.
//
// The window lists its widgets once, in reading order, in one public member
// template that calls f(name, widget) for each:
//
//   template <typename F> void for_each_widget(F&& f) {
//     f("find", find_entry);
//     f("go", go_button);
//   }
//
// and that one list gives all the shell does with widgets:
//   drawing   in list order, then each widget with a drop-down list (a
//             `popup_open` field) again on top, so that an open list lies
//             over the rest;
//   presses   offered to the widgets with a drop-down first, then in list
//             order; the first that takes one has the focus alone; a second
//             press of button 1 within kDoubleClickMs and 4 pixels of the
//             first is then given to the taker's on_double_click, if any;
//   releases  and pointer motion: offered to every widget that takes them;
//   keys      to the focused widget, with the modifier state when it
//             takes one (on_key(keysym, text, state));
//   the wheel (buttons 4 and 5) goes to the widgets like any press, but
//             leaves the focus where it was;
//   clipboard every widget with a `clipboard` field is given the window's
//             one Clipboard (toolkit/clipboard.h) before its first event,
//             and the shell answers the selection events;
//   focus     Tab and Shift+Tab step through the widgets that take presses
//             (buttons, check buttons, drop-downs, entries, text views), in
//             list order, skipping those not visible or not sensitive, and
//             wrapping around at either end.
//
// The window may also define, for the shell to call (the shell is a friend
// when they are private):
//   void resized()                       after the window's size changed
//   void draw_backdrop()                 after clearing, before the widgets
//   bool take_shortcut(const KeyInput&)  a key, before Tab and the widgets
//   bool take_key(const KeyInput&)       a key no widget took
//   bool take_press(int x, int y, int button)   a press, before the widgets
//   void show_notice(const std::string&) a refused paste's status text
// each bool one returning whether it took the event, which then goes no
// further (and, for keys, is drawn).
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "draw/xlib.h"
#include "toolkit/clipboard.h"
#include "toolkit/event_loop.h"
#include "toolkit/key_text.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/shell_window.h"
#include "toolkit/text_edit.h"

namespace torvane {

// What the shell asks of a widget type, by the operations it has.
template <typename T>
concept PopupWidget = requires(T& w) { w.popup_open; };
template <typename T>
concept PressWidget = requires(T& w) { w.on_button_press(0, 0, 0); };
template <typename T>
concept ReleaseWidget = requires(T& w) { w.on_button_release(0, 0, 0); };
template <typename T>
concept MotionWidget = requires(T& w) { w.on_motion(0, 0); };
template <typename T>
concept KeyWidget = requires(T& w, const char* t) { w.on_key(KeySym{}, t); };
// A widget whose keys also look at the modifiers.
template <typename T>
concept KeyStateWidget =
    requires(T& w, const char* t) { w.on_key(KeySym{}, t, 0u); };

template <typename W>
class Shell {
 public:
  // One event, handled as the header says. Sets `dirty` when something
  // shown changed; the window manager's close request clears `running`.
  void route(const XEvent& e) {
    if (!widgets_joined_) {
      widgets_joined_ = true;
      self().for_each_widget([&](std::string_view, auto& w) {
        if constexpr (requires { w.clipboard; }) w.clipboard = &clipboard;
      });
    }
    if (e.type == KeyPress) clipboard.time = e.xkey.time;
    if (e.type == ButtonPress || e.type == ButtonRelease)
      clipboard.time = e.xbutton.time;
    static constexpr EventRoute<Shell> kRoutes[] = {
        {SelectionRequest, &Shell::on_selection},
        {SelectionClear, &Shell::on_selection},
        {Expose, &Shell::on_expose},
        {ConfigureNotify, &Shell::on_configure},
        {ButtonPress, &Shell::on_press},
        {ButtonRelease, &Shell::on_release},
        {MotionNotify, &Shell::on_motion},
        {KeyPress, &Shell::on_key},
        {ClientMessage, &Shell::on_client_message},
    };
    dispatch_event(*this, kRoutes, e);
  }

  // Clears the window, draws the backdrop and every widget, then flushes
  // once: the frame's one present.
  void redraw() {
    XClearWindow(display, window);
    if constexpr (requires { self().draw_backdrop(); }) self().draw_backdrop();
    self().for_each_widget([](std::string_view, auto& w) {
      if constexpr (!PopupWidget<std::remove_cvref_t<decltype(w)>>) w.draw();
    });
    self().for_each_widget([](std::string_view, auto& w) {
      if constexpr (PopupWidget<std::remove_cvref_t<decltype(w)>>) w.draw();
    });
    XFlush(display);
  }

  bool running = true;
  bool dirty = false;

  Display* display;
  int screen;
  Window window;
  GC gc;
  Atom wm_delete;
  int width;   // the window's size as last configured
  int height;
  Clipboard clipboard;

 protected:
  Shell(const ShellWindow& x, int width, int height)
      : display(x.display),
        screen(x.screen),
        window(x.window),
        gc(x.gc),
        wm_delete(x.wm_delete),
        width(width),
        height(height),
        clipboard(x.display, x.window) {
    clipboard.refused = [this](const std::string& why) {
      if constexpr (requires { self().show_notice(why); }) self().show_notice(why);
      dirty = true;
    };
  }

  // Gives `taker` the focus and takes it from every other widget; a
  // drop-down that loses the focus closes its list.
  void focus_only(const void* taker) {
    self().for_each_widget([&](std::string_view, auto& w) {
      w.has_focus = static_cast<const void*>(&w) == taker;
      if constexpr (PopupWidget<std::remove_cvref_t<decltype(w)>>) {
        if (!w.has_focus) w.popup_open = false;
      }
    });
  }

  // Moves the focus `step` (+1 or -1) widgets along the focus order from
  // the focused one (from before the first, or after the last, when none
  // is focused). Nothing changes when no widget can take the focus.
  void move_focus(int step) {
    std::vector<const void*> order;
    int at = -1;
    self().for_each_widget([&](std::string_view, auto& w) {
      if constexpr (PressWidget<std::remove_cvref_t<decltype(w)>>) {
        if (w.has_focus) at = static_cast<int>(order.size());
        if (w.visible && w.sensitive) order.push_back(&w);
        else if (w.has_focus) at = static_cast<int>(order.size()) - (step > 0);
      }
    });
    if (order.empty()) return;
    const int n = static_cast<int>(order.size());
    if (at < 0 && step < 0) at = 0;
    focus_only(order[static_cast<std::size_t>(((at + step) % n + n) % n)]);
  }

 private:
  W& self() { return static_cast<W&>(*this); }

  bool widgets_joined_ = false;
  Time last_press_time_ = 0;  // of a first press of button 1, or 0
  int last_press_x_ = 0;
  int last_press_y_ = 0;

  void on_expose(const XEvent&) { dirty = true; }
  void on_selection(const XEvent& e) { clipboard.handle(e); }

  void on_configure(const XEvent& e) {
    if (e.xconfigure.width == width && e.xconfigure.height == height) return;
    width = e.xconfigure.width;
    height = e.xconfigure.height;
    if constexpr (requires { self().resized(); }) self().resized();
    dirty = true;
  }

  void on_client_message(const XEvent& e) {
    if (is_close_request(e, wm_delete)) running = false;
  }

  void on_press(const XEvent& e) {
    const int x = e.xbutton.x, y = e.xbutton.y;
    const int b = static_cast<int>(e.xbutton.button);
    if constexpr (requires { self().take_press(x, y, b); }) {
      if (self().take_press(x, y, b)) return;
    }
    const void* taker = nullptr;
    auto offer = [&](auto& w) {
      if (taker == nullptr && w.on_button_press(x, y, b)) taker = &w;
    };
    // A press anywhere closes an open list, which is then drawn away.
    self().for_each_widget([&](std::string_view, auto& w) {
      using T = std::remove_cvref_t<decltype(w)>;
      if constexpr (PopupWidget<T>) {
        dirty |= w.popup_open;
        offer(w);
      }
    });
    self().for_each_widget([&](std::string_view, auto& w) {
      using T = std::remove_cvref_t<decltype(w)>;
      if constexpr (PressWidget<T> && !PopupWidget<T>) offer(w);
    });
    const bool double_click = b == 1 && last_press_time_ != 0 &&
                              e.xbutton.time - last_press_time_ <=
                                  static_cast<Time>(kDoubleClickMs) &&
                              std::abs(x - last_press_x_) <= 4 &&
                              std::abs(y - last_press_y_) <= 4;
    // A third press starts over.
    last_press_time_ = b == 1 && !double_click ? e.xbutton.time : 0;
    last_press_x_ = x;
    last_press_y_ = y;
    if (taker == nullptr) return;
    // The wheel scrolls what is under the pointer; the focus stays.
    if (b != kWheelUp && b != kWheelDown) focus_only(taker);
    dirty = true;
    if (!double_click) return;
    self().for_each_widget([&](std::string_view, auto& w) {
      if constexpr (requires { w.on_double_click(x, y); }) {
        if (&w == taker) w.on_double_click(x, y);
      }
    });
  }

  void on_release(const XEvent& e) {
    const int x = e.xbutton.x, y = e.xbutton.y;
    const int b = static_cast<int>(e.xbutton.button);
    self().for_each_widget([&](std::string_view, auto& w) {
      if constexpr (ReleaseWidget<std::remove_cvref_t<decltype(w)>>)
        dirty |= w.on_button_release(x, y, b);
    });
  }

  void on_motion(const XEvent& e) {
    const int x = e.xmotion.x, y = e.xmotion.y;
    self().for_each_widget([&](std::string_view, auto& w) {
      if constexpr (MotionWidget<std::remove_cvref_t<decltype(w)>>)
        dirty |= w.on_motion(x, y);
    });
  }

  void on_key(const XEvent& e) {
    const KeyInput k = decode_key(e.xkey);
    if constexpr (requires { self().take_shortcut(k); }) {
      if (self().take_shortcut(k)) {
        dirty = true;
        return;
      }
    }
    constexpr KeySym kIsoLeftTab = 0xFE20;  // Shift+Tab on X11
    if ((k.keysym == XK_Tab || k.keysym == kIsoLeftTab) &&
        (k.state & (ControlMask | Mod1Mask)) == 0) {
      const bool back = k.keysym == kIsoLeftTab || (k.state & ShiftMask) != 0;
      move_focus(back ? -1 : 1);
      dirty = true;
      return;
    }
    bool taken = false;
    self().for_each_widget([&](std::string_view, auto& w) {
      using T = std::remove_cvref_t<decltype(w)>;
      if constexpr (KeyStateWidget<T>) {
        if (!taken && w.has_focus) {
          taken = w.on_key(k.keysym, k.text.c_str(), k.state);
        }
      } else if constexpr (KeyWidget<T>) {
        if (!taken && w.has_focus) taken = w.on_key(k.keysym, k.text.c_str());
      }
    });
    if constexpr (requires { self().take_key(k); }) {
      if (!taken) taken = self().take_key(k);
    }
    dirty |= taken;
  }
};

}  // namespace torvane
