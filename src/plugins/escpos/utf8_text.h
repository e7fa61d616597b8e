// UTF-8 helpers for receipt text: counting characters, cutting on a
// character boundary and trimming Unicode white space. Texts are taken as
// the reader hands them over (well-formed UTF-8); nothing here validates:
// the steps are common/utf8.h's, where an ill-formed piece is one step.
#pragma once

#include <cstddef>
#include <string_view>

namespace somarel::escpos {

// Number of Unicode code points in `text` (bytes that start a character).
std::size_t count_code_points(std::string_view text);

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a
// character boundary: a character that straddles the limit is left out whole.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes);

// `text` without leading and trailing Unicode white space (tabs, line ends,
// blanks, no-break and the other Unicode spaces).
std::string_view trim_unicode_space(std::string_view text);

}  // namespace somarel::escpos
