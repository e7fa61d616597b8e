// Reading a server answer's JSON into the dynamic value type, faster than
// the general reader for the large row arrays of the history list. It
// accepts exactly standard JSON (UTF-8, no trailing text) and gives the
// same value nlohmann's reader gives: positive integers unsigned, negative
// ones signed, integers beyond 64 bits and every number with a fraction or
// exponent as double; the last of duplicate keys wins. Never throws.
#pragma once

#include <optional>
#include <string_view>

#include "json/json_writer.h"

namespace somarel::supabase {

// The value, or nothing when the text is not one well-formed JSON value.
std::optional<json::Value> parse_answer(std::string_view text);

}  // namespace somarel::supabase
