/*
 * Feeds OutputCap made-up pieces and compares the text, the line feed count and the cut flag with
 * exact values. The sizes are derived from kMaxCoreOutput, but the expected notes spell out "4
 * MiB", so a new limit means changing those strings too.
 */
#include "crateseek/output_cap.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(OutputCap, KeepsShortOutputWhole) {
  OutputCap cap;
  cap.append("a\nb");
  cap.append("\n");
  EXPECT_FALSE(cap.cut());
  EXPECT_EQ(cap.line_feeds(), 2u);
  EXPECT_EQ(cap.take(), "a\nb\n");
}

TEST(OutputCap, KeepsExactlyTheLimit) {
  OutputCap cap;
  cap.append(std::string(kMaxCoreOutput, 'x'));
  EXPECT_FALSE(cap.cut());
  EXPECT_EQ(cap.take().size(), kMaxCoreOutput);
}

TEST(OutputCap, CutsLongOutputAtALineEndAndSaysSo) {
  OutputCap cap;
  const std::string line(99, 'x');  // 100 bytes with its line feed
  // With a limit of 4194304 bytes this is 42943 lines, 4294300 bytes. The limit falls 4 bytes into
  // a line, so take() goes back to byte 4194300 and reports 99996 dropped bytes plus those 4,
  // 100000 in all.
  const std::size_t lines = kMaxCoreOutput / 100 + 1000;
  for (std::size_t i = 0; i < lines; ++i) cap.append(line + "\n");
  EXPECT_TRUE(cap.cut());
  EXPECT_EQ(cap.line_feeds(), lines);
  const std::string text = cap.take();
  const std::size_t kept = kMaxCoreOutput / 100 * 100;
  EXPECT_EQ(text.substr(0, kept), [&] {
    std::string s;
    for (std::size_t i = 0; i < kept / 100; ++i) s += line + "\n";
    return s;
  }());
  EXPECT_EQ(text.substr(kept),
            "[output cut: only the first 4 MiB are shown, " +
                std::to_string(lines * 100 - kept) +
                " more bytes were left out]\n");
}

TEST(OutputCap, CutsOneEndlessLineAtTheLimit) {
  OutputCap cap;
  // Without a line feed to go back to, take() keeps the full limit and adds a line feed of its own
  // before the note.
  cap.append(std::string(kMaxCoreOutput + 10, 'y'));
  const std::string text = cap.take();
  EXPECT_EQ(text.substr(0, kMaxCoreOutput + 1),
            std::string(kMaxCoreOutput, 'y') + "\n");
  EXPECT_EQ(text.substr(kMaxCoreOutput + 1),
            "[output cut: only the first 4 MiB are shown, 10 more bytes were "
            "left out]\n");
}

TEST(OutputCap, CrlfLineEndsBecomeLineFeeds) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string text;
  };
  // In "b\r\r\n" the second CR releases the first, and the line feed then swallows the second,
  // which leaves "b\r\n".
  const Case cases[] = {
      {"whole lines", {"a\r\n", "b\r\n"}, "a\nb\n"},
      {"a pair split between pieces", {"a\r", "\nb"}, "a\nb"},
      {"a lone CR stays", {"a\rb\r\r\n"}, "a\rb\r\n"},
      {"a CR that ends the output stays", {"a\r\n", "b\r"}, "a\nb\r"},
      {"a CR at the end of a piece before text", {"a\r", "b"}, "a\rb"},
      {"bare line feeds stay", {"a\nb\n"}, "a\nb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputCap cap(LineEnds::kCrlf);
    for (const std::string& piece : c.pieces) cap.append(piece);
    EXPECT_EQ(cap.line_feeds(),
              static_cast<std::size_t>(
                  std::count(c.text.begin(), c.text.end(), '\n')));
    EXPECT_EQ(cap.take(), c.text);
  }
  // Only what is kept counts towards the limit.
  OutputCap cap(LineEnds::kCrlf);
  const std::string line(98, 'x');
  // 42366 lines make 4236600 bytes as they arrive, over the limit, but 4194234 once each pair is
  // one byte.
  for (std::size_t i = 0; i < kMaxCoreOutput / 99; ++i) cap.append(line + "\r\n");
  EXPECT_FALSE(cap.cut());
}

}  // namespace
}  // namespace torvane
