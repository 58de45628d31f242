// The bounded text the window keeps of a core run's output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

// The most output kept of one run, in bytes.
constexpr std::size_t kMaxCoreOutput = 4u << 20;

// Collects output as it arrives: keeps the first kMaxCoreOutput bytes and
// counts the rest without holding it.
class OutputCap {
 public:
  void append(std::string_view piece);

  // Whether more arrived than the limit allows.
  bool cut() const { return dropped_ > 0; }
  // Line feeds in the whole output, the dropped part included.
  std::size_t line_feeds() const { return line_feeds_; }

  // The text kept. When the output was cut it ends at the last line feed
  // inside the limit (where there is one) and is followed by a note of how
  // much was left out.
  std::string take();

 private:
  std::string text_;
  std::size_t dropped_ = 0;
  std::size_t line_feeds_ = 0;
};

}  // namespace torvane
