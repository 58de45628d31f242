/*
 * Feeds CoreStream pieces cut at awkward places and checks the kept text, the marks and the
 * progress. Marks are compared as the text they cover, so a wrong offset shows up as wrong
 * letters.
 */
#include "crateseek/core_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane {
namespace {

// The text kept, and each mark as the text it covers.
struct Seen {
  std::string text;
  std::vector<std::string> marked;
  CoreProgress progress;
};

// Passes the pieces through one stream and finishes it, as a last line without a line feed gets
// its mark only then. The line ends are given outright instead of taken from kCoreLineEnds, so the
// expected texts do not depend on that constant.
Seen feed(const std::vector<std::string>& pieces,
          LineEnds ends = LineEnds::kLf) {
  CoreStream s(ends);
  for (const std::string& p : pieces) s.append(p);
  s.finish();
  Seen out;
  out.text = s.cap().kept();
  for (const CoreMark& m : s.marks())
    out.marked.push_back(out.text.substr(m.start, m.end - m.start));
  out.progress = s.progress();
  return out;
}

TEST(CoreStream, TakesRecordsOutAndMarksTheLineAfter) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string text;
    std::vector<std::string> marked;
  };
  // "Needle" follows 21 bytes of prefix and is six long, hence the marks of 21 to 27 below.
  const std::string hit = "a.zip!x.txt:1:5: the Needle\n";
  const Case cases[] = {
      {"plain text passes", {"one\ntwo"}, "one\ntwo", {}},
      {"a mark covers its line's bytes",
       {"\x1emark\t21\t27\n" + hit}, hit, {"Needle"}},
      {"records and lines cut anywhere",
       {"\x1em", "ark\t21\t2", "7\na.zip!x.txt:1:5: the Nee", "dle\n",
        "\x1eprogress\t1\t2\t0\t1", "\n"},
       hit, {"Needle"}},
      {"a mark past its line's end is dropped",
       {"\x1emark\t21\t99\n" + hit}, hit, {}},
      {"a mark at the very end of the output, no line feed",
       {"\x1emark\t0\t3\nabc"}, "abc", {"abc"}},
      {"0x1E inside a line is text", {"a\x1emark\t0\t1\n"},
       "a\x1emark\t0\t1\n", {}},
      {"a line that only looks like a record is text",
       {"\x1eprogress\t1\tx\n", "\x1emark\t3\t1\n", "\x1eother\n"},
       "\x1eprogress\t1\tx\n\x1emark\t3\t1\n\x1eother\n", {}},
      {"a record line longer than any record is text",
       {"\x1e" + std::string(200, 'z') + "\n"},
       "\x1e" + std::string(200, 'z') + "\n", {}},
      {"a record cut short by the end is text", {"ok\n\x1emark\t1"},
       "ok\n\x1emark\t1", {}},
      {"a mark is for the next line only",
       {"\x1emark\t0\t2\nab\ncd\n"}, "ab\ncd\n", {"ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen s = feed(c.pieces);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.marked, c.marked);
  }
}

TEST(CoreStream, KeepsTheLastProgressRecord) {
  const Seen none = feed({"text\n"});
  EXPECT_FALSE(none.progress.seen);
  // The second record replaces all the numbers of the first; nothing is added up.
  const Seen s = feed({"\x1eprogress\t1\t2\t0\t3\n",
                       "\x1eprogress\t40\t5000000\t2\t3\n", "line\n"});
  EXPECT_TRUE(s.progress.seen);
  EXPECT_EQ(s.progress.members, 40);
  EXPECT_EQ(s.progress.bytes, 5000000);
  EXPECT_EQ(s.progress.inputs_done, 2);
  EXPECT_EQ(s.progress.inputs, 3);
  EXPECT_EQ(s.text, "line\n");
}

// On Windows the core's standard error ends its lines with CR LF, its
// records with LF alone; marks still land on the right bytes.
TEST(CoreStream, CrLfLinesAroundRecords) {
  // The CR ends one piece and its LF begins the next, so the pair must be recognised across the
  // cut. "warning: w" and its line feed take 11 kept bytes, which puts the mark of 2 to 4 at bytes
  // 13 to 15, "cd".
  const Seen s = feed({"warning: w\r", "\n\x1emark\t2\t4\nabcd\r\n"},
                      LineEnds::kCrlf);
  EXPECT_EQ(s.text, "warning: w\nabcd\n");
  EXPECT_EQ(s.marked, (std::vector<std::string>{"cd"}));
}

TEST(CoreStream, NoMarksOnceTheCapCuts) {
  CoreStream s;
  const std::string line(1000, 'x');
  s.append("\x1emark\t0\t1\n" + line + "\n");
  // Sends kMaxCoreOutput / 1000 + 1 more lines, enough to pass the cap by themselves whatever its
  // value.
  for (std::size_t n = 0; n <= kMaxCoreOutput / line.size(); ++n)
    s.append("\x1emark\t0\t1\n" + line + "\n");
  s.finish();
  EXPECT_TRUE(s.cap().cut());
  // Stops the test here if there are no marks, since back() needs at least one.
  ASSERT_FALSE(s.marks().empty());
  EXPECT_LE(s.marks().back().end, kMaxCoreOutput);
  // A kept line takes 1001 bytes with its line feed, so at most kMaxCoreOutput / 1000 whole lines
  // fit, and the line that the cap cuts gets no mark.
  EXPECT_LT(s.marks().size(), kMaxCoreOutput / line.size() + 1);
}

}  // namespace
}  // namespace torvane
