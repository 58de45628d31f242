// The focus rule of a window: the widget that takes a press has the focus
// alone, so keys never reach a field that lost it, nor two fields at once.
#pragma once

#include <ranges>

namespace torvane {

// Clears has_focus on every widget given except `taker`, which is left as
// its own press handler set it. Each argument after `taker` is a widget or
// a range of widgets (an array or vector of them, or of structs that are
// not widgets themselves: pass their members instead). Call it after a
// press was taken, with every widget of the window.
template <typename Taker, typename... Widgets>
void focus_only(const Taker& taker, Widgets&... widgets) {
  auto clear = [&](auto& w) {
    if (static_cast<const void*>(&w) != static_cast<const void*>(&taker))
      w.has_focus = false;
  };
  auto visit = [&](auto& item) {
    if constexpr (std::ranges::range<decltype(item)>) {
      for (auto& w : item) clear(w);
    } else {
      clear(item);
    }
  };
  (visit(widgets), ...);
}

}  // namespace torvane
