// The grouped scan: every matching line of every file, with what it would
// become, grouped per file with the fingerprint of the scanned content.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/match/opts.h"
#include "engine/records.h"

namespace torvane {

// Once a scan's match total plus the items of the file being read exceed
// this, the rest of that file is skipped.
constexpr int32_t kScanItemCap = 10000;

// Scans the files iter_files gives for `root` and `opts` for `find`. Each
// matching line becomes a MatchItem whose new_text is the line rewritten with
// the template `repl` (in `replace_mode`; lines it leaves unchanged are
// dropped) or the line itself (search only). Each file with items becomes a
// FileGroup carrying sha256_hex, last-write time (ns since the Unix epoch)
// and size of the bytes that were searched.
//
// Once the result's total plus the items of the current file exceed
// kScanItemCap, the rest of that file is skipped; once the total alone has
// reached it, every later file gives at most its first matching line.
// `capped` is set when this left out a line that would have been an item.
// `total` counts the matches of the items in the result.
//
// `cancel` is polled before each file, between pieces of about 64 KiB of a
// long file, on reaching a matching line at or past each multiple of 1024
// lines, and by the matcher inside a long match (Regex::with_cancel); when
// set, the scan stops with `cancelled` set, dropping the group of a file it
// was in the middle of. The files are scanned as the walk finds them:
// `total_counter` receives the number of files the walk has found and
// `done_counter` the number of files started, as the scan goes, and
// `on_group`, when given, each group as it is added to the result, in walk
// order, on the calling thread.
// An empty `find` gives "type a Find pattern (live)" and a bad one "bad
// regex: ...", without touching the disk. A line on which the matcher hits a
// resource limit is left out, and named in `warnings` ("PATH:N: pattern too
// complex for this line, skipped"), after the walk's own warnings (see
// iter_files); the scan never prints.
ScanResult scan_groups(const std::string& root, const std::string& find,
                       const std::string& repl, const Opts& opts,
                       bool replace_mode,
                       const std::atomic<bool>* cancel = nullptr,
                       std::atomic<int32_t>* done_counter = nullptr,
                       std::atomic<int32_t>* total_counter = nullptr,
                       const std::function<void(const FileGroup&)>& on_group = {});

}  // namespace torvane
