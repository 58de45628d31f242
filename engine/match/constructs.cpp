/*
 * Supplies named, ready-made search patterns for a language. Constant tables hold the general set
 * and the additions for particular languages; constructs_for copies the general table into a map
 * and then lays at most one language table over it. The map sorts by name, so the order of rows in
 * a table does not affect the result.
 */
#include "engine/match/constructs.h"

namespace torvane {

namespace {

// Both members point at string literals, so the tables can be constexpr and nothing has to be
// freed. The patterns are raw strings: \b reaches the regex engine as a backslash and a b, not as
// a backspace character.
struct Construct {
  const char* name;
  const char* pattern;
};

// Fits most languages.
constexpr Construct kGeneral[] = {
    {"if", R"re(\bif\s*\()re"},
    {"else", R"re(\belse\b)re"},
    {"for", R"re(\bfor\s*\()re"},
    {"while", R"re(\bwhile\s*\()re"},
    {"function", R"re(\b(?:function|func|fn|def|sub)\s+[A-Za-z_]\w*\s*\()re"},
    {"class", R"re(\b(?:class|struct|interface|enum|trait)\s+[A-Za-z_]\w*)re"},
    {"import", R"re(^\s*(?:import|from|#include|using|require|use)\b.*$)re"},
    {"comment", R"re((?://|#|--|;|/\*|<!--).*$)re"},
    {"string", R"re("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')re"},
    {"todo", R"re(\b(?:TODO|FIXME|XXX|HACK)\b.*$)re"},
    {"return", R"re(\breturn\b.*$)re"},
    {"call", R"re(\b[A-Za-z_]\w*\s*\()re"},
    {"number", R"re(\b\d+(?:\.\d+)?\b)re"},
    {"url", R"re(https?://[^\s"'<>)]+)re"},
    {"email", R"re([\w.+-]+@[\w-]+\.[\w.-]+)re"},
};

// For "HTML" and "XML".
constexpr Construct kMarkup[] = {
    {"tag", R"re(</?[A-Za-z][\w-]*(?:\s[^>]*)?>)re"},
    {"div", R"re(</?div(?:\s[^>]*)?>)re"},
    {"a-link", R"re(<a\s[^>]*href="[^"]*"[^>]*>)re"},
    {"img", R"re(<img\s[^>]*>)re"},
    {"script", R"re(<script(?:\s[^>]*)?>)re"},
    {"form", R"re(</?form(?:\s[^>]*)?>)re"},
    {"input", R"re(<input\s[^>]*>)re"},
    {"button", R"re(</?button(?:\s[^>]*)?>)re"},
    {"heading", R"re(</?h[1-6](?:\s[^>]*)?>)re"},
    {"attribute", R"re(\b[A-Za-z_][\w-]*\s*=\s*"[^"]*")re"},
    {"id", R"re(\bid="[^"]*")re"},
    {"class-attr", R"re(\bclass="[^"]*")re"},
};

// For "Python"; "function" replaces the general one.
constexpr Construct kPython[] = {
    {"function", R"re(^\s*(?:async\s+)?def\s+[A-Za-z_]\w*\s*\()re"},
    {"decorator", R"re(^\s*@[A-Za-z_]\w*.*$)re"},
    {"lambda", R"re(\blambda\b[^:]*:)re"},
    {"with", R"re(^\s*with\s+.*:$)re"},
    {"try", R"re(^\s*try\s*:)re"},
    {"except", R"re(^\s*except\b.*:$)re"},
};

// For "Rust"; "function" replaces the general one.
constexpr Construct kRust[] = {
    {"function", R"re(\bfn\s+[A-Za-z_]\w*\s*\()re"},
    {"impl", R"re(\bimpl(?:<[^>]*>)?\s+[A-Za-z_]\w*)re"},
    {"macro", R"re(\b[A-Za-z_]\w*!\s*[\(\[{])re"},
    {"let", R"re(\blet\s+(?:mut\s+)?[A-Za-z_]\w*)re"},
};

// For "SQL".
constexpr Construct kSql[] = {
    {"select", R"re(\bSELECT\b.*$)re"},
    {"insert", R"re(\bINSERT\s+INTO\b.*$)re"},
    {"join", R"re(\bJOIN\b.*$)re"},
    {"where", R"re(\bWHERE\b.*$)re"},
};

// For "CSS".
constexpr Construct kCss[] = {
    {"property", R"re(^\s*[A-Za-z-]+\s*:\s*[^;]+;)re"},
    {"media", R"re(@media\b[^{]*\{)re"},
    {"color", R"re(#[0-9a-fA-F]{3,8}\b)re"},
};

// N is deduced from the array, so a table can gain rows without a count to update. Assignment
// through [] overwrites an existing name, where insert would keep the old pattern; replacing a
// general entry depends on this.
template <size_t N>
void put(std::map<std::string, std::string>& out, const Construct (&table)[N]) {
  for (const Construct& c : table) out[c.name] = c.pattern;
}

}  // namespace

// The general table must go in first, since the later one wins. For "Python" the 15 general
// entries meet 6 more, of which "function" replaces its namesake, giving 20; "SQL" adds 4 new
// names and gives 19.
std::map<std::string, std::string> constructs_for(const std::string& lang) {
  std::map<std::string, std::string> out;
  put(out, kGeneral);
  // The comparison is exact, so "html" matches no branch and gets the general set alone.
  if (lang == "HTML" || lang == "XML") {
    put(out, kMarkup);
  } else if (lang == "Python") {
    put(out, kPython);
  } else if (lang == "Rust") {
    put(out, kRust);
  } else if (lang == "SQL") {
    put(out, kSql);
  } else if (lang == "CSS") {
    put(out, kCss);
  }
  return out;
}

}  // namespace torvane
