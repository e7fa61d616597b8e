// The ten hosted-database commands. Each takes the client state and its
// arguments and answers a JSON value or the error text ("HTTP error: …",
// "API error: …").
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"
#include "json/json_writer.h"
#include "plugins/supabase/supabase_client.h"

namespace somarel::supabase {

// GET /rest/v1/?limit=0 with the anonymous key: true for a 2xx answer,
// false otherwise (no answer included). Never fails.
bool sb_online(const SupabaseClient& sb);

// Upserts the closing's row into fechamentos_web, merging on id_fechamento
// (the record's own when it carries one, else built from its shop, date and
// operator); answers {"id_fechamento": the key written,
// "ok": true}. Every status outside 2xx, 409 included, is the answer error.
Result<json::Value> sb_salvar_fechamento(const SupabaseClient& sb, const json::Value& estado);

// PATCHes the rows with that id_fechamento with the unprotected entries of
// `updates`; logs the request and the answer. Answers {"id_fechamento",
// "ok": true}; "API error: Nenhum campo para atualizar" when nothing is left,
// "API error: Nenhum registro atualizado" when the server's answer lists no
// changed row (no row has that key).
Result<json::Value> sb_atualizar_fechamento(const SupabaseClient& sb,
                                            const std::string& id_fechamento,
                                            const json::Value& updates);

// The shop's recent rows (26 columns), newest data then atualizado_em first.
Result<json::Value> sb_listar_recentes(const SupabaseClient& sb, const std::string& loja,
                                       int64_t limite);

// One row (every column) or null.
Result<json::Value> sb_buscar_por_id(const SupabaseClient& sb, int64_t id);
Result<json::Value> sb_buscar_por_uuid(const SupabaseClient& sb, const std::string& uuid);
Result<json::Value> sb_buscar_por_id_fechamento(const SupabaseClient& sb,
                                                const std::string& id_fechamento);

// The latest row of that shop text and date whose observacoes is
// "rascunho", or null.
Result<json::Value> sb_carregar_rascunho(const SupabaseClient& sb, const std::string& loja,
                                         const std::string& data);

// The shop's row of listas_personalizadas, or null.
Result<json::Value> sb_carregar_listas(const SupabaseClient& sb, const std::string& loja);

// Upserts the shop's four lists; answers {"ok": true}.
Result<json::Value> sb_salvar_listas(const SupabaseClient& sb, const std::string& loja,
                                     const json::Value& listas);

// The 18 keys a correction never sends.
bool is_protected_update_key(const std::string& key);

}  // namespace somarel::supabase
