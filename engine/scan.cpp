/*
 * Scans the files under a root for a pattern and gathers the matching lines, with their
 * replacements in replace mode, into one FileGroup per file. The pattern is compiled before the
 * walk, so a bad one costs no file access. Each file is read into a shared buffer and searched
 * chunk by chunk; on_line turns matches into items and sets stop when it sees the cancel flag. A
 * group joins the result only after its file's search is over, so a cancelled file leaves no
 * partial group.
 */
#include "engine/scan.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/compile.h"
#include "engine/file_time.h"
#include "engine/files.h"
#include "engine/regex.h"
#include "engine/replace.h"
#include "engine/searcher.h"
#include "engine/sha256.h"

namespace torvane {

namespace {

// The cancel flag is checked before every line whose number is a multiple
// of kCancelEvery that holds a match, and between chunks of about
// kChunkBytes bytes.
constexpr int32_t kCancelEvery = 1024;
constexpr size_t kChunkBytes = 64 * 1024;

}  // namespace

ScanResult scan_groups(const std::string& root, const std::string& find,
                       const std::string& repl, const Opts& opts,
                       bool replace_mode, const std::atomic<bool>* cancel,
                       std::atomic<int32_t>* done_counter,
                       std::atomic<int32_t>* total_counter) {
  ScanResult result;
  if (find.empty()) {
    result.error = "type a Find pattern (live)";
    return result;
  }
  const std::optional<Regex> compiled =
      compile_find_or_error(find, opts, result.error);
  if (!compiled) return result;
  const Regex& re = *compiled;

  auto cancelled = [cancel] {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
  };

  const auto files = iter_files(root, opts);
  result.files_total = static_cast<int32_t>(files.size());
  if (total_counter) total_counter->exchange(result.files_total);

  const std::string* tmpl = replace_mode ? &repl : nullptr;
  FileBuffer buffer;
  for (const auto& file : files) {
    if (cancelled()) {
      result.cancelled = true;
      break;
    }
    // Counted before the read, so refused files count too and a scan that is not cancelled ends
    // with files_done equal to files_total.
    result.files_done += 1;
    if (done_counter) done_counter->exchange(result.files_done);
    const std::optional<std::string_view> read = buffer.read(file);
    if (!read) continue;
    const std::string_view content = *read;

    FileGroup group;
    group.path = file.string();
    // The next line number at which the cancel flag is due to be checked.
    int32_t next_check = kCancelEvery;
    bool stop = false;
    int32_t base = 0;  // lines before the current chunk
    auto on_line = [&](int32_t n, std::string_view text) {
      const int32_t line = base + n;
      if (line >= next_check) {
        if (cancelled()) {
          stop = true;
          return false;
        }
        next_check = (line / kCancelEvery + 1) * kCancelEvery;
      }
      Rewrite rw = rewrite_line(text, re, tmpl, opts.replace_regex);
      if (rw.limit) {
        result.warnings.push_back(limit_warning(group.path, line));
        return true;
      }
      if (rw.count == 0) return true;
      // A replacement that leaves the line as it was gives no item and adds nothing to total.
      if (replace_mode && rw.text == text) return true;
      group.items.push_back(
          {line, std::string(text), std::move(rw.text), rw.count, true});
      result.total += rw.count;
      return result.total + static_cast<int64_t>(group.items.size()) <=
             kScanItemCap;
    };
    auto on_limit = [&](int32_t n) {
      result.warnings.push_back(limit_warning(group.path, base + n));
    };

    // The content is searched in chunks of whole lines, so that a long
    // stretch without matches still sees the cancel flag between chunks.
    const std::string_view all = content;
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.size();
      if (end - pos > kChunkBytes) {
        // The search starts kChunkBytes in, so the chunk runs to the end of the line holding that
        // byte; with no line feed left it takes the rest.
        size_t nl = all.find('\n', pos + kChunkBytes);
        if (nl != std::string_view::npos) end = nl + 1;
      }
      if (pos > 0 && cancelled()) {
        stop = true;
        break;
      }
      const std::string_view chunk = all.substr(pos, end - pos);
      if (!for_each_matching_line(chunk, re, LineForm::kStripCR, on_line,
                                  on_limit)) {
        break;
      }
      if (end < all.size()) {
        base += count_line_feeds(chunk);
      }
      pos = end;
    }
    if (stop) {
      // The unfinished group is dropped, so its counts come off total again, which then matches
      // the groups kept.
      for (const MatchItem& item : group.items) result.total -= item.count;
      result.cancelled = true;
      break;
    }
    if (group.items.empty()) continue;
    group.hash = sha256_hex(content);
    std::string why;
    file_mtime_ns(file, group.mtime, why);  // stays 0 when unknown
    group.size = content.size();
    result.groups.push_back(std::move(group));
  }
  return result;
}

}  // namespace torvane
