#include "engine/edit/scan.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/match/compile.h"
#include "sys/file_time.h"
#include "engine/walk/files.h"
#include "engine/walk/ordered_files.h"
#include "sys/path_text.h"
#include "engine/match/regex.h"
#include "engine/edit/replace.h"
#include "engine/match/searcher.h"
#include "sys/sha256.h"
#include "sys/threads.h"

namespace torvane {

namespace {

// The cancel flag is checked before every line whose number is a multiple
// of kCancelEvery that holds a match, and between chunks of about
// kChunkBytes bytes.
constexpr int32_t kCancelEvery = 1024;
constexpr size_t kChunkBytes = 64 * 1024;

// What scanning one file gave, before the cap is applied in walk order.
struct FileScan {
  bool read = false;       // the file was accepted and searched
  bool cancelled = false;  // the cancel flag was seen part way through it
  FileGroup group;         // its items, fingerprinted when there are any
  // The items reached the cap, and a further line would have been an item.
  bool more_after_cap = false;
  // Lines on which the matcher gave up, each with the number of items the
  // group held when it was reached.
  std::vector<std::pair<int32_t, size_t>> limits;

  size_t bytes() const {
    size_t n = sizeof *this + group.path.size();
    for (const MatchItem& item : group.items)
      n += sizeof item + item.text.size() + item.new_text.size();
    return n;
  }
};

// Whether a scan whose earlier files hold `before` matches passes the item
// cap with `items` more items holding `matches` matches.
bool past_cap(int32_t before, int32_t matches, size_t items) {
  return int64_t{before} + matches + static_cast<int64_t>(items) >
         kScanItemCap;
}

struct ScanJob {
  const Regex& compiled;
  const std::string* tmpl;  // null in a search-only scan
  bool replace_regex;
  const std::atomic<bool>* cancel;
  // The scan's match total as last delivered: the total a file is capped
  // against is never lower.
  const std::atomic<int32_t>& total_so_far;

  bool cancelled() const {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
  }

  FileScan run(const std::string& file, FileBuffer& buffer) const;
};

FileScan ScanJob::run(const std::string& file, FileBuffer& buffer) const {
  FileScan out;
  if (cancelled()) {  // the caller stops before this file
    out.cancelled = true;
    return out;
  }
  const std::optional<std::string_view> read = buffer.read(file);
  if (!read) return out;
  out.read = true;
  const std::string_view content = *read;
  const Regex re = compiled.for_text(content).with_cancel(cancel);
  FileGroup& group = out.group;
  group.path = file;
  const int32_t before = total_so_far.load(std::memory_order_relaxed);
  int32_t total = 0;  // matches of this file's items
  bool full = false;  // the items reached the cap
  // The next line number at which the cancel flag is due to be checked.
  int32_t next_check = kCancelEvery;
  int32_t base = 0;  // lines before the current chunk
  auto on_line = [&](int32_t n, std::string_view text) {
    const int32_t line = base + n;
    if (line >= next_check) {
      if (cancelled()) {
        out.cancelled = true;
        return false;
      }
      next_check = (line / kCancelEvery + 1) * kCancelEvery;
    }
    Rewrite rw = rewrite_line(text, re, tmpl, replace_regex);
    if (rw.limit) {
      out.limits.emplace_back(line, group.items.size());
      return true;
    }
    if (rw.count == 0) return true;
    if (tmpl != nullptr && rw.text == text) return true;
    if (full) {
      // Past the cap: the search only goes on to learn whether the cap
      // left a match out.
      out.more_after_cap = true;
      return false;
    }
    group.items.push_back(
        {line, std::string(text), std::move(rw.text), rw.count, true});
    total += rw.count;
    full = past_cap(before, total, group.items.size());
    return true;
  };
  auto on_limit = [&](int32_t n) {
    out.limits.emplace_back(base + n, group.items.size());
  };

  // The content is searched in chunks of whole lines, so that a long
  // stretch without matches still sees the cancel flag between chunks.
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.size();
    if (end - pos > kChunkBytes) {
      size_t nl = content.find('\n', pos + kChunkBytes);
      if (nl != std::string_view::npos) end = nl + 1;
    }
    if (pos > 0 && cancelled()) {
      out.cancelled = true;
      break;
    }
    const std::string_view chunk = content.substr(pos, end - pos);
    if (!for_each_matching_line(chunk, re, LineForm::kStripCR, on_line,
                                on_limit)) {
      break;
    }
    if (end < content.size()) base += count_line_feeds(chunk);
    pos = end;
  }
  if (out.cancelled || group.items.empty()) return out;
  group.hash = sha256_hex(content);
  std::string why;
  file_mtime_ns(file, group.mtime, why);  // stays 0 when unknown
  group.size = content.size();
  return out;
}

}  // namespace

