// Replacement in UTF-8 text, on both paths that write files: the console's
// plan (replace --apply) and the grouped scan that the window accepts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/edit/apply.h"
#include "engine/edit/replace.h"
#include "engine/edit/scan.h"
#include "sys/utf8.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

using testing::TempWorkDir;
using testing::read_bytes;
using testing::write_bytes;

// One row of tests/text/utf8_replace_table.tsv, which says what the
// fields hold.
struct Row {
  // Expected and actual content both get the line feed added by the tests, so the table holds bare
  // lines.
  std::string line;  // the file is this line and a line feed
  std::string find;
  std::string repl;
  Opts opts;
  std::string want;
};

// A field with its escapes resolved.
std::string unescape(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char e = field[++i];
    if (e == 'x' || e == 'u') {
      const size_t digits = e == 'x' ? 2 : 4;
      const uint32_t value = static_cast<uint32_t>(
          std::stoul(std::string(field.substr(i + 1, digits)), nullptr, 16));
      if (e == 'x') {
        out += static_cast<char>(value);
      } else {
        utf8_append(out, value);
      }
      // i stands on the x or u, so this moves it to the last digit and the loop's ++i goes past
      // it.
      i += digits;
    } else {
      // Any other escaped character stands for itself, so a doubled backslash gives one.
      out += e == 't' ? '\t' : e;
    }
  }
  return out;
}

// The table is parsed on the first call and shared by both tests. The included text becomes the
// argument of the string stream, so it must form a string expression.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = [] {
    std::vector<Row> out;
    std::istringstream in(
#include "utf8_replace_table.inc"
    );
    std::string text;
    bool header = true;
    while (std::getline(in, text)) {
      if (text.empty() || text[0] == '#') continue;
      // The first line that is neither empty nor a comment is the header; exchange clears the
      // flag, so only that one is dropped.
      if (std::exchange(header, false)) continue;
      std::vector<std::string> f;
      std::istringstream fields(text);
      // getline gives no field after a final tab, so a row with an empty last column comes out one
      // short and fails the check for 7.
      for (std::string one; std::getline(fields, one, '\t');) f.push_back(one);
      EXPECT_EQ(f.size(), 7u) << text;
      if (f.size() != 7) continue;
      Row r{unescape(f[0]), unescape(f[1]), unescape(f[2]), Opts{}, unescape(f[4])};
      // The fourth column holds flags: "i" turns case sensitivity off and "w" turns whole-word
      // matching on, in any order.
      r.opts.case_sensitive = f[3].find('i') == std::string::npos;
      r.opts.whole_word = f[3].find('w') != std::string::npos;
      out.push_back(std::move(r));
    }
    return out;
  }();
  return table;
}

std::string describe(const Row& r) {
  return "/" + r.find + "/" + (r.opts.case_sensitive ? "" : "i") +
         (r.opts.whole_word ? "w" : "") + " on \"" + r.line + "\"";
}

TEST(Utf8Replace, PlannedContentIsWhatEcmaScriptReplaceGives) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  // A fixed count catches rows lost in parsing, which the loop alone would pass over in silence.
  EXPECT_EQ(rows().size(), 35u);
  for (const Row& r : rows()) {
    write_bytes("src/f.txt", r.line + "\n");
    std::string err;
    const std::vector<Plan> plans =
        plan_replace("src/f.txt", r.find, r.repl, r.opts, err);
    EXPECT_EQ(err, "") << describe(r);
    // No plan means nothing would change, so the file's present content stands in for the result.
    const std::string got = plans.empty() ? r.line + "\n" : plans[0].new_content;
    EXPECT_EQ(got, r.want + "\n") << describe(r);
    if (text_kind(r.line) != TextKind::kOther) {
      EXPECT_NE(text_kind(got), TextKind::kOther) << describe(r);
    }
  }
}

TEST(Utf8Replace, AcceptedScanWritesWhatEcmaScriptReplaceGives) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  for (const Row& r : rows()) {
    write_bytes("src/f.txt", r.line + "\n");
    const ScanResult scan =
        scan_groups("src", r.find, r.repl, r.opts, true);
    EXPECT_EQ(scan.error, "") << describe(r);
    // A replacement that leaves the line as it was must produce no group, and there is then
    // nothing to apply.
    if (r.want == r.line) {
      EXPECT_TRUE(scan.groups.empty()) << describe(r);
      continue;
    }
    const ApplyReport report = apply_groups(scan.groups, true, "src", "");
    EXPECT_EQ(report.files, 1) << describe(r);
    const std::string got = read_bytes("src/f.txt");
    EXPECT_EQ(got, r.want + "\n") << describe(r);
    if (text_kind(r.line) != TextKind::kOther) {
      EXPECT_NE(text_kind(got), TextKind::kOther) << describe(r);
    }
  }
}

}  // namespace
}  // namespace torvane
