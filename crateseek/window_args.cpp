#include "crateseek/window_args.h"

#include <cstdlib>

namespace torvane {

const char kWindowUsage[] =
    "vantor-crateseek [--archive PATH] [--pattern P] [--construct C]\n"
    "  [--theme dark|light|ocean|sunset] [--width N] [--height N] "
    "[--autostart] [--dravex]\n"
    "CLI: crateseek search|list|extract ... (see README)\n";

const char kWindowVersion[] = "vantor-crateseek 1.0.0\n";

namespace {

// A window side from the decimal number at the start of its argument
// (spaces and a sign allowed, as strtol takes them): the default when there
// is none or it is below 1, at most the cap.
int side(const std::string& value, int fallback) {
  return window_side(std::strtol(value.c_str(), nullptr, 10), fallback);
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