ScanResult scan_groups(const std::string& root, const std::string& find,
                       const std::string& repl, const Opts& opts,
                       bool replace_mode, const std::atomic<bool>* cancel,
                       std::atomic<int32_t>* done_counter,
                       std::atomic<int32_t>* total_counter,
                       const std::function<void(const FileGroup&)>& on_group) {
  ScanResult result;
  if (find.empty()) {
    result.error = "type a Find pattern (live)";
    return result;
  }
  std::optional<Regex> compiled;
  if (!compile_find_or_error(find, opts, compiled, result.error)) return result;

  // The walk's warnings come first in the result, whenever they were met.
  std::vector<std::string> walk_warnings;
  std::atomic<int32_t> total_so_far{0};
  const ScanJob job{*compiled, replace_mode ? &repl : nullptr,
                    opts.replace_regex, cancel, total_so_far};
  // Files are scanned ahead on worker threads and taken in walk order here,
  // where the cap and the cancel flag decide exactly as a scan of one file
  // after another would.
  OrderedFiles<FileScan> scans(
      search_threads(),
      [&job](const WalkFile& file, FileBuffer& buffer) {
        return job.run(file.path, buffer);
      },
      [&](FileScan& scan) {
        if (!scan.read) {
          if (!scan.cancelled) return true;
          result.cancelled = true;
          return false;
        }
        std::vector<MatchItem>& items = scan.group.items;
        // The scan was capped against a total no higher than this one, so
        // it holds at least the items this total leaves room for.
        size_t kept = 0;
        int32_t added = 0;
        bool capped = false;
        while (kept < items.size() && !capped) {
          added += items[kept].count;
          ++kept;
          capped = past_cap(result.total, added, kept);
        }
        for (const auto& [line, items_before] : scan.limits) {
          // A capped file is left right after its last kept item.
          if (capped && items_before >= kept) break;
          result.warnings.push_back(limit_warning(scan.group.path, line));
        }
        if (scan.cancelled) {
          result.cancelled = true;
          return false;
        }
        if (capped && (kept < items.size() || scan.more_after_cap)) {
          result.capped = true;
        }
        if (kept == 0) return true;
        items.resize(kept);
        result.total += added;
        total_so_far.store(result.total, std::memory_order_relaxed);
        result.groups.push_back(std::move(scan.group));
        if (on_group) on_group(result.groups.back());
        return true;
      },
      [&] {
        if (job.cancelled()) {
          result.cancelled = true;
          return false;
        }
        result.files_done += 1;
        if (done_counter) done_counter->exchange(result.files_done);
        return true;
      });
  walk_files(
      root, opts,
      [&](const WalkFile& file) {
        if (job.cancelled()) {
          result.cancelled = true;
          return false;
        }
        result.files_total += 1;
        if (total_counter) total_counter->exchange(result.files_total);
        return scans.add(file);
      },
      [&walk_warnings](const std::string& w) { walk_warnings.push_back(w); });
  scans.finish();
  result.warnings.insert(result.warnings.begin(), walk_warnings.begin(),
                         walk_warnings.end());
  return result;
}

}  // namespace torvane
