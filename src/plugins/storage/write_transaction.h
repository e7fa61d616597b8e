// One write transaction on the store's connection, taken with the
// database's write lock from its start.
#pragma once

#include <sqlite3.h>

#include "common/result.h"

namespace somarel::storage {

class WriteTransaction {
 public:
  // BEGIN IMMEDIATE: waits for another writer (another copy of the program)
  // up to the busy timeout, then fails with "SQLite error: database is
  // locked".
  static Result<WriteTransaction> begin(sqlite3* connection);

  WriteTransaction(WriteTransaction&& other) noexcept;
  WriteTransaction& operator=(WriteTransaction&&) = delete;
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  // Rolls back what was not committed, on every path out.
  ~WriteTransaction();

  // COMMIT; on failure nothing of the transaction stays.
  Status commit();

 private:
  explicit WriteTransaction(sqlite3* connection) : db_(connection) {}
  void roll_back();

  sqlite3* db_ = nullptr;
};

}  // namespace somarel::storage
