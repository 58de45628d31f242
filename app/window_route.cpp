// The window's own share of the event routing (the rest is the shell's):
// the new size, the wheel over the list and the shortcut table.
#include "app/shortcuts.h"
#include "app/window.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

// Left and top edges count as inside, right and bottom do not: a list at x 10 with w 100 takes x
// 10 to 109. A zero-sized rectangle contains nothing.
bool inside(const Rect& r, int x, int y) {
  return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h;
}

}  // namespace

void TorvaneWindow::resized() { relayout(); }

bool TorvaneWindow::take_press(int x, int y, int button) {
  // Undo's second click must follow its first with nothing between.
  // Scrolling to read the report is no other step.
  if (button != 4 && button != 5 && !on_widget(tool_buttons[6], x, y))
    forget_undo_confirm();
  if (!has_list(tab) || !inside(layout.list, x, y)) return false;
  if (button == 1) {
    // A press on a row brings its change into the preview; the row's
    // widgets take the press as well.
    const int row = (y - layout.list.y - 4) / kRowHeight;
    if (row >= 0 && row < kListRows &&
        row_widgets[static_cast<std::size_t>(row)].select_check.visible) {
      show_row_change(row);
      dirty = true;
    }
    return false;
  }
  if (button != 4 && button != 5) return false;
  scroll += button == 4 ? -3 : 3;
  rebuild_rows();
  dirty = true;
  return true;
}

bool TorvaneWindow::take_key(const KeyInput& key) {
  if ((key.state & (ControlMask | Mod1Mask)) != ControlMask ||
      shortcut_keysym(key.keysym) != 'c' || !has_list(tab))
    return false;
  for (int i = 0; i < kListRows && scroll + i < static_cast<int>(rows.size());
       ++i) {
    const RowWidgets& r = row_widgets[static_cast<std::size_t>(i)];
    if (!r.select_check.visible ||
        !(r.select_check.has_focus || r.expand_button.has_focus))
      continue;
    const RowMap& m = rows[static_cast<std::size_t>(scroll + i)];
    const FileGroup& g = groups[static_cast<std::size_t>(m.group_index)];
    const int item = m.item_index >= 0 ? m.item_index : 0;
    if (g.items.empty()) return false;
    clipboard.offer(Selection::kClipboard,
                    g.path + ":" +
                        std::to_string(g.items[static_cast<std::size_t>(item)].line));
    return true;
  }
  return false;
}

void TorvaneWindow::show_notice(const std::string& text) {
  set_text(status_label, trunc_px(text, layout.status.w));
}

void TorvaneWindow::focus_field(GtkEntry& field) {
  focus_only(&field);
  field.select_all();
}

bool TorvaneWindow::take_shortcut(const KeyInput& key) {
  // A key for the focused Undo button is its click.
  if (!tool_buttons[6].has_focus) forget_undo_confirm();
  const Shortcut<TorvaneAction>* row = find_shortcut(
      std::span<const Shortcut<TorvaneAction>>(kTorvaneShortcuts), key);
  if (row == nullptr) return false;
  switch (row->action) {
    case TorvaneAction::kFocusFind:
      focus_field(find_entry);
      return true;
    case TorvaneAction::kFocusReplace:
      if (!has_replace_pane(tab)) switch_tab(Tab::kFindReplace);
      focus_field(repl_entry);
      return true;
    case TorvaneAction::kFocusPath:
      focus_field(path_entry);
      return true;
    case TorvaneAction::kTab1:
    case TorvaneAction::kTab2:
    case TorvaneAction::kTab3:
    case TorvaneAction::kTab4:
    case TorvaneAction::kTab5:
      switch_tab(tab_numbered(static_cast<int>(row->action) -
                              static_cast<int>(TorvaneAction::kTab1) + 1));
      return true;
    case TorvaneAction::kScanNow:
      find_now_button.click();
      return true;
    case TorvaneAction::kEscape:
      if (lang_combo.popup_open || construct_combo.popup_open) {
        lang_combo.popup_open = construct_combo.popup_open = false;
      } else if (scanning) {
        cancel_scan();
      }
      return true;
    case TorvaneAction::kPageUp:
    case TorvaneAction::kPageDown:
      if (!has_list(tab)) return false;
      scroll += row->action == TorvaneAction::kPageUp ? -10 : 10;
      rebuild_rows();
      return true;
    case TorvaneAction::kListStart:
    case TorvaneAction::kListEnd:
      // A focused preview goes to the ends of its own text.
      if (!has_list(tab) || preview_view.has_focus) return false;
      scroll = row->action == TorvaneAction::kListStart
                   ? 0
                   : static_cast<int>(rows.size());
      rebuild_rows();
      return true;
    case TorvaneAction::kShown:
      break;
  }
  return false;
}

}  // namespace torvane
