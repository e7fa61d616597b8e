// How the reader names a value it found where another kind was wanted, as in
// "invalid type: {found}, expected {wanted}".
#pragma once

#include <string>

#include "json/json_writer.h"

namespace somarel::json {

// "null", "boolean `true`", "integer `-3`", "floating point `12.0`",
// "string \"a\\\"b\"", "sequence", "map".
std::string describe_found(const Value& value);

// "invalid type: {found}, expected {wanted}" for a value in memory (no
// position).
std::string invalid_type(const Value& found, std::string_view wanted);

}  // namespace somarel::json
