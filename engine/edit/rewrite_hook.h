// Seams for tests of a disturbed search or an interrupted or disturbed
// apply.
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

namespace torvane {

// Called by a search or a replace preview with a file's path (as the walk
// spells it) just before it opens that file to read it, on the thread that
// reads it. Tests use it to change the tree at an exact point; it is empty
// in normal runs.
using ReadHook = std::function<void(const std::string& path)>;

}  // namespace torvane
