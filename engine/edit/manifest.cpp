/*
 * Writes and reads the tab-separated lines of a backup's manifest. Nothing is escaped, so callers
 * test fields with manifest_field_ok before formatting; the parser accepts looser text than the
 * formatter writes.
 */
#include "engine/edit/manifest.h"

#include <charconv>

namespace torvane {

namespace {

// A whole field that is a signed decimal integer in range.
std::optional<int64_t> parse_time(std::string_view field) {
  if (field.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] =
      std::from_chars(field.data(), field.data() + field.size(), value);
  // Both tests are needed: 12x stops early without an error, while 99999999999999999999 is
  // consumed whole but is out of range.
  if (ec != std::errc() || end != field.data() + field.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool manifest_field_ok(std::string_view field) {
  return field.find_first_of("\t\n\r") == std::string_view::npos;
}

std::string format_manifest_line(const ManifestEntry& entry) {
  // An unset time is written as 0 and so reads back as set.
  return entry.backup_name + "\t" + entry.path + "\t" + entry.hash + "\t" +
         std::to_string(entry.mtime.value_or(0)) + "\n";
}

std::vector<ManifestEntry> parse_manifest(std::string_view text) {
  std::vector<ManifestEntry> out;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view()
                                         : text.substr(eol + 1);
    // Left in place, the carriage return would end up in the last field, and 17\r would not parse
    // as a time.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::vector<std::string_view> fields;
    while (true) {
      size_t tab = line.find('\t');
      fields.push_back(line.substr(0, tab));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    if (fields.size() < 3) continue;
    ManifestEntry entry;
    entry.backup_name = fields[0];
    entry.path = fields[1];
    entry.hash = fields[2];
    if (fields.size() > 3) entry.mtime = parse_time(fields[3]);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace torvane
