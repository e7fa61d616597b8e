/*
 * Wraps one BEGIN IMMEDIATE transaction: begin opens it, commit ends it, and the destructor rolls
 * back whatever is still open; db_ set to null marks that nothing is left to undo.
 */
#include "plugins/storage/write_transaction.h"

#include "plugins/storage/sqlite_statement.h"

namespace somarel::storage {

Result<WriteTransaction> WriteTransaction::begin(sqlite3* connection) {
  Status begun = run_script(connection, "BEGIN IMMEDIATE");
  if (!begun.ok()) return std::move(begun).take_error();
  return WriteTransaction(connection);
}

WriteTransaction::WriteTransaction(WriteTransaction&& other) noexcept : db_(other.db_) {
  // Clearing the source keeps the moved-from object's destructor from rolling back the live
  // transaction.
  other.db_ = nullptr;
}

WriteTransaction::~WriteTransaction() { roll_back(); }

Status WriteTransaction::commit() {
  Status committed = run_script(db_, "COMMIT");
  if (!committed.ok()) roll_back();
  db_ = nullptr;
  return committed;
}

void WriteTransaction::roll_back() {
  // A failed statement may have ended the transaction already.
  if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  db_ = nullptr;
}

}  // namespace somarel::storage
