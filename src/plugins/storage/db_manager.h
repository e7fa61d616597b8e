// The store's managed state: one SQLite connection to "fechamento.db" behind
// one lock, and the opening of the store at start-up.
#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include <sqlite3.h>

#include "common/result.h"
#include "plugins/storage/storage_error.h"

namespace somarel::storage {

// The connection is reached only while `lock` is held. `failed` is the
// lock's failure mark: set when a command ends abnormally while holding
// the lock, never cleared, and from then on every command answers "Lock
// error" without touching the database.
struct DbManager {
  std::mutex lock;
  bool failed = false;
  sqlite3* connection = nullptr;

  DbManager() = default;
  DbManager(const DbManager&) = delete;
  DbManager& operator=(const DbManager&) = delete;
  ~DbManager();
};

// The schema script: pragmas, then the table and its two indexes, each
// created only when missing.
extern const char* const kSchemaScript;

// Creates `data_dir` (and its parents) when missing, opens
// data_dir/"fechamento.db" read-write, created when missing, with URI names,
// no connection mutex and extended result codes, sets a 5000 ms busy
// timeout, runs the schema script and logs "SQLite ready: {path}". Every
// failure is "SQLite error: …".
Result<std::shared_ptr<DbManager>> open_store(const std::filesystem::path& data_dir);

// The lock rule every store command follows: takes the lock, answers "Lock
// error" when it carries the failure mark, else runs `work(connection)` and
// releases the lock on every path. An exception escaping `work` is an
// abnormal end: it sets the failure mark and is answered "Lock error".
template <class T, class Work>
Result<T> with_connection(DbManager& db, Work&& work) {
  std::unique_lock<std::mutex> held(db.lock, std::defer_lock);
  try {
    held.lock();
  } catch (const std::system_error&) {
    return lock_error();
  }
  if (db.failed) return lock_error();
  try {
    return work(db.connection);
  } catch (...) {
    db.failed = true;
    return lock_error();
  }
}

}  // namespace somarel::storage
