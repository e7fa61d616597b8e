// Saving the page's closing record: one row of `fechamentos` per shop,
// date, operator and shift, inserted by the first save and replaced by
// every later one, each written with an update time later than the stored
// row's.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"
#include "json/json_writer.h"
#include "plugins/storage/db_manager.h"
#include "plugins/storage/fechamento_data.h"

namespace somarel::storage {

// The answer of a save.
struct SaveResult {
  int64_t id = 0;
  std::string uuid;
  std::string sync_status;  // always "local"
};

// {"id":…,"uuid":…,"sync_status":…}, in that order.
std::string write_save_result(const SaveResult& result);

// One element of a page entry list as a TableRow: retirada and valor from
// numbers, descricao from `desc` (or `nome` when there is no `desc` key),
// motivo, cliente from `nome`; any other key dropped. Never fails.
TableRow table_row_from_item(const json::Value& item);

// The page's closing record (any JSON value) as a FechamentoData: a missing
// key or a value of another type takes its default; saldo_esperado is
// saldo_troco plus fechamento. Never fails.
FechamentoData closing_from_estado(const json::Value& estado);

// The upsert of one save, with its twelve parameters ?1 … ?12.
extern const char* const kUpsertSql;
// The lookup of the saved row's id by uuid (?1).
extern const char* const kIdByUuidSql;
// The stored row's update time for a shop, date, operator and shift (?1 … ?4).
extern const char* const kStoredUpdateTimeSql;

}  // namespace somarel::storage
