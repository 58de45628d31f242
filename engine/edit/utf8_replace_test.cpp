// Replacement in UTF-8 text, on both paths that write files: the console's
// plan (replace --apply) and the grouped scan that the window accepts.
#include <gtest/gtest.h>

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

constexpr int kI = 1;  // -i, Match case off
constexpr int kW = 2;  // -w, Whole word

struct Row {
  std::string line;  // the file is this line and a line feed
  const char* find;
  const char* repl;
  int flags;
  // What ECMAScript's String.prototype.replace gives for the line with the
  // pattern and the global flag (and "i" for kI; "u" where astral
  // characters are in play, and for Unicode's simple case folding of the
  // Kelvin sign and the long s; for kW the pattern wrapped in look-arounds
  // for letters, marks, decimal digits and connector punctuation), computed
  // with node. Lines that are not UTF-8 were read as Latin-1, one byte per
  // character, and written back so.
  std::string want;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"un café noir", "caf.", "tea", 0, "un tea noir"},
      {"un café noir", "[é]", "e", 0, "un cafe noir"},
      {"файл и дом", "[а-я]+", "X", 0, "X X X"},
      {"ÀÉÎÕÜ", "[à-ü]+", "v", kI, "v"},
      {"naïve ÉCOLE école", "école", "X", kI, "naïve X X"},
      {"Ünïcödé", "^.{7}$", "7", 0, "7"},
      {"un café noir", "café", "thé", kW, "un thé noir"},
      {"\u00a0x", "^\\sx", "y", 0, "y"},
      {"un cafés noir", "café", "thé", kW, "un cafés noir"},
      {"дом домик", "дом", "X", kW, "X домик"},
      {"e\u0301 e", "e", "X", kW, "e\u0301 X"},
      {"ДОМ дом Дом", "дом", "x", kI, "x x x"},
      {"a😀b😀c", "😀", "-", 0, "a-b-c"},
      {"x😀y", "^x.y$", "ok", 0, "ok"},
      {"😀😀", ".", "1", 0, "11"},
      {"😀a😀", "[^a]", "_", 0, "_a_"},
      {"😀", "x*", "-", 0, "-😀-"},
      {"é", "x*", "-", 0, "-é-"},
      {"aéЖ中b", "[à-中]+", "_", 0, "a_b"},
      {"ééx ex", "(é+)x", "<\\1>", 0, "<éé> ex"},
      {"ñé", "(.)(.)", "\\2\\1", 0, "éñ"},
      {"é", "\\u00e9", "e", 0, "e"},
      {"é", "\\xe9", "e", 0, "e"},
      {"😀", "\\ud83d\\ude00", "smile", 0, "smile"},
      {"e\u0301x", "e.x", "Z", 0, "Z"},
      {"a\xc2\x85" "b\u3000c\u2003d\ufeffe", "\\s", "_", 0, "a\xc2\x85" "b_c_d_e"},
      {"K k \u212a", "k", "x", kI, "x x x"},
      {"S s ſ", "s", "x", kI, "x x x"},
      {"I i ı İ", "i", "x", kI, "x x ı İ"},
      {"çà va", "\\w+", "w", 0, "çà w"},
      {"x\u2028y", "x.y", "z", 0, "x\u2028y"},
      {"caf\xe9 noir", "caf.", "tea", 0, "tea noir"},
      {"caf\xe9 noir", "\\xe9", "e", 0, "cafe noir"},
      {"caf\xe9 noir", "[^a-z ]", "E", 0, "cafE noir"},
      {"caf\xc3\xa9 \xff", "caf.", "tea", 0, "tea\xa9 \xff"},
  };
  return table;
}

Opts opts_for(int flags) {
  Opts o;
  o.case_sensitive = (flags & kI) == 0;
  o.whole_word = (flags & kW) != 0;
  return o;
}

std::string describe(const Row& r) {
  return "/" + std::string(r.find) + "/" + ((r.flags & kI) ? "i" : "") +
         ((r.flags & kW) ? "w" : "") + " on \"" + r.line + "\"";
}

TEST(Utf8Replace, PlannedContentIsWhatEcmaScriptReplaceGives) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  for (const Row& r : rows()) {
    write_bytes("src/f.txt", r.line + "\n");
    std::string err;
    const std::vector<Plan> plans =
        plan_replace("src/f.txt", r.find, r.repl, opts_for(r.flags), err);
    EXPECT_EQ(err, "") << describe(r);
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
        scan_groups("src", r.find, r.repl, opts_for(r.flags), true);
    EXPECT_EQ(scan.error, "") << describe(r);
    if (r.want == r.line) {
      EXPECT_TRUE(scan.groups.empty()) << describe(r);
      continue;
    }
    const ApplyReport report = apply_groups(scan.groups, true, "src");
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
