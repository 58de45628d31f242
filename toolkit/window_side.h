// The size of a top-level window asked for on a command line, the same rule
// in both windowed programs: a side below 1 keeps what it was, and no side
// is larger than the most an X server is asked for.
#pragma once

namespace torvane {

constexpr int kMaxWindowSide = 16384;

// The side to use for `requested`: `current` when below 1, else at most
// kMaxWindowSide.
constexpr int window_side(long requested, int current) {
  if (requested < 1) return current;
  return requested > kMaxWindowSide ? kMaxWindowSide
                                    : static_cast<int>(requested);
}

}  // namespace torvane
