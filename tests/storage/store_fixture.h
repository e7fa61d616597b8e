// Shared pieces of the store tests: a temporary data folder with an open
// store, and direct SQL on the same file for setting up and checking rows.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "json/json_writer.h"
#include "plugins/storage/db_manager.h"

namespace somarel::storage::testing {

// A folder made with mkdtemp, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "somarel-storage-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A second, plain connection to a store file (what another program would
// do to it).
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file) {
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db_, 5000);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs `sql`; the error message, or empty on success.
  std::string exec(const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    std::string text = rc == SQLITE_OK ? "" : (message ? message : "error");
    sqlite3_free(message);
    return text;
  }
  // The first column of the first row as text ("<null>" for NULL, "<none>"
  // for no row).
  std::string scalar(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      return std::string("<error: ") + sqlite3_errmsg(db_) + ">";
    }
    std::string out = "<none>";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      out = text ? std::string(reinterpret_cast<const char*>(text),
                               static_cast<size_t>(sqlite3_column_bytes(stmt, 0)))
                 : "<null>";
    }
    sqlite3_finalize(stmt);
    return out;
  }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A store opened in its own temporary data folder.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_store(dir_.path());
    ASSERT_TRUE(opened.ok()) << opened.error();
    db_ = opened.value();
    raw_ = std::make_unique<RawDb>(file());
  }
  std::filesystem::path file() const { return dir_.path() / "fechamento.db"; }

  TempDir dir_;
  std::shared_ptr<DbManager> db_;
  std::unique_ptr<RawDb> raw_;
};

// A closing record of the shape the page sends.
inline json::Value page_estado(const std::string& uuid, const std::string& operador = "op1") {
  return json::Value::parse(R"({
    "uuid": ")" + uuid + R"(", "id_local": 3, "loja": "Lumeira", "data": "2024-05-01",
    "operador": ")" + operador + R"(", "turno": "tarde", "sync_status": "synced",
    "saldo_troco": 100, "saldo_esperado": 999, "fechamento": 250.5,
    "sangrias": [{"hora": "14:00", "retirada": 30, "gerente": "Ana"}],
    "despesas": [{"desc": "Energia", "obs": "", "valor": 25.5}],
    "pixcnpj": [{"nome": "Loja X", "valor": 12}],
    "vales": [{"nome": "Rui", "obs": "adiant.", "valor": 40}],
    "receber": [{"nome": "Cliente A", "valor": 15.25}],
    "cancelamentos": [{"numero": "123", "valor": 8, "motivo": "erro"}],
    "cartoes": {"credito": [10, 20], "debito": [5.5], "alimentacao": [], "pix": [7]},
    "credito": 30, "total_sangrias": 30, "observacoes": "nada", "clientes": 40, "frango": 3
  })");
}

}  // namespace somarel::storage::testing
