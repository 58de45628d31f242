/*
 * Points to the first line that holds one of a set of strings. Prefilter::make() rejects sets that
 * cannot be searched, tries Hyperscan where it is built in, and otherwise falls back to one
 * LiteralSearch per string. The two finders report different bytes of an occurrence, its first or
 * its last, so a caller can rely only on the line the offset lies on.
 */
#include "engine/match/prefilter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/match/literal_search.h"

#ifdef TORVANE_HAVE_HYPERSCAN
#include <hs.h>

#include "sys/thread_owned.h"
#endif

namespace torvane {

namespace {

// Each string on its own, the earliest occurrence winning.
class EachString final : public Prefilter {
 public:
  explicit EachString(std::vector<LiteralSearch> searches)
      : searches_(std::move(searches)) {}

  size_t find(std::string_view buf, size_t pos) const override {
    size_t best = npos;
    for (const LiteralSearch& s : searches_) {
      // Only an occurrence that starts before the best one so far counts.
      const std::string_view hay =
          best == npos ? buf : buf.substr(0, std::min(buf.size(), best + s.size()));
      // With a best of 10 and a string of 3 bytes the text is cut at 13, so later strings search
      // only a short stretch. An occurrence at 10 itself still fits and changes nothing.
      const size_t at = s.find(hay, pos);
      if (at != LiteralSearch::npos && (best == npos || at < best)) best = at;
    }
    return best;
  }

 private:
  std::vector<LiteralSearch> searches_;
};

#ifdef TORVANE_HAVE_HYPERSCAN

// All strings at once, in one Hyperscan literal database.
class HyperscanStrings final : public Prefilter {
 public:
  // Takes ownership of the database, which the destructor frees.
  explicit HyperscanStrings(hs_database_t* db) : db_(db) {}
  ~HyperscanStrings() override { hs_free_database(db_); }

  size_t find(std::string_view buf, size_t pos) const override {
    if (pos >= buf.size()) return npos;
    hs_scratch_t* scratch = scratch_for();
    if (scratch == nullptr) return pos;  // unsearchable: every line is a candidate
    unsigned long long end = 0;
    auto on_match = [](unsigned, unsigned long long, unsigned long long to,
                       unsigned, void* ctx) -> int {
      *static_cast<unsigned long long*>(ctx) = to;
      return 1;  // the first occurrence is enough
    };
    const hs_error_t rc =
        hs_scan(db_, buf.data() + pos, static_cast<unsigned>(buf.size() - pos), 0,
                scratch, on_match, &end);
    // `end` counts from `pos` and lies just past the occurrence, so one less is its last byte:
    // from 4, an end of 3 gives 6. That byte is on the right line because no string holds a line
    // feed.
    if (rc == HS_SCAN_TERMINATED) return pos + static_cast<size_t>(end) - 1;
    if (rc == HS_SUCCESS) return npos;
    // After any other error the current line is offered as a candidate, which costs time but loses
    // no match.
    return pos;
  }

 private:
  // This thread's scratch space, made fit for this database.
  hs_scratch_t* scratch_for() const {
    struct Scratch {
      hs_scratch_t* space = nullptr;
      uint64_t fits = 0;  // id_ of the last database it was fitted to
      ~Scratch() { hs_free_scratch(space); }
    };
    Scratch& s = thread_owned<Scratch>();
    // A thread has one scratch space for all databases, fitted again whenever the database differs
    // from the last one.
    if (s.fits != id_) {
      if (hs_alloc_scratch(db_, &s.space) != HS_SUCCESS) return nullptr;
      s.fits = id_;
    }
    return s.space;
  }

  // Ids start at 1, so the initial 0 in Scratch fits no database. A pointer would not do as the
  // key, since a new database can get the address of a freed one.
  static uint64_t next_id() {
    static std::atomic<uint64_t> ids{0};
    return ++ids;
  }

  hs_database_t* db_;
  const uint64_t id_ = next_id();
};

std::unique_ptr<const Prefilter> make_hyperscan(
    const std::vector<std::string>& strings, bool icase) {
  // Whole buffers beyond 4 GiB are never searched: files are capped far
  // below that.
  std::vector<const char*> exprs;
  std::vector<size_t> lens;
  std::vector<unsigned> flags, ids;
  for (size_t i = 0; i < strings.size(); ++i) {
    exprs.push_back(strings[i].data());
    // Lengths are passed along, so a string may hold zero bytes.
    lens.push_back(strings[i].size());
    flags.push_back(HS_FLAG_SINGLEMATCH | (icase ? HS_FLAG_CASELESS : 0u));
    ids.push_back(static_cast<unsigned>(i));
  }
  hs_database_t* db = nullptr;
  hs_compile_error_t* err = nullptr;
  if (hs_compile_lit_multi(exprs.data(), flags.data(), ids.data(), lens.data(),
                           static_cast<unsigned>(exprs.size()), HS_MODE_BLOCK,
                           nullptr, &db, &err) != HS_SUCCESS) {
    hs_free_compile_error(err);
    return nullptr;
  }
  return std::make_unique<HyperscanStrings>(db);
}

#endif

}  // namespace

bool Prefilter::vectorized() {
#ifdef TORVANE_HAVE_HYPERSCAN
  return true;
#else
  return false;
#endif
}

std::unique_ptr<const Prefilter> Prefilter::make(
    const std::vector<std::string>& strings, bool icase) {
  if (strings.empty()) return nullptr;
  for (const std::string& s : strings) {
    // An empty string occurs everywhere and would rule out no line, and one with a line feed would
    // lie on two lines.
    if (s.empty() || s.find('\n') != std::string::npos) return nullptr;
  }
#ifdef TORVANE_HAVE_HYPERSCAN
  if (auto hs = make_hyperscan(strings, icase)) return hs;
#endif
  std::vector<LiteralSearch> searches;
  for (const std::string& s : strings) {
    LiteralSearch search(s, icase);
    // One string that cannot be searched drops the whole prefilter, or lines holding only that
    // string would be missed.
    if (!search.usable()) return nullptr;
    searches.push_back(std::move(search));
  }
  return std::make_unique<EachString>(std::move(searches));
}

}  // namespace torvane
