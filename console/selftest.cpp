/*
 * Runs a fixed list of named checks through one Checks object, which prints each result and turns
 * the number of failures into the exit status. The early checks call the engine directly; others
 * write small files below a private work directory, or test scheduling and layout arithmetic. The
 * last four share `scan`, `report` and the files a.txt and b.txt, so their order matters: the scan
 * feeds the apply, the apply's backup feeds the undo, and the conflict check scans the restored
 * files. Set-up results are kept in flags that the checks test first, so a failed set-up shows as
 * FAIL lines.
 */
#include "console/selftest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/layout.h"
#include "app/schedule.h"
#include "console/output.h"
#include "engine/edit/apply.h"
#include "sys/checked_io.h"
#include "engine/match/compile.h"
#include "engine/match/constructs.h"
#include "engine/walk/files.h"
#include "engine/walk/langs.h"
#include "engine/match/opts.h"
#include "sys/path_text.h"
#include "sys/private_dir.h"
#include "engine/records.h"
#include "engine/match/regex.h"
#include "engine/edit/replace.h"
#include "engine/edit/restore.h"
#include "engine/edit/scan.h"
#include "sys/sha256.h"
#include "sys/std_write.h"

namespace torvane {

namespace {

namespace fs = std::filesystem;

// Prints one line per check and counts the failures. A check that throws
// fails like any other.
class Checks {
 public:
  Checks() : out_(STDOUT_FILENO, 0) {}

  // Calls `check` before returning and does not keep it, which is why the checks can capture the
  // locals of selftest() by reference.
  void run(std::string_view name, const std::function<bool()>& check) {
    bool ok = false;
    try {
      ok = check();
    } catch (...) {
      ok = false;
    }
    if (!ok) ++failures_;
    std::string line = ok ? "PASS " : "FAIL ";
    line += name;
    line += '\n';
    out_.append(line);
  }

  // A failed write to standard output gives 1 even when no check failed, since the reader may not
  // have seen the results.
  int finish() {
    out_.append(failures_ == 0 ? "selftest: all pass\n"
                               : "selftest: FAILURES\n");
    if (finish_stdout(out_) != 0) return 1;
    return failures_ == 0 ? 0 : 1;
  }

