#include "plugins/storage/db_manager.h"

#include <chrono>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "log/logger.h"
#include "plugins/storage/sqlite_statement.h"
#include "plugins/storage/utf8_check.h"

namespace somarel::storage {

const char* const kSchemaScript =
    "PRAGMA journal_mode=WAL;\n"
    "PRAGMA synchronous=NORMAL;\n"
    "PRAGMA foreign_keys=ON;\n"
    "PRAGMA busy_timeout=5000;\n"
    "CREATE TABLE IF NOT EXISTS fechamentos (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    uuid TEXT NOT NULL UNIQUE,\n"
    "    loja TEXT NOT NULL,\n"
    "    data TEXT NOT NULL,\n"
    "    operador TEXT NOT NULL DEFAULT '',\n"
    "    turno TEXT NOT NULL DEFAULT '',\n"
    "    saldo_troco REAL NOT NULL DEFAULT 0,\n"
    "    saldo_esperado REAL NOT NULL DEFAULT 0,\n"
    "    fechamento REAL NOT NULL DEFAULT 0,\n"
    "    tabelas_json TEXT NOT NULL DEFAULT '{}',\n"
    "    cartoes_json TEXT NOT NULL DEFAULT '{}',\n"
    "    sync_status TEXT NOT NULL DEFAULT 'local',\n"
    "    criado_em TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "    atualizado_em TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "    UNIQUE(loja, data, operador, turno)\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS idx_fechamentos_lookup ON fechamentos(loja, data, operador, turno);\n"
    "CREATE INDEX IF NOT EXISTS idx_fechamentos_data ON fechamentos(data);\n";

namespace {

constexpr std::string_view kLogTarget = "somarel::plugins::storage";
constexpr std::chrono::milliseconds kBusyTimeout{5000};

// Runs the schema script. Another copy of the program making the same new
// file at the same moment can fail a statement busy at once (SQLite calls
// no busy handler where waiting could deadlock): the script, which changes
// nothing once applied, is run again until it passes or the busy timeout's
// length has gone by.
Status run_schema(sqlite3* connection) {
  const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
  while (true) {
    Status script = run_script(connection, kSchemaScript);
    if (script.ok() || (sqlite3_extended_errcode(connection) & 0xff) != SQLITE_BUSY ||
        std::chrono::steady_clock::now() >= deadline) {
      return script;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

DbManager::~DbManager() { sqlite3_close_v2(connection); }

Result<std::shared_ptr<DbManager>> open_store(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) {
    return sqlite_error("unable to create data folder " + data_dir.string() + ": " + ec.message());
  }
  const std::filesystem::path file = data_dir / "fechamento.db";
  const std::string path = file.string();
  if (path.find('\0') != std::string::npos || utf8_error(path)) {
    return sqlite_error("invalid database path: not UTF-8 text without NUL characters");
  }

  auto db = std::make_shared<DbManager>();
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  int rc = sqlite3_open_v2(path.c_str(), &db->connection, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The handle, when there is one, carries the message; the DbManager
    // closes it.
    if (db->connection == nullptr) return sqlite_error(sqlite3_errstr(rc));
    return connection_error(db->connection);
  }
  if (sqlite3_busy_timeout(db->connection, static_cast<int>(kBusyTimeout.count())) != SQLITE_OK) {
    return connection_error(db->connection);
  }
  if (auto script = run_schema(db->connection); !script.ok()) {
    return std::move(script).take_error();
  }
  log::info(kLogTarget, "SQLite ready: " + path);
  return db;
}

}  // namespace somarel::storage
