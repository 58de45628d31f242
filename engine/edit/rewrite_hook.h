// A seam for tests of an interrupted or disturbed apply.
#pragma once

#include <functional>
#include <string>

namespace torvane {

// Called by an apply with a file's path (as planned) just before it opens
// that file for its rewrite, once every backup copy and the manifest are on
// disk. Tests use it to stop, kill or disturb the run at an exact point; it
// is empty in normal runs.
using RewriteHook = std::function<void(const std::string& path)>;

}  // namespace torvane
