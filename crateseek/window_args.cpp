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

}  // namespace

WindowArgs parse_window_args(const std::vector<std::string>& args) {
  WindowArgs out;
  WindowSettings& s = out.settings;
  const WindowSettings defaults;
  struct Text {
    const char* name;
    std::string WindowSettings::*field;
  };
  static const Text kTexts[] = {
      {"--archive", &WindowSettings::archive},
      {"--pattern", &WindowSettings::pattern},
      {"--construct", &WindowSettings::construct},
      {"--theme", &WindowSettings::theme},
  };
  struct Side {
    const char* name;
    int WindowSettings::*field;
  };
  static const Side kSides[] = {
      {"--width", &WindowSettings::width},
      {"--height", &WindowSettings::height},
  };
  struct Switch {
    const char* name;
    bool WindowSettings::*field;
  };
  static const Switch kSwitches[] = {
      {"--autostart", &WindowSettings::autostart},
      {"--dravex", &WindowSettings::dravex},
  };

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
    bool taken = false;
    for (const Text& t : kTexts) {
      if (a == t.name) {
        s.*t.field = value();
        taken = true;
      }
    }
    for (const Side& d : kSides) {
      if (a == d.name) {
        s.*d.field = side(value(), defaults.*d.field);
        taken = true;
      }
    }
    for (const Switch& w : kSwitches) {
      if (a == w.name) {
        s.*w.field = true;
        taken = true;
      }
    }
    if (taken || a.starts_with("-")) continue;
    if (s.archive.empty()) s.archive = a;
  }
  return out;
}

}  // namespace torvane
