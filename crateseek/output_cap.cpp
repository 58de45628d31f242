/*
 * Appended pieces have their CR LF pairs folded where needed, then pass through keep(), which
 * counts line feeds and stores what fits; take() flushes a held CR and moves the text out.
 */
#include "crateseek/output_cap.h"

#include <algorithm>

namespace torvane {

void OutputCap::append(std::string_view piece) {
  if (ends_ == LineEnds::kLf) {
    keep(piece);
    return;
  }
  std::string lf;
  // One byte more than the piece, for a CR held from the piece before: "a\r" then "b" adds "\rb".
  lf.reserve(piece.size() + 1);
  for (char c : piece) {
    if (held_cr_ && c != '\n') lf += '\r';
    held_cr_ = c == '\r';
    if (!held_cr_) lf += c;
  }
  keep(lf);
}

void OutputCap::keep(std::string_view piece) {
  line_feeds_ += static_cast<std::size_t>(
      std::count(piece.begin(), piece.end(), '\n'));
  // text_ never outgrows the limit, so this cannot wrap below zero.
  std::size_t room = kMaxCoreOutput - text_.size();
  std::size_t kept = std::min(room, piece.size());
  text_.append(piece.substr(0, kept));
  dropped_ += piece.size() - kept;
}

std::string OutputCap::take() {
  if (held_cr_) {
    held_cr_ = false;
    keep("\r");
  }
  std::string out = std::move(text_);
  text_.clear();
  if (dropped_ == 0) return out;
  std::size_t end = out.rfind('\n');
  std::size_t left_out = dropped_;
  if (end != std::string::npos) {
    // The unfinished last line joins the count of bytes left out.
    left_out += out.size() - (end + 1);
    out.resize(end + 1);
  } else {
    out += '\n';
  }
  out += "[output cut: only the first " +
         std::to_string(kMaxCoreOutput >> 20) + " MiB are shown, " +
         std::to_string(left_out) + " more bytes were left out]\n";
  return out;
}

}  // namespace torvane
