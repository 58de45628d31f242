#include "console/apply_plans.h"

#include <gtest/gtest.h>

#include "engine/edit/replace.h"
#include "sys/test_support.h"

namespace torvane {
namespace {

using testing::read_bytes;
using testing::write_bytes;

// What happens to a file between its plan and the apply decides whether it
// is written: any change the plan did not see is a conflict, also one that
// keeps the size and puts the time back (cp -p, rsync -t, touch -d).
TEST(ApplyPlans, ChangesSincePlanningAreConflicts) {
  const struct {
    const char* name;
    const char* edit;  // the file's bytes after the plan; null: untouched
    bool keep_time;    // its last-write time put back after the edit
    const char* after;
    bool conflict;
  } cases[] = {
      {"untouched", nullptr, false, "bar one\n", false},
      {"same size, time put back", "fox one\n", true, "fox one\n", true},
      {"same size, time moved", "fox one\n", false, "fox one\n", true},
      {"shorter", "foo on\n", false, "foo on\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    write_bytes("src/a.txt", "foo one\n");
    write_bytes("src/b.txt", "foo bee\n");
    std::string err;
    const std::vector<Plan> plans = plan_replace("src", "foo", "bar", Opts(), err);
    ASSERT_EQ(err, "");
    ASSERT_EQ(plans.size(), 2u);
    if (c.edit != nullptr) {
      const int64_t planned = testing::mtime_of("src/a.txt");
      write_bytes("src/a.txt", c.edit);
      if (c.keep_time) {
        ASSERT_TRUE(testing::set_mtime("src/a.txt", planned));
      }
    }

    const ApplyPlansResult res = apply_plans(plans, "src", "");
    EXPECT_FALSE(res.backup_dir.empty());
    EXPECT_EQ(read_bytes("src/a.txt"), c.after);
    EXPECT_EQ(read_bytes("src/b.txt"), "bar bee\n");  // the run goes on
    if (c.conflict) {
      ASSERT_EQ(res.errors.size(), 1u);
      EXPECT_EQ(res.errors[0],
                plans[0].path + ": it changed since it was planned; not changed");
    } else {
      EXPECT_TRUE(res.errors.empty());
    }
  }
}

}  // namespace
}  // namespace torvane
