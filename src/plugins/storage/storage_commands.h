// The local store's five commands, each on the run's DbManager, and the
// types and writers of their answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/json_writer.h"
#include "plugins/storage/db_manager.h"
#include "plugins/storage/read_closings.h"
#include "plugins/storage/save_closing.h"

namespace somarel::storage {

// salvar_fechamento: builds the record, then under the store's lock and in
// one write transaction chooses the uuid (the record's, or a new one),
// stamps the update time (now, or one millisecond past the stored row's when
// that is later), upserts and looks the row's id up by uuid. Errors: "Lock
// error", "SQLite error: …" (a uuid kept by another row, "database is
// locked", "Query returned no rows" when the stored row's time is past any
// the save can write, so the row was kept), "JSON error: …"; a failed save
// leaves nothing of itself.
Result<SaveResult> salvar_fechamento(DbManager& db, const json::Value& estado);

// The reading commands. `limite` goes to the database unchanged (negative:
// no limit). Lookups answer nothing when no row matches. Errors: "Lock
// error", "SQLite error: …".
Result<std::vector<ClosingSummary>> listar_fechamentos(DbManager& db, std::string_view loja,
                                                       int64_t limite);
Result<std::optional<ClosingView>> buscar_fechamento_por_id(DbManager& db, int64_t id);
Result<std::optional<ClosingView>> carregar_rascunho(DbManager& db, std::string_view loja,
                                                     std::string_view data);
Result<int64_t> pendentes_sync(DbManager& db);

}  // namespace somarel::storage
