#include "crateseek/window_args.h"

#include <cctype>

namespace torvane {

const char kWindowUsage[] =
    "vantor-crateseek [--archive PATH] [--pattern P] [--construct C]\n"
    "  [--theme dark|light|ocean|sunset] [--width N] [--height N] "
    "[--autostart] [--dravex]\n"
    "CLI: crateseek search|list|extract ... (see README)\n";

const char kWindowVersion[] = "vantor-crateseek 1.0.0\n";

namespace {

// The leading decimal number of `s` (spaces, then an optional sign, then
// digits), saturated well above kMaxWindowSide; 0 when there is none.
long leading_number(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long n = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    if (n <= kMaxWindowSide) n = n * 10 + (s[i] - '0');
  }
  return negative ? -n : n;
}

// A window side from its argument: the default below 1, at most the cap.
int side(const std::string& value, int fallback) {
  long n = leading_number(value);
  if (n < 1) return fallback;
  return n > kMaxWindowSide ? kMaxWindowSide : static_cast<int>(n);
}

// A switch that sets one field of the settings.
template <typename T>
struct Named {
  const char* name;
  T WindowSettings::*field;
};

constexpr Named<std::string> kTexts[] = {
    {"--archive", &WindowSettings::archive},
    {"--pattern", &WindowSettings::pattern},
    {"--construct", &WindowSettings::construct},
    {"--theme", &WindowSettings::theme},
};
constexpr Named<int> kSides[] = {
    {"--width", &WindowSettings::width},
    {"--height", &WindowSettings::height},
};
constexpr Named<bool> kSwitches[] = {
    {"--autostart", &WindowSettings::autostart},
    {"--dravex", &WindowSettings::dravex},
};

// The field that the switch `a` sets, or null.
template <typename T, std::size_t N>
T WindowSettings::*field_of(const Named<T> (&table)[N], const std::string& a) {
  for (const Named<T>& row : table) {
    if (a == row.name) return row.field;
  }
  return nullptr;
}

}  // namespace

WindowArgs parse_window_args(const std::vector<std::string>& args) {
  WindowArgs out;
  WindowSettings& s = out.settings;
  const WindowSettings defaults;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The next argument as a value, or "" when there is none.
    auto value = [&]() -> std::string {
      return i + 1 < args.size() ? args[++i] : std::string();
    };
    if (a == "--help" || a == "-h") {
      out.command = WindowCommand::kHelp;
      return out;
    }
    if (a == "--version") {
      out.command = WindowCommand::kVersion;
      return out;
    }
    if (auto f = field_of(kTexts, a)) {
      s.*f = value();
    } else if (auto f = field_of(kSides, a)) {
      s.*f = side(value(), defaults.*f);
    } else if (auto f = field_of(kSwitches, a)) {
      s.*f = true;
    } else if (!a.starts_with("-") && s.archive.empty()) {
      s.archive = a;
    }
  }
  return out;
}

}  // namespace torvane
