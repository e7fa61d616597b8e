/*
 * Sends a correction of one hosted closing as a PATCH. The update object is stripped of protected
 * keys, logged in debug form and sent filtered on id_fechamento. The representation the server
 * sends back then decides between success and "nothing updated".
 */
#include <array>
#include <string_view>

#include "log/logger.h"
#include "plugins/supabase/debug_form.h"
#include "plugins/supabase/request_frame.h"
#include "plugins/supabase/supabase_commands.h"
#include "plugins/supabase/supabase_error.h"

namespace somarel::supabase {
namespace {

constexpr const char* kTarget = "somarel::plugins::supabase";

// Keys dropped from every correction before sending. A request that carries only these fails as
// having nothing to update.
constexpr std::array<std::string_view, 18> kProtectedUpdateKeys = {
    "id", "uuid", "id_fechamento", "criado_em", "atualizado_em", "enviado_por",
    "ip_origem", "user_agent", "sangrias", "despesas", "pixcnpj", "vales",
    "receber", "cancelamentos", "cartoes_credito", "cartoes_debito",
    "cartoes_alimentacao", "cartoes_pix"};

}  // namespace

bool is_protected_update_key(const std::string& key) {
  // Exact, case-sensitive match against each of the 18 names.
  for (std::string_view p : kProtectedUpdateKeys) {
    if (key == p) return true;
  }
  return false;
}

Result<json::Value> sb_atualizar_fechamento(const SupabaseClient& sb,
                                            const std::string& id_fechamento,
                                            const json::Value& updates) {
  json::Value kept = json::Value::object();
  // An update that is not an object leaves kept empty, and so gives the "Nenhum campo para
  // atualizar" error.
  if (updates.is_object()) {
    for (auto it = updates.begin(); it != updates.end(); ++it) {
      if (!is_protected_update_key(it.key())) kept[it.key()] = it.value();
    }
  }
  if (kept.empty()) return api_error("Nenhum campo para atualizar");

  // Percent-encoding keeps characters such as & or = in the id from breaking the filter.
  std::string path = "/rest/v1/fechamentos_web?id_fechamento=eq." + percent_encode(id_fechamento);
  log::info(kTarget, "[PATCH] url=" + sb.base_url + path + " body=" + debug_form(kept));

  // The answer body is read on success too: it goes into the log line.
  auto answer = send_rest(sb, Method::Patch, path, true, BodyRead::Always, "return=representation",
                          json::write(kept));
  if (!answer.ok()) return std::move(answer).take_error();
  const HttpAnswer& got = answer.value();
  if (!is_success(got.status)) {
    log::error(kTarget, "[PATCH] HTTP " + std::to_string(got.status) + " body: " + answer_text(got));
    return api_status_error(got);
  }
  // The body is parsed without exceptions. An unreadable or cut-short body becomes discarded and
  // still counts as success, with only a warning.
  json::Value shown = got.body_complete ? json::Value::parse(got.body, nullptr, false)
                                        : json::Value(json::Value::value_t::discarded);
  if (shown.is_discarded()) {
    log::warn(kTarget, "[PATCH] sucesso mas não conseguiu ler resposta");
  } else if (shown.is_array() && shown.empty()) {
    // The request asks for the changed rows: none means nothing was written.
    log::error(kTarget, "[PATCH] nenhum registro atualizado — resposta: []");
    return api_error("Nenhum registro atualizado");
  } else {
    log::info(kTarget, "[PATCH] sucesso — resposta: " + json::write(shown));
  }
  // The result carries only the id and ok, whatever rows the server returned.
  return json::Value{{"id_fechamento", id_fechamento}, {"ok", true}};
}

}  // namespace somarel::supabase
