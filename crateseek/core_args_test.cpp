/*
 * Runs build_core_args over a table of field settings and compares whole vectors, so a missing,
 * extra or misplaced argument fails as surely as a wrong value. Each row starts from the same base
 * fields and changes only what it is about.
 */
#include "crateseek/core_args.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

using Args = std::vector<std::string>;

// Takes a plain function pointer, which a lambda without captures converts to, so that a row can
// edit its fields inside the table's initialiser. The defaults of CoreFields stay in force:
// ignore_case is true, hence the "-i" in rows that never mention it.
CoreFields fields(void (*f)(CoreFields&)) {
  CoreFields c;
  c.archive = "a.zip";
  c.find = "Needle";
  c.extract_dir = "/x";
  f(c);
  return c;
}

TEST(CoreArgs, OptionsFirstThenTheOperandsAfterDashDash) {
  struct Case {
    const char* name;
    const char* command;
    CoreFields fields;
    Args want;
  };
  const Case cases[] = {
      {"defaults", "search", fields([](CoreFields&) {}),
       {"search", "-i", "--progress", "--", "Needle", "a.zip"}},
      {"every box", "search", fields([](CoreFields& c) {
         c.regex = c.binary = true;
         c.ignore_case = c.nested = false;
       }),
       {"search", "-e", "--binary", "--no-nested", "--progress", "--", "Needle", "a.zip"}},
      {"construct replaces the pattern", "search",
       fields([](CoreFields& c) { c.construct = "todo"; }),
       {"search", "--construct", "todo", "-i", "--progress", "--", "", "a.zip"}},
      {"(none) uses the find text", "search",
       fields([](CoreFields& c) { c.construct = "(none)"; }),
       {"search", "-i", "--progress", "--", "Needle", "a.zip"}},
      {"list sends no pattern or search options", "list",
       fields([](CoreFields& c) {
         // Of these four settings only `nested` may show in the result; the other three must
         // vanish for "list".
         c.construct = "todo";
         c.regex = c.binary = true;
         c.nested = false;
       }),
       {"list", "--no-nested", "--progress", "--", "a.zip"}},
      {"extract names its folder", "extract",
       fields([](CoreFields& c) { c.find = ""; }),
       {"extract", "-i", "--extract", "/x", "--progress", "--", "", "a.zip"}},
      {"field texts that look like options stay operands", "extract",
       fields([](CoreFields& c) {
         // Both texts begin with a dash and must come out unchanged after "--".
         c.find = "--overwrite";
         c.archive = "-rf";
         c.ignore_case = false;
       }),
       {"extract", "--extract", "/x", "--progress", "--", "--overwrite", "-rf"}},
      {"empty fields are empty arguments", "search",
       fields([](CoreFields& c) { c.find = c.archive = ""; }),
       {"search", "-i", "--progress", "--", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build_core_args(c.command, c.fields), c.want);
  }
}

}  // namespace
}  // namespace torvane
