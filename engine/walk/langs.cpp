/*
 * Defines the fixed table that pairs each language name with its file extensions.
 */
#include "engine/walk/langs.h"

namespace torvane {

// No extension appears in two rows, so each one points to a single language; ".h" counts as C, not
// C++. The header's extern declaration must stay included, since a const at namespace scope is
// otherwise local to its file.
const std::vector<Lang> LANGS = {
    {"Python", {".py", ".pyw", ".pyi"}},
    {"JavaScript", {".js", ".mjs", ".cjs", ".jsx"}},
    {"TypeScript", {".ts", ".tsx"}},
    {"Java", {".java"}},
    {"C", {".c", ".h"}},
    {"C++", {".cpp", ".cc", ".cxx", ".hpp", ".cu"}},
    {"C#", {".cs"}},
    {"Go", {".go"}},
    {"Rust", {".rs"}},
    {"PHP", {".php"}},
    {"Ruby", {".rb"}},
    {"Swift", {".swift"}},
    {"Kotlin", {".kt", ".kts"}},
    {"HTML", {".html", ".htm"}},
    {"CSS", {".css", ".scss", ".less"}},
    {"SQL", {".sql"}},
    {"Shell", {".sh", ".bash", ".zsh"}},
    {"PowerShell", {".ps1", ".psm1"}},
    {"Perl", {".pl", ".pm"}},
    {"Lua", {".lua"}},
    {"R", {".r"}},
    {"Scala", {".scala"}},
    {"Haskell", {".hs"}},
    {"Dart", {".dart"}},
    {"Objective-C", {".m", ".mm"}},
    {"Assembly", {".asm", ".s"}},
    {"JSON", {".json"}},
    {"YAML", {".yaml", ".yml"}},
    {"XML", {".xml", ".svg"}},
    {"Markdown", {".md", ".markdown"}},
};

}  // namespace torvane
