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

// Whether `text` is valid UTF-8: no stray or missing continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text);

}  // namespace torvane
