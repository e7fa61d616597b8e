// The store's failures and the texts its commands answer with.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace somarel::storage {

enum class StorageErrorKind { Sqlite, Lock, Json };

// One failed store operation: its kind and, for Sqlite and Json, the
// message of the layer that failed.
struct StorageError {
  StorageErrorKind kind = StorageErrorKind::Sqlite;
  std::string message;
};

// "SQLite error: {message}", "Lock error" or "JSON error: {message}".
std::string storage_error_text(const StorageError& error);

// The error values of the store's commands, already in their answered form.
inline Error sqlite_error(std::string_view message) {
  return fail(storage_error_text({StorageErrorKind::Sqlite, std::string(message)}));
}
inline Error lock_error() { return fail(storage_error_text({StorageErrorKind::Lock, {}})); }
inline Error json_error(std::string_view message) {
  return fail(storage_error_text({StorageErrorKind::Json, std::string(message)}));
}

// Database-layer messages that are not SQLite's own.
inline constexpr std::string_view kNoRowsMessage = "Query returned no rows";

}  // namespace somarel::storage
