// The texts the store's commands answer with when they fail.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace somarel::storage {

// "SQLite error: {message}": the database layer failed with `message`.
inline Error sqlite_error(std::string_view message) {
  return fail("SQLite error: " + std::string(message));
}

// "Lock error": the store's lock could not be taken, or a holder that
// failed left its failure mark.
inline Error lock_error() { return fail("Lock error"); }

// "JSON error: {message}": a record's lists could not be written as JSON.
inline Error json_error(std::string_view message) {
  return fail("JSON error: " + std::string(message));
}

// Database-layer messages that are not SQLite's own.
inline constexpr std::string_view kNoRowsMessage = "Query returned no rows";

}  // namespace somarel::storage
