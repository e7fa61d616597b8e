/*
 * Turns a StorageError into its answer text. Lock carries no message, and a value outside the
 * three kinds also gives "Lock error".
 */
#include "plugins/storage/storage_error.h"

namespace somarel::storage {

std::string storage_error_text(const StorageError& error) {
  switch (error.kind) {
    case StorageErrorKind::Sqlite: return "SQLite error: " + error.message;
    case StorageErrorKind::Lock: return "Lock error";
    case StorageErrorKind::Json: return "JSON error: " + error.message;
  }
  return "Lock error";
}

}  // namespace somarel::storage
