// Strict UTF-8 validation of stored bytes and of paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace somarel::storage {

// Nothing when `bytes` is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); otherwise the decoder's message,
// "invalid utf-8 sequence of {n} bytes from index {i}" or "incomplete utf-8
// byte sequence from index {i}", where i is the length of the valid prefix
// and n that of the ill-formed piece after it (common/utf8.h).
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace somarel::storage
