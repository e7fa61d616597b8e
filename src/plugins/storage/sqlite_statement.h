// One prepared SQLite statement, finalized when it goes out of scope, with
// the store's error texts for preparing, stepping and reading columns; and
// a script of statements run one after the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "common/result.h"

namespace somarel::storage {

class Statement {
 public:
  // Compiles the first statement of `sql`. Failures: "SQLite error: " and
  // SQLite's message, or "{message} in {sql} at offset {n}" when SQLite
  // names the position at which compiling failed. `tail`, when given,
  // receives the text after the statement.
  static Result<Statement> prepare(sqlite3* connection, std::string_view sql,
                                   std::string_view* tail = nullptr);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binders by position (from 1). Texts are bound without a copy: the
  // bytes must outlive the step.
  Status bind_text(int index, std::string_view text);
  Status bind_double(int index, double value);
  Status bind_int64(int index, int64_t value);

  // One step: true when a row is ready, false when the statement is done.
  Result<bool> step();

  // True when compiling found only blanks or comments (no statement).
  bool empty() const { return stmt_ == nullptr; }

  // Column readers by position (from 0). A stored value of another kind is
  // "SQLite error: Invalid column type {Kind} at index: {i}, name: {name}";
  // a text whose bytes are not UTF-8 is "SQLite error: Conversion error
  // from type Text at index: {i}, {decoder message}".
  Result<int64_t> column_integer(int index) const;
  // A real, or an integer converted to a double.
  Result<double> column_amount(int index) const;
  Result<std::string> column_text(int index) const;

 private:
  Statement(sqlite3* connection, sqlite3_stmt* stmt) : db_(connection), stmt_(stmt) {}
  Error invalid_type(int index) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs each statement of `script` in turn, each in its own automatic
// transaction unless the script opens one; a statement that yields rows is
// stepped once.
Status run_script(sqlite3* connection, std::string_view script);

// "SQLite error: " and the connection's current message.
Error connection_error(sqlite3* connection);

// "Null", "Integer", "Real", "Text" or "Blob".
std::string_view sqlite_kind_name(int type);

}  // namespace somarel::storage
