// The line protocol pinned from both ends: one table of field texts goes
// through this side's escaping and the helper script's own unescaping, the
// other way round, and whole through the accept list and the scan answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/protocol.h"
#include "archive/runner.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

using Lines = std::vector<std::string>;

// Texts a field can hold: the four escaped bytes, backslashes before the
// letters that name them, a backslash at the end, a NUL, UTF-8 and bytes
// that are not UTF-8.
const Lines kTexts = {
    "",
    "plain $&%\"' text",
    "tab\there",
    "lf\nand crlf\r\n",
    "back\\slash",
    "ends with \\",
    "\\t \\n \\r are not escapes",
    "\\\\ two",
    std::string("nul\0byte", 8),
    "\xc3\xa9t\xc3\xa9 \xe2\x82\xac",
    "not utf-8: \xff\xfe\x80",
    "\t\\\n\\\r\\",
};

// The helper's side, loaded from its source: reads hex-encoded requests
// from the file argv[2] and prints hex-encoded answers, one per line.
//   esc HEX        -> esc(text)
//   unesc HEX      -> unesc(text)
//   accept         -> per archive of the accept list argv[3]: its path, then
//                     per member its name and the new text of each line
//   scan HEX...    -> the gui-scan records of one archive, member and match
//                     whose texts are the given ones, written raw
const char kHelperSide[] = R"(
import importlib.util, sys
found = importlib.util.spec_from_file_location("helper", sys.argv[1])
h = importlib.util.module_from_spec(found)
found.loader.exec_module(h)
text = lambda x: bytes.fromhex(x).decode("utf-8", "surrogateescape")
hexed = lambda s: s.encode("utf-8", "surrogateescape").hex()
out = sys.stdout.buffer
for request in open(sys.argv[2]).read().split("\n"):
    if not request:
        continue
    verb, *args = request.split(" ")
    if verb == "esc":
        print(hexed(h.esc(text(args[0]))), flush=True)
    elif verb == "unesc":
        print(hexed(h.unesc(text(args[0]))), flush=True)
    elif verb == "accept":
        archives = h.parse_accept_list(sys.argv[3])[0]
        for a in archives:
            print(hexed(a.path), flush=True)
            for name, member in a.members.items():
                print(hexed(name), flush=True)
                for number in sorted(member.lines):
                    print(hexed(member.lines[number][0]), flush=True)
    elif verb == "scan":
        path, member, old, new = [text(a) for a in args]
        out.write(h.record("ARCHIVE", h.esc(path), "f" * 64, 12, 34, "zip"))
        out.write(h.record("MEMBER", h.esc(member)))
        out.write(h.record("MATCH", 7, 2, h.esc(old), h.esc(new)))
        out.flush()
)";

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class ProtocolEnds : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.ok()); }

  // Runs the helper's side on `requests`; its standard output, line by line.
  Lines helper_lines(const Lines& requests, const std::string& accept = "") {
    std::string text;
    for (const std::string& r : requests) text += r + "\n";
    testing::write_bytes(tmp_ / "requests", text);
    testing::write_bytes(tmp_ / "accept", accept);
    std::string out;
    EXPECT_EQ(testing::run_program(
                  {"python3", "-I", "-c", kHelperSide, TORVANE_HELPER_SOURCE,
                   (tmp_ / "requests").string(), (tmp_ / "accept").string()},
                  &out),
              0);
    Lines lines;
    for (std::size_t start = 0, lf; (lf = out.find('\n', start)) !=
                                    std::string::npos;
         start = lf + 1)
      lines.push_back(out.substr(start, lf - start));
    return lines;
  }

  testing::TempDir tmp_;
};

TEST_F(ProtocolEnds, EachSideDecodesWhatTheOtherEncodes) {
  Lines requests, want;
  for (const std::string& t : kTexts) {
    requests.push_back("esc " + hex(t));
    want.push_back(hex(escape_field(t)));
    requests.push_back("unesc " + hex(escape_field(t)));
    want.push_back(hex(t));
  }
  // Escapes that neither side writes decode alike on both.
  for (const char* odd : {"\\q", "\\", "x\\", "\\\\\\", "\\\\\\n"}) {
    requests.push_back("unesc " + hex(odd));
    want.push_back(hex(unescape_field(odd)));
  }
  EXPECT_EQ(helper_lines(requests), want);
}

TEST_F(ProtocolEnds, AcceptListAndScanAnswerCarryEveryText) {
  // This side writes the accept list; the helper reads it back.
  std::vector<FileGroup> groups;
  Lines want;
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    FileGroup g;
    g.archive = std::string(1, static_cast<char>('a' + i)) + kTexts[i];
    g.member = kTexts[i] + "/m";
    g.hash = std::string(64, '0');
    g.items.push_back({1, "old", kTexts[i], 1, true});
    groups.push_back(g);
    // accept_list orders archives by their bytes, as the names here do.
    want.insert(want.end(),
                {hex(g.archive), hex(g.member), hex(kTexts[i])});
  }
  EXPECT_EQ(helper_lines({"accept"}, accept_list(groups, false, "root")), want);

  // The helper writes scan records; this side reads them.
  Lines requests;
  for (const std::string& t : kTexts) {
    requests.push_back("scan " + hex("dir/" + t + ".zip") + " " +
                       hex(t + "!m") + " " + hex("old " + t) + " " +
                       hex("new " + t));
  }
  std::vector<std::string> errors;
  const ScanResult r = read_scan_answer(helper_lines(requests), errors);
  EXPECT_EQ(errors, Lines{});
  ASSERT_EQ(r.groups.size(), kTexts.size());
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    const std::string& t = kTexts[i];
    const FileGroup& g = r.groups[i];
    EXPECT_EQ(g.path, "dir/" + t + ".zip!" + t + "!m") << hex(t);
    EXPECT_EQ(g.archive, "dir/" + t + ".zip") << hex(t);
    EXPECT_EQ(g.member, t + "!m") << hex(t);
    ASSERT_EQ(g.items.size(), 1u);
    EXPECT_EQ(g.items[0].text, "old " + t) << hex(t);
    EXPECT_EQ(g.items[0].new_text, "new " + t) << hex(t);
  }
}

}  // namespace
}  // namespace torvane
