// Texts of the printer module's log and debug lines that need more than
// joining: the cut argument text, the plain decimal, the quoted path.
#pragma once

#include <string>
#include <string_view>

namespace somarel::printer {

// "[DEBUG RECIBO JSON] " and the text, or its first 500 bytes cut back to a
// character boundary; ends with a line feed.
std::string recibo_json_debug_line(std::string_view text);

// "[DEBUG DIFERENCA] self.diferenca=" and plain_decimal(diferenca); ends
// with a line feed.
std::string diferenca_debug_line(double diferenca);

// The shortest decimal that reads back as `x`, never in exponent form, no
// fraction part when whole ("150", "-12.5", "0.0000001", "-0").
std::string plain_decimal(double x);

// `text` between double quotes, a backslash before each double quote and
// backslash, control characters escaped ("\n", "\t", "\r", "\0", else
// "\u{1b}").
std::string quoted_form(std::string_view text);

// Writes `line` to standard error directly (not through the logger); a
// failure is ignored.
void write_to_stderr(std::string_view line);

}  // namespace somarel::printer
