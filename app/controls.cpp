// The language and construct controls, the preset scans and the
// statistics.
#include "app/window.h"
#include "engine/constructs.h"

namespace torvane {

void TorvaneWindow::refresh_constructs() {
  std::string key = lang_combo.active >= 0 ? lang_combo.text : "";
  if (key == "(any)") key = "Python";
  construct_combo.items.clear();
  construct_combo.active = -1;
  construct_combo.text.clear();
  construct_combo.popup_scroll = 0;
  for (const auto& [name, pattern] : constructs_for(key))
    construct_combo.append_text(name);
}

void TorvaneWindow::use_construct() {}

void TorvaneWindow::preset_scan(int) {}

void TorvaneWindow::fuzzy_scan() {}

void TorvaneWindow::show_statistics() {}

}  // namespace torvane
