// What spawn.h does the same way on every platform: the search for a
// program over the primitives of spawn_os.h, and the line reading over the
// platform's fill().
#include <cstring>
#include <vector>

#include "sys/spawn.h"
#include "sys/spawn_os.h"

namespace torvane {

namespace {

// The elements of `text` between the `sep` characters, empty ones included.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(sep, start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

bool find_program(const std::string& name, std::string& path,
                  std::string& err) {
  if (name.find_first_of(kProgramPathChars) != std::string::npos) {
    if (is_program_file(name)) {
      path = name;
      return true;
    }
    err = name + " is not an executable file";
    return false;
  }
  if (!name.empty()) {
    const std::vector<std::string> exts =
        split(program_extensions(name), kSearchListSeparator);
    for (const std::string& dir :
         split(program_search_path(), kSearchListSeparator)) {
      const std::string base = program_in_dir(dir, name);
      if (base.empty()) continue;
      for (const std::string& ext : exts) {
        if (is_program_file(base + ext)) {
          path = base + ext;
          return true;
        }
      }
    }
  }
  err = name + " not found on PATH";
  return false;
}

Child::~Child() { wait(); }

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
      if (avail == 0) return false;
      line.assign(buf_.data() + pos_, avail);
      pos_ += avail;
      return true;
    }
  }
}

}  // namespace torvane
