/*
 * Prints planned changes, a summary and the backup's place as text or JSON, each through one
 * Output. Unless colour or JSON is asked for, a plan's ready-made diff goes out whole; otherwise
 * each change is cut out of that diff and formatted again.
 */
#include "console/replace_printer.h"

#include <string_view>

#include "console/colors.h"
#include "console/json.h"
#include "engine/match/printable.h"

namespace torvane {

void ReplacePrinter::plan(const Plan& plan) {
  if (!color_ && !json_) {
    out_.append(plan.diff);
    return;
  }
  const std::string_view diff = plan.diff;
  // Made once for all changes of the file. JSON gets the raw path instead, as its writer does its
  // own escaping.
  const std::string shown = json_ ? std::string() : printable_name(plan.path);
  for (const Plan::Change& c : plan.changes) {
    // The offsets count bytes within plan.diff, and the pieces are views into it, so the plan must
    // outlive the call.
    change(plan.path, shown, c.line, diff.substr(c.old_at, c.old_size),
           diff.substr(c.new_at, c.new_size));
  }
}

void ReplacePrinter::change(std::string_view path, std::string_view shown,
                            int32_t line, std::string_view old_text,
                            std::string_view new_text) {
  buf_.clear();
  if (json_) {
    buf_ += "{\"type\":\"change\",";
    append_json_text(buf_, "path", path);
    buf_ += ",\"line\":" + std::to_string(line) + ",";
    append_json_text(buf_, "old", old_text);
    buf_ += ',';
    append_json_text(buf_, "new", new_text);
    buf_ += "}\n";
  } else {
    buf_ += "--- ";
    append_colored(buf_, color_, kPathColor, shown);
    buf_ += ':';
    append_colored(buf_, color_, kLineColor, std::to_string(line));
    buf_ += '\n';
    // The marker is joined to the text first so that both fall inside the colour.
    append_colored(buf_, color_, kRemovedColor, "- " + std::string(old_text));
    buf_ += '\n';
    append_colored(buf_, color_, kAddedColor, "+ " + std::string(new_text));
    buf_ += '\n';
  }
  out_.append(buf_);
}

void ReplacePrinter::summary(long long replacements, long long files) {
  // The text forms print no summary here.
  if (!json_) return;
  out_.append("{\"type\":\"summary\",\"matches\":" + std::to_string(replacements) +
              ",\"files\":" + std::to_string(files) + "}\n");
}

void ReplacePrinter::backup(const std::string& dir) {
  buf_.clear();
  if (json_) {
    buf_ += "{\"type\":\"backup\",";
    append_json_text(buf_, "path", dir);
    buf_ += "}\n";
  } else {
    buf_ = "backup: " + dir + "\n";
  }
  out_.append(buf_);
}

}  // namespace torvane
