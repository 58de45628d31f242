// Ready-made code constructs ("if", "function", "tag", ...) that fill the
// Find field with a regular expression for the engine's ECMAScript grammar.
#pragma once

#include <map>
#include <string>

namespace torvane {

// The constructs for the language `lang` (a LANGS name, matched exactly),
// by name in ascending byte order: fifteen general ones, plus markup
// constructs for "HTML" and "XML", and extra or replacing entries for
// "Python", "Rust", "SQL" and "CSS". Any other name gets the general set.
std::map<std::string, std::string> constructs_for(const std::string& lang);

}  // namespace torvane
