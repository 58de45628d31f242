// The bounded text the window keeps of a core run's output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

// The most output kept of one run, in bytes.
constexpr std::size_t kMaxCoreOutput = 4u << 20;

// How the core's output ends its lines: on Windows Python writes its text
// in text mode, each line end a CR LF.
enum class LineEnds { kLf, kCrlf };

#ifdef _WIN32
constexpr LineEnds kCoreLineEnds = LineEnds::kCrlf;
#else
constexpr LineEnds kCoreLineEnds = LineEnds::kLf;
#endif

// Collects output as it arrives: keeps the first kMaxCoreOutput bytes and
// counts the rest without holding it. With LineEnds::kCrlf each CR LF pair
// becomes a line feed before anything is kept or counted, also when the
// two arrive in different pieces; a CR before anything else stays.
class OutputCap {
 public:
  explicit OutputCap(LineEnds ends = LineEnds::kLf) : ends_(ends) {}

  void append(std::string_view piece);

  // Whether more arrived than the limit allows.
  bool cut() const { return dropped_ > 0; }
  // Line feeds in the whole output, the dropped part included.
  std::size_t line_feeds() const { return line_feeds_; }
  // The text kept so far, before take().
  const std::string& kept() const { return text_; }

  // The text kept. When the output was cut it ends at the last line feed
  // inside the limit (where there is one) and is followed by a note of how
  // much was left out.
  std::string take();

 private:
  void keep(std::string_view piece);

  LineEnds ends_;
  bool held_cr_ = false;  // a CR that ended the last piece, not kept yet
  std::string text_;
  std::size_t dropped_ = 0;
  std::size_t line_feeds_ = 0;
};

}  // namespace torvane
