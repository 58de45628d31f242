#include "sys/shell_word.h"

namespace torvane {

std::string shell_word(const std::string& text) { return "\"" + text + "\""; }

}  // namespace torvane
