// A text as one word of the platform's command shell, for a command the
// user is told to type: a POSIX shell's single quotes ('it'\''s'), or on
// Windows the command prompt's double quotes ("C:\b c").
#pragma once

#include <string>

namespace torvane {

std::string shell_word(const std::string& text);

}  // namespace torvane
