#include "app/schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace torvane {
namespace {

// Runs the loop's two steps for one pass: signature check, then deadline.
bool pass(Debounce& d, const std::string& sig, bool live, int64_t now) {
  note_signature(d, sig, live, now);
  return take_due(d, now);
}

// Five keystrokes 100 ms apart, the loop polling every 15 ms: exactly one
// scan, due 250 ms after the last keystroke and not a poll earlier.
TEST(Debounce, TypingStartsOneScanAfterTheLastKey) {
  Debounce d;
  d.last_sig = "1|.||||1110100";
  const std::string sigs[] = {"1|.|f|||1110100", "1|.|fo|||1110100",
                              "1|.|foo|||1110100", "1|.|foo(|||1110100",
                              "1|.|foo(x|||1110100"};
  int scans = 0;
  int64_t due_at = -1;
  for (int64_t now = 1000; now < 2500; now += 15) {
    const int key = static_cast<int>((now - 1000) / 100);
    const std::string& sig = sigs[key < 5 ? key : 4];
    if (pass(d, sig, true, now)) {
      ++scans;
      due_at = now;
    }
  }
  EXPECT_EQ(scans, 1);
  // The last keystroke is seen by the poll at 1405; the scan is due at 1655,
  // which the poll at 1660 is the first to reach.
  EXPECT_EQ(due_at, 1660);
}

TEST(Debounce, DueExactlyAtTheDeadline) {
  Debounce d;
  EXPECT_EQ(note_signature(d, "a", true, 500), SigChange::kArmed);
  EXPECT_EQ(d.deadline_ms, 750);
  EXPECT_FALSE(take_due(d, 500));
  EXPECT_FALSE(take_due(d, 749));
  EXPECT_TRUE(take_due(d, 750));
  EXPECT_EQ(d.deadline_ms, -1);
  // Fires once per arming.
  EXPECT_FALSE(take_due(d, 751));
  EXPECT_FALSE(take_due(d, 10000));
}

TEST(Debounce, EachChangeMovesTheDeadline) {
  Debounce d;
  note_signature(d, "a", true, 0);
  EXPECT_EQ(note_signature(d, "ab", true, 200), SigChange::kArmed);
  EXPECT_FALSE(take_due(d, 250));
  EXPECT_FALSE(take_due(d, 449));
  EXPECT_TRUE(take_due(d, 450));
}

TEST(Debounce, UnchangedSignatureLeavesTheDeadline) {
  Debounce d;
  note_signature(d, "a", true, 0);
  EXPECT_EQ(note_signature(d, "a", true, 200), SigChange::kSame);
  EXPECT_EQ(d.deadline_ms, 250);
  EXPECT_TRUE(take_due(d, 250));
  // After the scan, the same signature schedules nothing new.
  EXPECT_EQ(note_signature(d, "a", true, 300), SigChange::kSame);
  EXPECT_FALSE(take_due(d, 1000));
}

TEST(Debounce, LiveOffSchedulesNothing) {
  Debounce d;
  EXPECT_EQ(note_signature(d, "a", false, 0), SigChange::kLiveOff);
  EXPECT_EQ(d.last_sig, "a");
  EXPECT_EQ(d.deadline_ms, -1);
  EXPECT_FALSE(take_due(d, 10000));
  // The edit was recorded: the same text with Live on is no change.
  EXPECT_EQ(note_signature(d, "a", true, 10000), SigChange::kSame);
}

// An edit with Live off does not disturb a deadline armed before; the loop
// then finds the deadline reached and, Live being off, starts nothing.
TEST(Debounce, LiveOffEditKeepsAnArmedDeadline) {
  Debounce d;
  note_signature(d, "a", true, 0);
  EXPECT_EQ(note_signature(d, "ab", false, 100), SigChange::kLiveOff);
  EXPECT_EQ(d.deadline_ms, 250);
  EXPECT_TRUE(take_due(d, 250));
}

TEST(Debounce, CancelDisarms) {
  Debounce d;
  note_signature(d, "a", true, 0);
  d.deadline_ms = -1;
  EXPECT_FALSE(take_due(d, 250));
  EXPECT_FALSE(take_due(d, 100000));
}

TEST(Debounce, OtherQuietTimes) {
  Debounce d;
  d.debounce_ms = 0;
  note_signature(d, "a", true, 40);
  EXPECT_TRUE(take_due(d, 40));
  d.debounce_ms = 1000;
  note_signature(d, "b", true, 40);
  EXPECT_FALSE(take_due(d, 1039));
  EXPECT_TRUE(take_due(d, 1040));
}

TEST(ScanIsStale, GenerationAndCancel) {
  struct Case {
    int64_t result_gen, current_gen;
    bool cancelled;
    bool stale;
  };
  const Case cases[] = {
      {1, 1, false, false},  // current
      {1, 1, true, true},    // the worker saw its cancel request
      {1, 2, false, true},   // a newer scan, a cancel or a clear since
      {1, 3, false, true},   // start_scan after cancelling a running one
      {3, 2, false, true},   // never installed unless equal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scan_is_stale(c.result_gen, c.current_gen, c.cancelled), c.stale)
        << c.result_gen << " vs " << c.current_gen << " cancelled "
        << c.cancelled;
  }
}

}  // namespace
}  // namespace torvane
