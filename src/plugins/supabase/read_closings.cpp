/*
 * Reads closing rows from the fechamentos_web table through the shared GET path. Each function
 * builds a path and query, percent-encoding every text value, and passes it to read_rows or to
 * read_first_row. read_rows yields the judged array. read_first_row yields the first row of that
 * array, or null when it is empty. Errors pass through unchanged as their HTTP or API error text.
 */
#include "plugins/supabase/request_frame.h"
#include "plugins/supabase/supabase_commands.h"
#include "plugins/supabase/text_fold.h"

namespace somarel::supabase {
namespace {

// This list is appended after select= without encoding, so its commas and underscores reach the
// server as written.
constexpr const char* kRecentColumns =
    "id,id_fechamento,data,operador,turno,saldo_troco,saldo_credito,saldo_debito,"
    "saldo_alimentacao,saldo_vales,saldo_areceber,saldo_esperado,total_pixcnpj,"
    "total_cartao_credito,total_cartao_debito,total_cartao_alimentacao,total_cartao_pix,"
    "total_cancelamentos,fechamento_dinheiro,fechamento_cartoes,fechamento_areceber,"
    "diferenca,status_diferenca,observacoes,atualizado_em,dados";

}  // namespace

Result<json::Value> sb_listar_recentes(const SupabaseClient& sb, const std::string& loja,
                                       int64_t limite) {
  // Lower-cased and folded, blanks kept (so "Pão Quente" does not match the
  // stored key pao_quente).
  std::string shop = percent_encode(fold_accents(lower_unicode(loja)));
  // limite is written in decimal exactly as given. Rows that share a data value are ordered by
  // atualizado_em, newest first.
  return read_rows(sb, "/rest/v1/fechamentos_web?loja=eq." + shop +
                          "&order=data.desc,atualizado_em.desc&limit=" + std::to_string(limite) +
                          "&select=" + kRecentColumns);
}

Result<json::Value> sb_buscar_por_id(const SupabaseClient& sb, int64_t id) {
  return read_first_row(sb, "/rest/v1/fechamentos_web?id=eq." + std::to_string(id) + "&select=*");
}

Result<json::Value> sb_buscar_por_uuid(const SupabaseClient& sb, const std::string& uuid) {
  // Encoding keeps reserved characters inside the value: "a&b" is sent as "a%26b" rather than
  // starting a new parameter.
  return read_first_row(sb, "/rest/v1/fechamentos_web?uuid=eq." + percent_encode(uuid) + "&select=*");
}

Result<json::Value> sb_buscar_por_id_fechamento(const SupabaseClient& sb,
                                                const std::string& id_fechamento) {
  return read_first_row(sb, "/rest/v1/fechamentos_web?id_fechamento=eq." +
                               percent_encode(id_fechamento) + "&select=*");
}

Result<json::Value> sb_carregar_rascunho(const SupabaseClient& sb, const std::string& loja,
                                         const std::string& data) {
  // Unlike the listing, the shop text here is only encoded, not lowered or folded. Ordering by
  // newest atualizado_em with limit=1 leaves just the latest draft.
  return read_first_row(sb, "/rest/v1/fechamentos_web?loja=eq." + percent_encode(loja) +
                               "&data=eq." + percent_encode(data) +
                               "&observacoes=eq.rascunho&order=atualizado_em.desc&limit=1&select=*");
}

}  // namespace somarel::supabase
