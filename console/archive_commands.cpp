#include "console/archive_commands.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "archive/protocol.h"
#include "archive/runner.h"
#include "console/missing_root.h"
#include "console/output.h"
#include "console/switches.h"
#include "engine/opts.h"

namespace torvane {

namespace {

struct ArchiveCommandLine {
  std::string root, pattern, repl;
  Opts opts;
  bool apply = false;
  bool dravex = false;
};

// The shared toggles, and the three that only the archive commands have.
void parse_toggle(const std::string& a, ArchiveCommandLine& cl) {
  if (read_shared_switch(a, cl.opts, cl.apply)) return;
  if (a == "--no-recursive") cl.opts.recursive = false;
  else if (a == "--hidden") cl.opts.hidden = true;
  else if (a == "--dravex") cl.dravex = true;
}

void print_error(const std::string& message) {
  std::string line = message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int run_archive_command(const std::vector<std::string>& args) {
  const bool replace = args[0] == "archive-replace";
  const size_t needed = replace ? 4 : 3;
  if (args.size() < needed) {
    std::fprintf(stderr, "usage: %s ROOT PATTERN %s[--apply] [toggles]\n",
                 args[0].c_str(), replace ? "REPL " : "");
    return 2;
  }
  ArchiveCommandLine cl;
  cl.root = args[1];
  cl.pattern = args[2];
  if (replace) cl.repl = args[3];
  for (size_t i = needed; i < args.size(); ++i) parse_toggle(args[i], cl);
  warn_if_missing(cl.root);

  Output out(STDOUT_FILENO);
  const std::vector<std::string> answer = run_archive_helper(
      scan_args(cl.root, cl.pattern, cl.repl, cl.opts, replace, cl.dravex));
  std::string accept = "SELECTED_ONLY\t0\n";
  std::string archive, member;
  long long matches = 0, archives = 0;
  for (const std::string& line : answer) {
    const std::vector<std::string> f = split_fields(line);
    if (f[0] == "ERR" && f.size() >= 2) {
      print_error(unescape_field(f[1]));
    } else if (f[0] == "ARCHIVE" && f.size() >= 6) {
      archive = unescape_field(f[1]);
      ++archives;
      accept += "ARCHIVE\t" + f[1] + "\t" + f[2] + "\t" + f[3] + "\n";
    } else if (f[0] == "MEMBER" && f.size() >= 2) {
      member = unescape_field(f[1]);
      accept += "MEMBER\t" + f[1] + "\t1\n";
    } else if (f[0] == "MATCH" && f.size() >= 5) {
      matches += std::atoll(f[2].c_str());
      if (replace) {
        out.append("--- " + archive + "!" + member + ":" + f[1] + "\n- " +
                   unescape_field(f[3]) + "\n+ " + unescape_field(f[4]) +
                   "\n");
      } else {
        out.append(archive + "!" + member + ":" + f[1] + ": " +
                   unescape_field(f[3]) + "\n");
      }
      accept += "LINE\t" + f[1] + "\t" + f[2] + "\t" + f[4] + "\n";
    }
  }
  out.flush();
  std::fprintf(stderr, "-- %lld match(es) in %lld archive(s)\n", matches,
               archives);

  if (replace && cl.apply && matches > 0) {
    for (const std::string& line : run_archive_apply(accept, false)) {
      const std::vector<std::string> f = split_fields(line);
      if (f[0] == "REPORT" && f.size() >= 4) {
        out.append("rebuilt " + f[1] + " archive(s), " + f[2] +
                   " replacement(s), backup " + unescape_field(f[3]) + "\n");
      } else if (f[0] == "VERIFIED" && f.size() >= 2) {
        out.append("verified " + unescape_field(f[1]) + "\n");
      } else if (f[0] == "CONFLICT" && f.size() >= 2) {
        out.append("CONFLICT (changed on disk, skipped): " +
                   unescape_field(f[1]) + "\n");
      } else if (f[0] == "ERR" && f.size() >= 2) {
        out.flush();
        print_error(unescape_field(f[1]));
      }
    }
  }
  return finish_stdout(out);
}

}  // namespace torvane
