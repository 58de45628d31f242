/*
 * Checks both digest functions against fixed digests and against Python's hashlib, so the second
 * test needs a python3 that can be started. Each input goes through both functions; on a CPU
 * without the SHA instructions both take the generic way.
 */
#include "sys/sha256.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sys/test_support.h"

namespace torvane {
namespace {

TEST(Sha256, StandardVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // The lengths are 0, 3, 56, 112 and 1000000. 56 is the shortest that needs a second padding
  // block, and 1000000 is a multiple of 64, so its tail is padding alone.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sha256_hex(c.input), c.digest) << "input length " << c.input.size();
    EXPECT_EQ(sha256_hex_generic(c.input), c.digest)
        << "input length " << c.input.size();
  }
}

// Deterministic pseudo-random bytes (xorshift64), so failures reproduce.
std::string random_bytes(size_t n, uint64_t seed) {
  std::string out(n, '\0');
  // The seed must not be zero: shifts and xors would keep the state at zero and every byte the
  // same.
  uint64_t x = seed;
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 56);
  }
  return out;
}

// Compares with Python's hashlib on prefixes of one random buffer: every
// length up to 300 (which crosses the 55/56/64-byte padding edges several
// times) and some longer ones around multiples of the block size.
TEST(Sha256, MatchesHashlibOnRandomData) {
  const std::string data = random_bytes(70000, 0x9e3779b97f4a7c15ull);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t base : {1024u, 4096u, 65536u}) {
    for (size_t d : {0u, 1u, 8u, 9u, 55u, 56u, 57u, 63u, 64u, 65u}) {
      // For base 1024 this gives lengths from 960 to 1025, on both sides of the block edges. The
      // longest, 65537, still lies within the buffer.
      lengths.push_back(base - 64 + d);
    }
  }
  lengths.push_back(data.size());

  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const auto path = dir / "data.bin";
  testing::write_bytes(path, data);

  std::string len_arg;
  for (size_t n : lengths) len_arg += std::to_string(n) + ",";
  // A trailing comma would give the script an empty last item, which int() rejects.
  len_arg.pop_back();
  const std::string script =
      "import hashlib, sys\n"
      "d = open(sys.argv[1], 'rb').read()\n"
      "for n in sys.argv[2].split(','):\n"
      "    print(hashlib.sha256(d[:int(n)]).hexdigest())\n";
  std::string out;
  // One interpreter run covers all the lengths, printing one digest per line in the order of the
  // list.
  ASSERT_EQ(testing::run_program({"python3", "-I", "-c", script, path.string(),
                                  len_arg},
                                 &out),
            0);

  size_t pos = 0;
  for (size_t n : lengths) {
    size_t eol = out.find('\n', pos);
    ASSERT_NE(eol, std::string::npos) << "python printed too few digests";
    const std::string want = out.substr(pos, eol - pos);
    const std::string_view input = std::string_view(data).substr(0, n);
    EXPECT_EQ(sha256_hex(input), want) << "length " << n;
    EXPECT_EQ(sha256_hex_generic(input), want) << "length " << n;
    pos = eol + 1;
  }
  // Nothing may follow the last digest, so the output has exactly one line for each length.
  EXPECT_EQ(pos, out.size());
}

}  // namespace
}  // namespace torvane
