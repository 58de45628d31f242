// The Find patterns of the window's tool buttons.
#pragma once

namespace torvane {

// "Scan TODO": the four markers as whole words and the rest of the line.
inline constexpr const char* kTodoPattern = R"(\b(TODO|FIXME|XXX|HACK)\b.*)";

// "Symbols": a definition keyword at the start of a line and its name.
inline constexpr const char* kSymbolsPattern =
    R"(^\s*(def|class|fn|func|function|struct|enum|interface|trait)\s+[A-Za-z_]\w*)";

// "Scan secrets": an AWS access key ID (AKIA and 16 upper-case letters or
// digits), the first line of a PEM private key (plain, RSA, EC or
// OpenSSH), a GitHub token (ghp_, gho_, ghu_, ghs_ or ghr_ and at least 20
// letters or digits), or an api key, secret, password or token assigned a
// quoted value of at least 8 characters. Only the last alternative ignores
// case; the grammar has no inline modifier, so each letter is a class.
inline constexpr const char* kSecretsPattern =
    R"((\bAKIA[0-9A-Z]{16}\b)"
    R"(|-----BEGIN (RSA |EC |OPENSSH )?PRIVATE KEY-----)"
    R"(|\bgh[pousr]_[A-Za-z0-9]{20,})"
    R"(|([Aa][Pp][Ii][_-]?[Kk][Ee][Yy]|[Ss][Ee][Cc][Rr][Ee][Tt])"
    R"(|[Pp][Aa][Ss][Ss][Ww][Oo][Rr][Dd]|[Tt][Oo][Kk][Ee][Nn]))"
    R"(\s*[:=]\s*["'][^"']{8,}["']))";

}  // namespace torvane
