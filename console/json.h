// JSON text for the console's --json output.
#pragma once

#include <string>
#include <string_view>

namespace torvane {

// Appends `"key":"value"` to `out`, the value escaped as JSON requires.
// A value that is not valid UTF-8 is given instead as `"key_bytes":"..."`,
// its bytes in base64 (RFC 4648, with padding).
void append_json_text(std::string& out, std::string_view key,
                      std::string_view value);

}  // namespace torvane
