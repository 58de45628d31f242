// What spawn.h does the same way on every platform: the line reading over
// the platform's fill().
#include <cstring>

#include "engine/spawn.h"

namespace torvane {

Child::~Child() { wait(); }

// Hands out the next line with its line feed, calling fill() only while the buffer holds neither a
// line feed within reach nor kMaxLinePiece bytes; a longer line comes in several pieces.
bool Child::read_line(std::string& line, const std::atomic<bool>* cancel) {
  line.clear();
  while (true) {
    std::size_t avail = buf_.size() - pos_;
    std::size_t scan = avail < kMaxLinePiece ? avail : kMaxLinePiece;
    const char* begin = buf_.data() + pos_;
    const void* lf = std::memchr(begin, '\n', scan);
    std::size_t take = 0;
    if (lf != nullptr)
      take = static_cast<const char*>(lf) - begin + 1;
    else if (avail >= kMaxLinePiece)
      take = kMaxLinePiece;
    if (take > 0) {
      line.assign(begin, take);
      pos_ += take;
      return true;
    }
    const Fill got = fill(cancel);
    if (got == Fill::kCancelled) return false;
    if (got == Fill::kEnd) {
      // Leftover bytes without a line feed still count as a last line; false means nothing was
      // left, or a cancel above.
      if (avail == 0) return false;
      line.assign(buf_.data() + pos_, avail);
      pos_ += avail;
      return true;
    }
  }
}

}  // namespace torvane
