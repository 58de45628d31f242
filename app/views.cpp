// The list rows and the preview views of the current groups.
#include "app/window.h"

namespace torvane {

void TorvaneWindow::rebuild_rows() {
  for (RowWidgets& r : row_widgets) {
    r.expand_button.visible = false;
    r.select_check.visible = false;
    r.row_label.visible = false;
  }
  render_views();
}

void TorvaneWindow::render_views() {}

void TorvaneWindow::scroll_list(int) {}

void TorvaneWindow::expand_row(int) {}

void TorvaneWindow::select_row(int) {}

}  // namespace torvane
