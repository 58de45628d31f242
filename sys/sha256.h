// SHA-256 (FIPS 180-4): the content digest that fingerprints every file the
// engine may rewrite.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// Returns the SHA-256 digest of `data` as 64 lower-case hexadecimal digits:
// the eight 32-bit words of the digest, each as 8 digits, most significant
// first.
// Uses the CPU's SHA instructions where it has them.
std::string sha256_hex(std::string_view data);

// The same digest, always computed without CPU extensions, so that both
// ways can be checked on any machine.
std::string sha256_hex_generic(std::string_view data);

}  // namespace torvane
