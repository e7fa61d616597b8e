/*
 * Wraps SQLite's compile, bind, step and column calls so that each failure returns the store's
 * "SQLite error: …" text. A Statement owns one compiled handle and finalizes it when destroyed or
 * overwritten by a move. run_script feeds prepare's tail output back in to run several statements.
 * The column readers check each value's stored kind before converting it.
 */
#include "plugins/storage/sqlite_statement.h"

#include <utility>

#include "plugins/storage/storage_error.h"
#include "plugins/storage/utf8_check.h"

namespace somarel::storage {

// Each pass resumes at the previous statement's tail. When only blanks or comments remain, prepare
// returns an empty Statement, which ends the loop. The first failure stops the run.
Status run_script(sqlite3* connection, std::string_view script) {
  while (true) {
    std::string_view tail;
    auto statement = Statement::prepare(connection, script, &tail);
    if (!statement.ok()) return std::move(statement).take_error();
    if (statement->empty()) return ok_status();
    auto stepped = statement->step();
    if (!stepped.ok()) return std::move(stepped).take_error();
    script = tail;
  }
}

Error connection_error(sqlite3* connection) {
  return sqlite_error(sqlite3_errmsg(connection));
}

std::string_view sqlite_kind_name(int type) {
  switch (type) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    default: return "Blob";
  }
}

Result<Statement> Statement::prepare(sqlite3* connection, std::string_view sql,
                                     std::string_view* tail) {
  sqlite3_stmt* stmt = nullptr;
  const char* rest = nullptr;
  // Passing the byte count lets `sql` be an unterminated view. `rest` points into the same buffer,
  // so its distance from the start gives the tail.
  int rc = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &stmt, &rest);
  if (rc != SQLITE_OK) {
    // sqlite3_finalize accepts a null pointer, so this holds whether or not compiling left a
    // handle.
    sqlite3_finalize(stmt);
    std::string message = sqlite3_errmsg(connection);
    int offset = sqlite3_error_offset(connection);
    if (offset >= 0) {
      return sqlite_error(message + " in " + std::string(sql) + " at offset " +
                          std::to_string(offset));
    }
    return sqlite_error(message);
  }
  if (tail != nullptr) *tail = sql.substr(static_cast<size_t>(rest - sql.data()));
  return Statement(connection, stmt);
}

// The source's handle is nulled so that its destructor finalizes nothing. The connection is
// shared, not owned, so it is just copied.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The handle held so far is finalized before the other's is taken, so it is not leaked.
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Status Statement::bind_text(int index, std::string_view text) {
  // SQLITE_STATIC keeps SQLite from copying the bytes, which is why they must outlive the step.
  // The explicit size keeps embedded null bytes.
  int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (rc != SQLITE_OK) return connection_error(db_);
  return ok_status();
}

Status Statement::bind_double(int index, double value) {
  int rc = sqlite3_bind_double(stmt_, index, value);
  if (rc != SQLITE_OK) return connection_error(db_);
  return ok_status();
}

Status Statement::bind_int64(int index, int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) return connection_error(db_);
  return ok_status();
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return connection_error(db_);
}

Error Statement::invalid_type(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return sqlite_error("Invalid column type " +
                      std::string(sqlite_kind_name(sqlite3_column_type(stmt_, index))) +
                      " at index: " + std::to_string(index) +
                      ", name: " + std::string(name ? name : ""));
}

Result<int64_t> Statement::column_integer(int index) const {
  // No conversion: a real, a text or a null stored here is an error rather than being coerced.
  if (sqlite3_column_type(stmt_, index) != SQLITE_INTEGER) return invalid_type(index);
  return static_cast<int64_t>(sqlite3_column_int64(stmt_, index));
}

Result<double> Statement::column_amount(int index) const {
  int type = sqlite3_column_type(stmt_, index);
  if (type == SQLITE_FLOAT) return sqlite3_column_double(stmt_, index);
  // An integer 15 comes back as 15.0, while a text "15" is still refused.
  if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, index));
  return invalid_type(index);
}

Result<std::string> Statement::column_text(int index) const {
  if (sqlite3_column_type(stmt_, index) != SQLITE_TEXT) return invalid_type(index);
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // The length comes from sqlite3_column_bytes rather than a terminator, and a null pointer reads
  // as empty text.
  std::string text(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
  if (auto problem = utf8_error(text)) {
    return sqlite_error("Conversion error from type Text at index: " + std::to_string(index) +
                        ", " + *problem);
  }
  return text;
}

}  // namespace somarel::storage
