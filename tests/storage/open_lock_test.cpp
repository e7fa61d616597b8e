// Opening the store (folder, file, schema, log line), the status texts, and
// the lock with its failure mark.
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "plugins/storage/read_closings.h"
#include "plugins/storage/save_closing.h"
#include "plugins/storage/storage_commands.h"
#include "plugins/storage/sync_status.h"
#include "store_fixture.h"

namespace somarel::storage {
namespace {

using testing::page_estado;
using testing::RawDb;
using testing::StoreTest;
using testing::TempDir;

// Checks that open_store builds missing parent folders, the fechamento.db file and the fechamentos
// schema on a first start, and that a second start keeps both rows and schema. It also checks that
// failed opens come back as texts starting "SQLite error: " and that sync status words parse only
// in their exact lower-case form. The StorageLock tests show that a throw inside with_connection
// marks the shared connection so every later command answers "Lock error", while ordinary error
// results leave it usable. raw_ is a second connection onto the same file, so it can inspect rows
// whatever state db_ is in.
TEST(StorageOpen, FirstStartCreatesFolderFileSchemaAndLogsThePath) {
  TempDir dir;
  const auto data_dir = dir.path() / "Local" / "Somarel";  // parents missing too
  ::testing::internal::CaptureStderr();
  // Stderr is captured only around this call, so the log searched below holds just what opening
  // the store wrote.
  auto db = open_store(data_dir);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(db.ok()) << db.error();
  const auto file = data_dir / "fechamento.db";
  EXPECT_TRUE(std::filesystem::exists(file));
  // The expected line carries the full file path and ends in "\n", so a change to the level text,
  // the module path or the file name breaks this find.
  EXPECT_NE(log.find("INFO  somarel::plugins::storage] SQLite ready: " + file.string() + "\n"),
            std::string::npos)
      << log;

  RawDb raw(file);
  // Journal mode is read through a separate RawDb connection, so "wal" here means the setting was
  // stored in the database file itself.
  EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw.scalar("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                       "WHERE name NOT LIKE 'sqlite_%' ORDER BY name)"),
            "fechamentos,idx_fechamentos_data,idx_fechamentos_lookup");
  // Each column reads as name:type:notnull:default:pk; for example "operador:TEXT:1:'':0" is NOT
  // NULL with an empty-text default. Any change to column order, type, nullability or default must
  // be mirrored in this string.
  EXPECT_EQ(raw.scalar("SELECT group_concat(name || ':' || type || ':' || \"notnull\" || ':' || "
                       "ifnull(dflt_value, '-') || ':' || pk, ' ') FROM pragma_table_info('fechamentos')"),
            "id:INTEGER:0:-:1 uuid:TEXT:1:-:0 loja:TEXT:1:-:0 data:TEXT:1:-:0 "
            "operador:TEXT:1:'':0 turno:TEXT:1:'':0 saldo_troco:REAL:1:0:0 "
            "saldo_esperado:REAL:1:0:0 fechamento:REAL:1:0:0 tabelas_json:TEXT:1:'{}':0 "
            "cartoes_json:TEXT:1:'{}':0 sync_status:TEXT:1:'local':0 "
            "criado_em:TEXT:1:datetime('now'):0 atualizado_em:TEXT:1:datetime('now'):0");
  // The lookup index's column order is part of what is checked: loja, data, operador, turno.
  EXPECT_EQ(raw.scalar("SELECT group_concat(name, ',') FROM pragma_index_info('idx_fechamentos_lookup')"),
            "loja,data,operador,turno");
  EXPECT_EQ(raw.scalar("SELECT group_concat(name, ',') FROM pragma_index_info('idx_fechamentos_data')"),
            "data");
  // The two keys: the uuid, and the shop, date, operator and shift.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM pragma_index_list('fechamentos') WHERE \"unique\" = 1"), "2");
  // AUTOINCREMENT stops SQLite from reusing the ids of deleted rows.
  EXPECT_NE(raw.scalar("SELECT sql FROM sqlite_master WHERE name = 'fechamentos'")
                .find("id INTEGER PRIMARY KEY AUTOINCREMENT"),
            std::string::npos);
}

TEST(StorageOpen, SecondStartKeepsRowsAndSchema) {
  TempDir dir;
  std::string schema;
  {
    // The first handle lives in its own block, so it is destroyed before the second open_store
    // runs. The schema text is taken while that handle is still open.
    auto db = open_store(dir.path());
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(salvar_fechamento(**db, page_estado("u-1")).ok());
    schema = RawDb(dir.path() / "fechamento.db").scalar("SELECT group_concat(sql, ';') FROM sqlite_master");
  }
  auto again = open_store(dir.path());
  ASSERT_TRUE(again.ok()) << again.error();
  // Id 1 is the first id AUTOINCREMENT gives on an empty table, so finding "u-1" there shows the
  // row survived the reopen.
  auto found = buscar_fechamento_por_id(**again, 1);
  ASSERT_TRUE(found.ok() && found->has_value());
  EXPECT_EQ((*found)->uuid, "u-1");
  // The concatenated sql of every sqlite_master entry is unchanged, so the second open neither
  // recreated nor altered any table or index.
  EXPECT_EQ(RawDb(dir.path() / "fechamento.db").scalar("SELECT group_concat(sql, ';') FROM sqlite_master"),
            schema);
}

TEST(StorageOpen, FailuresAreSqliteErrors) {
  TempDir dir;
  // A regular file stands where a parent folder is needed, so creating the data folder under it
  // fails.
  std::ofstream(dir.path() / "a-file") << "x";
  std::filesystem::create_directory(dir.path() / "garbage");
  // The folder exists and holds a file under the store's name, but its 4096 bytes are not a
  // database. The open reports the content error rather than a path error.
  std::ofstream(dir.path() / "garbage" / "fechamento.db") << std::string(4096, 'G');
  // A directory takes the database file's name, so SQLite cannot open it as a file.
  std::filesystem::create_directories(dir.path() / "dir-in-the-way" / "fechamento.db");
  struct Case {
    std::filesystem::path data_dir;
    std::string error;  // expected text, or a prefix when it ends in '*'
  } cases[] = {
      {dir.path() / "a-file" / "Somarel", "SQLite error: unable to create data folder *"},
      {dir.path() / "garbage", "SQLite error: file is not a database"},
      {dir.path() / "dir-in-the-way", "SQLite error: unable to open database file"},
      {dir.path() / std::string("bad\xff" "name"), "SQLite error: invalid database path*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data_dir.string());
    auto db = open_store(c.data_dir);
    ASSERT_FALSE(db.ok());
    // A trailing '*' marks a prefix case. The star is dropped, and rfind(..., 0) == 0 checks that
    // the error starts with the rest, whatever detail follows.
    if (c.error.back() == '*') {
      EXPECT_EQ(db.error().rfind(c.error.substr(0, c.error.size() - 1), 0), 0u) << db.error();
    } else {
      EXPECT_EQ(db.error(), c.error);
    }
  }
}

// parse_sync_status falls back to Local for any text that is not exactly one of the four words,
// including wrong case, the empty text and a trailing space.
TEST(StorageSyncStatus, ParsesOnlyTheExactLowerCaseWords) {
  struct Case {
    const char* text;
    SyncStatus status;
  } cases[] = {{"synced", SyncStatus::Synced}, {"error", SyncStatus::Error},
               {"syncing", SyncStatus::Syncing}, {"local", SyncStatus::Local},
               {"Synced", SyncStatus::Local},  {"ERROR", SyncStatus::Local},
               {"", SyncStatus::Local},        {"synced ", SyncStatus::Local}};
  for (const auto& c : cases) EXPECT_EQ(parse_sync_status(c.text), c.status) << c.text;
  // The round trip over all four values shows sync_status_text and parse_sync_status agree on
  // every word.
  for (auto s : {SyncStatus::Local, SyncStatus::Syncing, SyncStatus::Synced, SyncStatus::Error}) {
    EXPECT_EQ(parse_sync_status(sync_status_text(s)), s);
  }
}

// An empty subclass of StoreTest, so the lock tests get their own suite name over the same
// fixture.
class StorageLock : public StoreTest {};

TEST_F(StorageLock, AbnormalEndUnderTheLockMakesEveryCommandAnswerLockError) {
  ASSERT_TRUE(salvar_fechamento(*db_, page_estado("u-1")).ok());
  // The lambda throws instead of returning a Result. with_connection turns that into a "Lock
  // error" result rather than letting the exception escape.
  auto faulted = with_connection<int>(*db_, [](sqlite3*) -> Result<int> {
    throw std::runtime_error("unexpected fault");
  });
  ASSERT_FALSE(faulted.ok());
  EXPECT_EQ(faulted.error(), "Lock error");

  // Two rounds show that the first round of failed calls does not clear the mark.
  for (int round = 0; round < 2; ++round) {  // the mark stays
    auto saved = salvar_fechamento(*db_, page_estado("u-2", "op2"));
    auto listed = listar_fechamentos(*db_, "Lumeira", 50);
    auto by_id = buscar_fechamento_por_id(*db_, 1);
    auto draft = carregar_rascunho(*db_, "Lumeira", "2024-05-01");
    auto pending = pendentes_sync(*db_);
    // Reads fail too, not only the save, so the mark blocks every command that reaches the
    // connection.
    ASSERT_FALSE(saved.ok() || listed.ok() || by_id.ok() || draft.ok() || pending.ok());
    for (const std::string& error :
         {saved.error(), listed.error(), by_id.error(), draft.error(), pending.error()}) {
      EXPECT_EQ(error, "Lock error");
    }
  }
  // The count goes through raw_, which the mark does not affect, and shows the refused save of u-2
  // wrote nothing.
  EXPECT_EQ(raw_->scalar("SELECT COUNT(*) FROM fechamentos"), "1");  // nothing written
}

TEST_F(StorageLock, ErrorValuesLeaveTheLockUsable) {
  ASSERT_TRUE(salvar_fechamento(*db_, page_estado("u-1", "op1")).ok());
  ASSERT_FALSE(salvar_fechamento(*db_, page_estado("u-1", "op2")).ok());  // uuid clash
  // A REAL column takes the text 'x' as text, so the next listing fails on the column type.
  // Restoring a number lets the following listing through, which proves the earlier error results
  // did not mark the lock.
  ASSERT_EQ(raw_->exec("UPDATE fechamentos SET saldo_troco = 'x'"), "");
  ASSERT_FALSE(listar_fechamentos(*db_, "Lumeira", 50).ok());
  ASSERT_EQ(raw_->exec("UPDATE fechamentos SET saldo_troco = 1"), "");
  auto listed = listar_fechamentos(*db_, "Lumeira", 50);
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(listed->size(), 1u);
}

}  // namespace
}  // namespace somarel::storage
