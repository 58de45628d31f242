// The language and construct controls, the preset scans and the
// statistics.
#include <algorithm>
#include <map>
#include <string>

#include "app/window.h"
#include "sys/ascii.h"
#include "engine/match/compile.h"
#include "engine/match/constructs.h"
#include "engine/walk/files.h"
#include "engine/walk/langs.h"
#include "sys/path_text.h"
#include "toolkit/widget.h"

namespace torvane {
namespace {

// The language whose constructs are offered: "(any)" stands for Python.
std::string construct_key(const GtkComboBoxText& lang_combo) {
  // With no row active the key is empty and goes to the lookup as it is; only "(any)" is replaced.
  std::string key = lang_combo.active >= 0 ? lang_combo.text : "";
  return key == "(any)" ? "Python" : key;
}

// The language a file counts under: "(other)", or the last LANGS row that
// lists its lower-cased extension.
std::string language_of(const std::filesystem::path& file) {
  const std::string ext = ascii_lower(path_text(file.extension()));
  std::string name = "(other)";
  // There is no early exit, so when two rows list the same extension the later one overwrites the
  // earlier.
  for (const Lang& l : LANGS)
    if (std::find(l.exts.begin(), l.exts.end(), ext) != l.exts.end())
      name = l.name;
  return name;
}

}  // namespace

// Leaves no construct selected, because a choice made for the previous language may not exist in
// the new list.
void TorvaneWindow::refresh_constructs() {
  construct_combo.items.clear();
  construct_combo.active = -1;
  construct_combo.text.clear();
  construct_combo.popup_scroll = 0;
  for (const auto& [name, pattern] : constructs_for(construct_key(lang_combo)))
    construct_combo.append_text(name);
}

void TorvaneWindow::use_construct() {
  const std::string name =
      construct_combo.active >= 0 ? construct_combo.text : "";
  // A local map, so that `it` stays valid while the widgets are changed below. A name it lacks
  // ends the call with the current query untouched.
  const auto presets = constructs_for(construct_key(lang_combo));
  const auto it = presets.find(name);
  if (it == presets.end()) return;
  find_entry.set_text(it->second);
  find_rx_check.set_active(true);
  start_scan();
}

void TorvaneWindow::preset_scan(const std::string& pattern, bool redact) {
  tab = Tab::kFind;
  relayout();
  find_entry.set_text(pattern);
  find_rx_check.set_active(true);
  redact_next = redact;
  // Taken once the tab, pattern and regex switch are set, so the stored signature describes the
  // query this scan starts with, not the one before it.
  debounce.last_sig = query_signature();
  start_scan();
}

// Joins the escaped pieces of the find text with ".*": "abc" becomes "a.*b.*c", which matches
// those letters in order with gaps between them. The pattern is built apart because preset_scan
// overwrites the entry being read.
void TorvaneWindow::fuzzy_scan() {
  std::string pattern;
  for (char c : find_entry.text) {
    if (!pattern.empty()) pattern += ".*";
    pattern += regex_escape(std::string_view(&c, 1));
  }
  preset_scan(pattern, false);
  match_case_check.set_active(false);
}

void TorvaneWindow::show_statistics() {
  const std::string root = path_entry.text;
  const std::vector<std::filesystem::path> files =
      iter_files(root, scan_opts());
  long long lines = 0;
  std::map<std::string, int> per_language;  // ascending byte order
  std::string content;
  for (const std::filesystem::path& file : files) {
    // An unreadable file adds no lines and no language but still counts in "files", so the
    // language counts may sum to less than that total.
    if (!read_file(file, content)) continue;
    // Counts newline characters: "a\nb" adds 1.
    lines += std::count(content.begin(), content.end(), '\n');
    ++per_language[language_of(file)];
  }
  std::string text = "Statistics for " + root + "\n\nfiles: " +
                     std::to_string(files.size()) +
                     "\nlines: " + std::to_string(lines) + "\n\n";
  for (const auto& [name, count] : per_language)
    text += name + ": " + std::to_string(count) + "\n";
  // The previous results go before rebuild_rows runs, so the rows are not built from old groups.
  groups.clear();
  shown_sig.clear();
  report.clear();
  rebuild_rows();
  preview_view.set_text(text);
  set_text(status_label, "statistics done");
}

}  // namespace torvane
