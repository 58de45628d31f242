/*
 * Checks which fields a manifest line can hold, that a formatted line parses back to the same
 * entry, and how the parser treats text that the formatter would not write. Two of the tests are
 * tables of cases, so a new case is one more row.
 */
#include "engine/edit/manifest.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(Manifest, FieldsThatCannotBeRecorded) {
  const struct {
    const char* field;
    bool ok;
  } cases[] = {
      {"dir/a b.txt", true},   {"", true},
      {"ünï.txt", true},       {"back\\slash", true},
      {"a\tb", false},         {"a\nb", false},
      {"a\rb", false},         {"trailing\r", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(manifest_field_ok(c.field), c.ok) << c.field;
  }
}

// The time is negative, as for a file dated before 1970, and the names hold spaces, which do not
// separate fields. The line is parsed twice over and the second entry compared, which also shows
// that the first line ended where it should.
TEST(Manifest, LineReadsBackAsItself) {
  const ManifestEntry written{"0-a b.txt", "dir/a b.txt",
                              std::string(64, 'f'), -1234567890123};
  const std::string line = format_manifest_line(written);
  EXPECT_EQ(line, "0-a b.txt\tdir/a b.txt\t" + std::string(64, 'f') +
                      "\t-1234567890123\n");
  auto back = parse_manifest(line + line);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].backup_name, written.backup_name);
  EXPECT_EQ(back[1].path, written.path);
  EXPECT_EQ(back[1].hash, written.hash);
  EXPECT_EQ(back[1].mtime, written.mtime);
}

TEST(Manifest, ParsesWhatUndoMayFind) {
  const struct {
    const char* name;
    std::string text;
    size_t entries;
    std::optional<int64_t> first_mtime;
    const char* first_path;
  } cases[] = {
      {"empty", "", 0, std::nullopt, ""},
      {"three fields", "0-a\ta\th\n", 1, std::nullopt, "a"},
      {"crlf line ends", "0-a\ta\th\t17\r\n1-b\tb\th\t18\r\n", 2, 17, "a"},
      {"no final line feed", "0-a\ta\th\t17", 1, 17, "a"},
      {"short lines skipped", "x\n0-a\ta\n\n0-b\tb\th\t5\n", 1, 5, "b"},
      {"time not a number", "0-a\ta\th\tsoon\n", 1, std::nullopt, "a"},
      {"time with junk", "0-a\ta\th\t12x\n", 1, std::nullopt, "a"},
      {"time empty", "0-a\ta\th\t\n", 1, std::nullopt, "a"},
      {"time out of range", "0-a\ta\th\t99999999999999999999\n", 1,
       std::nullopt, "a"},
      {"negative time", "0-a\ta\th\t-5\n", 1, -5, "a"},
      {"nanoseconds", "0-a\ta\th\t1700000000123456789\n", 1,
       1700000000123456789, "a"},
  };
  // A bad time costs only the time and the entry is still returned, whereas a line with too few
  // fields gives no entry. The trace names the row that failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = parse_manifest(c.text);
    ASSERT_EQ(got.size(), c.entries);
    // The empty row has no first entry to look at.
    if (got.empty()) continue;
    EXPECT_EQ(got[0].path, c.first_path);
    EXPECT_EQ(got[0].mtime, c.first_mtime);
  }
}

}  // namespace
}  // namespace torvane