 private:
  Output out_;
  int failures_ = 0;
};

// Reasons go to standard error, so that standard output holds nothing but the result lines.
void warn(const std::string& what) {
  print_stderr("selftest: %s\n", what.c_str());
}

bool own_dir(const fs::path& dir) {
  std::string err;
  if (make_own_dir(path_text(dir), false, err)) return true;
  warn(err);
  return false;
}

bool write_fresh(const fs::path& file, std::string_view text) {
  std::string err;
  if (write_new_file(file, text, err)) return true;
  warn("cannot write " + file.string() + ": " + err);
  return false;
}

// Looks for each part anywhere in the file, in any order, and ignores other text; a file that
// cannot be read counts as not having them.
bool file_has(const fs::path& file,
              std::initializer_list<std::string_view> parts) {
  std::string content;
  if (!read_file(file, content)) return false;
  for (std::string_view p : parts) {
    if (content.find(p) == std::string::npos) return false;
  }
  return true;
}

MatchStatus search_once(const std::string& pattern, const Opts& opts,
                        std::string_view subject) {
  const Regex re = compile_find(pattern, opts);
  Match m;
  return re.search(subject, 0, &m);
}

// Exactly one plan for `dir` whose new content holds `want`.
bool one_plan_with(const fs::path& dir, const Opts& opts,
                   std::string_view want) {
  // On "user@example" group 1 is "user" and group 2 is "example", so the expanded replacement is
  // "example@user", while the literal one leaves the backslashes in the text. The size is tested
  // before plans[0] is touched.
  std::string err;
  const std::vector<Plan> plans =
      plan_replace(dir.string(), R"((\w+)@(\w+))", R"(\2@\1)", opts, err);
  return err.empty() && plans.size() == 1 &&
         plans[0].new_content.find(want) != std::string::npos;
}

// The live search's debounce: a scan is due 250 ms after the last change of
// the query signature, not before, and a later change moves it.
bool debounce_ok() {
  // The calls change `d`, so the chain relies on && running them from left to right. The change at
  // 1000 would be due at 1250, but the one at 1100 moves that to 1350: 1250 and 1349 must be
  // refused and 1350 accepted. The call at 1351 must fail again because taking a due scan uses it
  // up.
  Debounce d;
  d.last_sig = "1|.|||(any)|1110100";
  return note_signature(d, "1|.|f||(any)|1110100", true, 1000) ==
             SigChange::kArmed &&
         !take_due(d, 1100) &&
         note_signature(d, "1|.|fo||(any)|1110100", true, 1100) ==
             SigChange::kArmed &&
         !take_due(d, 1250) && !take_due(d, 1349) && take_due(d, 1350) &&
         !take_due(d, 1351);
}

// Two scans get the generations 1 and 2 while the counter stands at 2, so the first is stale and
// the second is current.
bool stale_generation_ok() {
  std::atomic<int64_t> gen{0};
  const int64_t first = ++gen;
  const int64_t second = ++gen;
  return scan_is_stale(first, gen.load(), false) &&
         !scan_is_stale(second, gen.load(), false);
}

// A rectangle lies inside the window's margins; one without width passes.
bool inside(const Rect& r, int W, int H, int m) {
  if (r.w <= 0) return true;
  // The right edge has one pixel of slack: with W = 1280 and m = 20, x + w may reach 1261.
  // Vertically the limits are the window's own edges, without a margin.
  return r.x >= m && r.y >= 0 && r.x + r.w <= W - m + 1 && r.y + r.h <= H;
}

bool layout_sane(int W, int H, int tab) {
  const Layout l = compute_layout(W, H, Tab{tab});
  const int m = W < 900 ? 14 : 20;
  const bool has_repl = tab == 2 || tab == 3 || tab == 5;
  const bool with_list = tab == 3 || tab == 5;

  bool ok = inside(l.find, W, H, m) && inside(l.path, W, H, m) &&
            inside(l.preview, W, H, m) && inside(l.status, W, H, m);
  if (has_repl) ok = ok && inside(l.repl, W, H, m);
  ok = ok && l.preview.h >= 60 && l.find.w >= 160 && l.path.w >= 160;
  // These two must end exactly at the right margin, which is stricter than the slack inside()
  // allows.
  ok = ok && l.status.x + l.status.w == W - m &&
       l.preview.x + l.preview.w == W - m;
  if (tab == 1 || tab == 4) ok = ok && l.find_pane.w == W - 2 * m;
  // Margins of 14 instead of 20 leave 12 more pixels for the panes, hence W + 12 in narrow
  // windows. At W = 1280 the two panes must add up to 1228, at W = 820 to 780.
  if (has_repl && l.split_side) {
    ok = ok && l.find_pane.w + l.repl_pane.w + 52 == (W >= 900 ? W : W + 12);
  }
  if (with_list) ok = ok && l.list.h >= 40;
  return ok;
}

// Finds the first group whose path contains `name`, or null. The pointer leads into `r` itself, so
// a selection changed through it is what a later apply sees.
FileGroup* group_of(ScanResult& r, std::string_view name) {
  for (FileGroup& g : r.groups) {
    if (g.path.find(name) != std::string::npos) return &g;
  }
  return nullptr;
}

}  // namespace

int selftest() {
  Checks checks;
  const Opts defaults;
  Opts literal;
  literal.find_regex = false;

  checks.run("find_regex on: dot is wild", [&] {
    return search_once("foo.bar", defaults, "fooXbar") == MatchStatus::kMatch;
  });
  checks.run("find_regex off: literal dot", [&] {
    return search_once("foo.bar", literal, "fooXbar") == MatchStatus::kNoMatch;
  });
  // Guards the check before it, which a matcher that never found anything would also pass.
  checks.run("find_regex off: literal match", [&] {
    return search_once("foo.bar", literal, "foo.bar") == MatchStatus::kMatch;
  });

  // The files the checks work on live in a fresh directory of this run's
  // own under the temporary directory, removed when the run ends: a fixed
  // name there may be another user's. The checks that need it are failed,
  // not run, when it could not be made.
  {
    // The error_code form keeps a failure from throwing; the outcome is left to work.create() just
    // below.
    std::error_code ec;
    fs::create_directories(temp_root(), ec);
  }
  PrivateDir work;
  std::string work_err;
  const bool work_ok = work.create("torvane-selftest.", work_err);
  if (!work_ok) warn(work_err);
  const fs::path tmp = text_path(work.path());
  const fs::path one = tmp / "vtf-selftest";
  // The && stops at the first failure, so nothing is written below `tmp` when there is no work
  // directory.
  const bool one_ready = work_ok && own_dir(one) &&
                         write_fresh(one / "e.txt", "user@example\n");
  checks.run("replace_regex on: backrefs expand", [&] {
    return one_ready && one_plan_with(one, defaults, "example@user");
  });
  checks.run("replace_regex off: literal backrefs", [&] {
    Opts o;
    o.replace_regex = false;
    return one_ready && one_plan_with(one, o, R"(\2@\1)");
  });

  checks.run("top-30 languages", [] { return LANGS.size() == 30; });
  checks.run("HTML constructs",
             [] { return constructs_for("HTML").count("div") == 1; });
  checks.run("sha256 vector", [] {
    return sha256_hex("abc") ==
           "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  });
  checks.run("debounce 250ms", debounce_ok);
  checks.run("stale generation rejected", stale_generation_ok);

  // Two widths lie below 900 and three above, so both margins are covered. The 25 lines share one
  // name, and a failure is found by its position: sizes outside, tabs inside, so the 8th line is
  // 820 by 620 with tab 3.
  const int sizes[][2] = {
      {760, 560}, {820, 620}, {1280, 800}, {1680, 1050}, {1920, 1200}};
  for (const auto& s : sizes) {
    for (int tab = 1; tab <= 5; ++tab) {
      checks.run("layout sane tab/size",
                 [&] { return layout_sane(s[0], s[1], tab); });
    }
  }
  checks.run("tab2 side-by-side split",
             [] { return compute_layout(1280, 800, Tab::kFindReplace).split_side; });
  checks.run("tab2 stacked split small",
             [] { return !compute_layout(760, 560, Tab::kFindReplace).split_side; });

  const fs::path dir = tmp / "vtf-groups";
  const fs::path a = dir / "a.txt";
  const fs::path b = dir / "b.txt";
  const bool groups_ready = work_ok && own_dir(dir) &&
                            write_fresh(a, "foo one\nfoo two\nkeep\n") &&
                            write_fresh(b, "foo bee\n");
  // Lives outside the checks because the next one applies it. If the scan was skipped it stays
  // empty, group_of() returns null, and the apply check fails without touching a file.
  ScanResult scan;
  checks.run("grouped multi-file counts", [&] {
    if (!groups_ready) return false;
    scan = scan_groups(dir.string(), "foo", "bar", defaults, true);
    // Two matches in a.txt and one in b.txt.
    return scan.groups.size() == 2 && scan.total == 3;
  });
  ApplyReport report;
  checks.run("accept selected per-match", [&] {
    FileGroup* ga = group_of(scan, "a.txt");
    if (ga == nullptr || ga->items.size() < 2) return false;
    // With this match left out, a.txt must change in its first line only. b.txt keeps its
    // selection, so two files are still written.
    ga->items[1].selected = false;  // "foo two"
    report = apply_groups(scan.groups, true, dir.string(), "");
    return report.files == 2 && file_has(a, {"bar one", "foo two"});
  });
  checks.run("undo restores backup", [&] {
    // Empty when the apply check returned early, so there is nothing to undo.
    if (report.backup_dir.empty()) return false;
    std::string err;
    return restore_backup(report.backup_dir, err) == 2 &&
           file_has(a, {"foo one"});
  });
  // Depends on the undo above: b.txt must hold "foo bee" again for the scan to list it. The file
  // is then changed between scan and apply, and the apply must report that one conflict and leave
  // the new text alone.
  checks.run("hash/mtime conflict guard blocks overwrite", [&] {
    if (!groups_ready) return false;
    const ScanResult again =
        scan_groups(dir.string(), "foo", "baz", defaults, true);
    std::string err;
    bool truncated = false;
    if (!overwrite_file(b, "changed meanwhile\n", std::nullopt, err, &truncated)) {
      return false;
    }
    const ApplyReport r = apply_groups(again.groups, false, dir.string(), "");
    return r.conflicts.size() == 1 &&
           r.conflicts[0].find("b.txt") != std::string::npos &&
           file_has(b, {"changed meanwhile"});
  });

  return checks.finish();
}

}  // namespace torvane
