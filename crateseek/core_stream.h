// The core's output as a window reads it, piece by piece as it arrives:
// the records that --progress adds (lines that begin with 0x1E) are taken
// out, the rest is kept in an OutputCap, and each mark record becomes the
// byte range of a match in the kept text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crateseek/output_cap.h"

namespace torvane {

// How far a run is, from its last progress record.
struct CoreProgress {
  int64_t members = 0;      // members read so far
  int64_t bytes = 0;        // their bytes
  int64_t inputs_done = 0;  // archives (input files) done
  int64_t inputs = 0;       // of this many; 0 while not known
  bool seen = false;        // a record has come
};

// A match: bytes [start, end) of the kept text, within one line.
struct CoreMark {
  std::size_t start;
  std::size_t end;
};

class CoreStream {
 public:
  explicit CoreStream(LineEnds ends = kCoreLineEnds) : cap_(ends) {}

  // The next piece of output, cut anywhere. A record is one whole line:
  //   0x1E "progress" TAB MEMBERS TAB BYTES TAB INPUTS-DONE TAB INPUTS
  //   0x1E "mark" TAB START TAB END     (bytes of the next line)
  // A line that begins with 0x1E and is no such record (or is longer than
  // any record) is kept as text.
  void append(std::string_view piece);

  // The output has ended; a record cut short by the end is kept as text.
  void finish();

  const OutputCap& cap() const { return cap_; }
  OutputCap& cap() { return cap_; }
  const CoreProgress& progress() const { return progress_; }
  // The marks in the kept text so far, in text order; those that the cap
  // cut off are left out.
  const std::vector<CoreMark>& marks() const { return marks_; }

 private:
  void line_piece(std::string_view piece);
  bool take_record(std::string_view line);

  OutputCap cap_;
  CoreProgress progress_;
  std::vector<CoreMark> marks_;
  bool at_line_start_ = true;
  std::string record_;  // a record line not ended yet
  bool in_record_ = false;
  void close_mark(std::size_t line_end);
  // The mark of the next line, from its record, and whether the line it
  // marks has begun (at line_start_ in the kept text).
  bool mark_pending_ = false;
  bool mark_open_ = false;
  CoreMark next_mark_{0, 0};
  std::size_t line_start_ = 0;
};

}  // namespace torvane
