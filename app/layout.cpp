#include "app/layout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "sys/utf8.h"

namespace torvane {

namespace {

// The arithmetic runs in 64 bits so that no window size can overflow it;
// only the stored values are brought back into the range of int.
using i64 = int64_t;

int clamp_int(i64 v) {
  return static_cast<int>(std::clamp<i64>(v, std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max()));
}

Rect rect(i64 x, i64 y, i64 w, i64 h) {
  return Rect{clamp_int(x), clamp_int(y), clamp_int(w), clamp_int(h)};
}

}  // namespace

Layout compute_layout(int w, int h, Tab tab) {
  Layout l;
  l.w = w;
  l.h = h;
  l.tab = tab;

  const i64 W = w;
  const i64 H = h;
  const bool narrow = W < 900;
  const bool tall = H >= 700;

  const i64 m = narrow ? 14 : 20;
  const i64 cw = narrow ? W - 28 : W - 40;
  const i64 R = m + cw;

  // Row 1: title and the switches on the right.
  const i64 y1 = tall ? 12 : 10;
  const i64 h1 = tall ? 30 : 28;
  l.title = rect(m, y1, cw - 390, h1);
  l.gpu = rect(R - 382, y1, 150, h1);
  l.live = rect(R - 224, y1, 108, h1);
  l.cancel = rect(R - 108, y1, 108, h1);

  l.show_desc = H >= 650;
  l.desc = rect(m, tall ? 46 : 42, cw, l.show_desc ? 22 : 0);

  // Row 2: path and walk options.
  const i64 rh = tall ? 34 : 30;
  const i64 y2 = tall ? 72 : (H >= 650 ? 68 : 42);
  l.path_label = rect(m, y2, 48, rh);
  l.path = rect(m + 54, y2, cw - 298, rh);
  l.recursive = rect(R - 236, y2, 132, rh);
  l.hidden = rect(R - 96, y2, 96, rh);

  // Row 3: language and construct.
  const i64 y3 = y2 + (tall ? 42 : 36);
  const i64 u = narrow ? 150 : 210;
  const i64 o = (cw - u - 194) * 42 / 100;
  l.lang_label = rect(m, y3, 78, rh);
  l.lang = rect(m + 86, y3, o - 8, rh);
  l.construct_label = rect(m + 86 + o, y3, 92, rh);
  l.construct = rect(m + 186 + o, y3, R - u - (m + 86 + o) - 108, rh);
  l.use_construct = rect(R - u, y3, u, rh);

  // Tab row.
  const i64 y4 = y3 + (tall ? 42 : 36);
  const i64 v = (cw - 32) / 5;
  for (i64 k = 0; k < 5; ++k) {
    l.tabs[k] = rect(m + k * (v + 8), y4, k < 4 ? v : cw - 4 * v - 32,
                     tall ? 36 : 32);
  }

  // Panes.
  const i64 py = y4 + (tall ? 44 : 38);
  const i64 B = tall ? 122 : 110;
  const i64 C = B - 10;
  const i64 D = py + C;
  const bool has_repl = has_replace_pane(tab);
  const bool with_list = has_list(tab);
  l.split_side = has_repl && W >= 800;

  // The panes' places stay in 64 bits: the widgets inside them are worked
  // out from these, not from the stored (clamped) rectangles.
  const i64 fw = l.split_side ? (cw - 12) / 2 : cw;  // Find pane width
  i64 rx = m, ry = py, rw = 0, rph = 0;              // Replace pane
  i64 E;  // top of the tool row
  if (l.split_side) {
    rx = m + fw + 12;
    rw = cw - fw - 12;
    rph = C;
    E = py + B;
  } else if (has_repl) {
    ry = D + 10;
    rw = cw;
    rph = C;
    E = py + 2 * B;
  } else {
    E = py + B;
  }
  l.find_pane = rect(m, py, fw, C);
  l.repl_pane = rect(rx, ry, rw, rph);

  // Inside the Find pane.
  const i64 fR = m + fw;
  const i64 J = fw <= 314 ? 104 : (fw < 420 ? fw / 3 : 140);
  l.find_label = rect(m + 12, py + 4, fw - 24, 18);
  l.find_rx = rect(m + 12, D - 74, 58, 30);
  l.find = rect(m + 76, D - 74, fw - 88, 30);
  l.match_case = rect(m + 12, D - 38, J, 30);
  l.whole_word = rect(m + 20 + J, D - 38, J, 30);
  l.find_now = rect(m + 28 + 2 * J, D - 38, fR - m - 2 * J - 40, 30);

  // Inside the Replace pane.
  if (has_repl) {
    const i64 yb = ry + C - 38;
    const i64 P = with_list ? (rw - 40) / 3 : (rw - 24) * 38 / 100;
    l.repl_label = rect(rx + 12, ry + 4, rw - 24, 18);
    l.repl_rx = rect(rx + 12, ry + C - 74, 58, 30);
    l.repl = rect(rx + 76, ry + C - 74, rw - 88, 30);
    l.preview_now = rect(rx + 12, yb, P, 30);
    if (with_list) {
      l.accept_sel = rect(rx + 20 + P, yb, P, 30);
      l.accept = rect(rx + 28 + 2 * P, yb, rw - 2 * P - 40, 30);
    } else {
      l.accept = rect(rx + 20 + P, yb, rw - P - 32, 30);
    }
  }

  // Tool row.
  const i64 L = (cw - 48) / 7;
  for (i64 k = 0; k < 7; ++k) {
    l.tools[k] = rect(m + k * (L + 8), E, k < 6 ? L : cw - 6 * L - 48,
                      tall ? 32 : 30);
  }

  l.status = rect(m, tall ? H - 38 : H - 36, cw, tall ? 26 : 24);

  // Lower area: the preview, with the list beside or above it in tabs 3
  // and 5.
  const i64 E2 = E + (tall ? 40 : 36);
  const i64 rem = H - E2 - (tall ? 46 : 44);
  if (!with_list) {
    l.list = rect(m, E2, 0, 0);
    l.preview_label = rect(m, E2, cw, 22);
    l.preview = rect(m, E2 + 26, cw, rem - 26);
  } else if (W >= 700) {
    const i64 V = cw * 42 / 100;
    l.list_label = rect(m, E2, V - 76, 22);
    l.list = rect(m, E2 + 26, V, rem - 26);
    l.up = rect(m + V - 72, E2, 34, 22);
    l.down = rect(m + V - 34, E2, 34, 22);
    l.preview_label = rect(m + V + 12, E2, cw - V - 12, 22);
    l.preview = rect(m + V + 12, E2 + 26, cw - V - 12, rem - 26);
  } else {
    const i64 V = rem * 38 / 100;
    l.list_label = rect(m, E2, cw - 76, 22);
    l.list = rect(m, E2 + 26, cw, V - 26);
    l.up = rect(R - 72, E2, 34, 22);
    l.down = rect(R - 34, E2, 34, 22);
    l.preview_label = rect(m, E2 + V + 4, cw, 22);
    l.preview = rect(m, E2 + V + 30, cw, rem - V - 30);
  }
  return l;
}

std::string trunc_px(std::string_view text, int px) {
  // The first n characters of the text (an invalid byte is one).
  const auto first = [&](std::size_t n) {
    std::size_t end = 0;
    while (n-- > 0 && end < text.size()) end = utf8_next(text, end);
    return text.substr(0, end);
  };
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); i = utf8_next(text, i)) ++chars;
  const std::size_t n = px > 14 ? static_cast<std::size_t>(px / 7) : 2;
  if (chars <= n) return std::string(text);
  std::string out(first(px > 14 && n > 3 ? n - 3 : n));
  out += "...";
  return out;
}

}  // namespace torvane
