// How the reader names a value it found where another kind was wanted, as in
// "invalid type: {found}, expected {wanted}".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_writer.h"

namespace somarel::json {

// "null", "boolean `true`", "integer `-3`", "floating point `12.0`",
// "string \"a\\\"b\"", "sequence", "map".
std::string describe_found(const Value& value);

// "invalid type: {found}, expected {wanted}" for a value in memory (no
// position).
std::string invalid_type(const Value& found, std::string_view wanted);

// The pieces of describe_found, for values met in a text.
std::string found_boolean(bool value);         // boolean `true`
std::string found_signed(std::int64_t value);  // integer `-3`
std::string found_unsigned(std::uint64_t value);
std::string found_float(double value);         // floating point `12.0`
std::string found_string(std::string_view text);  // string "a\"b"

// A text between double quotes as a debug form shows it: \" \\ \n \r \t \0
// escaped, other control and invisible characters as \u{..}, bytes that are
// no UTF-8 as \x... Used by the found-value texts and by log lines.
std::string debug_quoted(std::string_view text);

// The short form of a double in found texts: shortest round-trip digits,
// positional for 1e-5 <= |x| < 1e16 with ".0" on whole numbers, otherwise
// exponent form without a plus sign (1e16, 1.5e-6); NaN, inf, -inf.
std::string short_double(double value);

}  // namespace somarel::json
