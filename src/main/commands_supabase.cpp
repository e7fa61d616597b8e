// The hosted-database commands in the router's table: each takes the state
// `sb`, then its arguments by key, in the order its command lists them.
#include "main/router_args.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::router {
namespace {

using supabase::SupabaseClient;

std::string write_json(const json::Value& value) { return json::write(value); }

Answer answer_value(Result<json::Value>&& result) {
  return answer_from(std::move(result), write_json);
}

Answer run_sb_online(const ManagedStates& states, const Payload&) {
  return answer_json(supabase::sb_online(*states.sb) ? "true" : "false");
}

Answer run_sb_salvar_fechamento(const ManagedStates& states, const Payload& payload) {
  auto estado = arg_any(payload, "sb_salvar_fechamento", "estado");
  if (!estado.ok()) return answer_error(estado.error());
  return answer_value(supabase::sb_salvar_fechamento(*states.sb, *estado.value()));
}

Answer run_sb_atualizar_fechamento(const ManagedStates& states, const Payload& payload) {
  auto id = arg_text(payload, "sb_atualizar_fechamento", "id_fechamento");
  if (!id.ok()) return answer_error(id.error());
  auto updates = arg_any(payload, "sb_atualizar_fechamento", "updates");
  if (!updates.ok()) return answer_error(updates.error());
  return answer_value(supabase::sb_atualizar_fechamento(*states.sb, id.value(), *updates.value()));
}

Answer run_sb_listar_recentes(const ManagedStates& states, const Payload& payload) {
  auto loja = arg_text(payload, "sb_listar_recentes", "loja");
  if (!loja.ok()) return answer_error(loja.error());
  auto limite = arg_optional_integer(payload, "sb_listar_recentes", "limite", 30);
  if (!limite.ok()) return answer_error(limite.error());
  return answer_value(supabase::sb_listar_recentes(*states.sb, loja.value(), limite.value()));
}

Answer run_sb_buscar_por_id(const ManagedStates& states, const Payload& payload) {
  auto id = arg_integer(payload, "sb_buscar_por_id", "id");
  if (!id.ok()) return answer_error(id.error());
  return answer_value(supabase::sb_buscar_por_id(*states.sb, id.value()));
}

Answer run_sb_buscar_por_uuid(const ManagedStates& states, const Payload& payload) {
  auto uuid = arg_text(payload, "sb_buscar_por_uuid", "uuid");
  if (!uuid.ok()) return answer_error(uuid.error());
  return answer_value(supabase::sb_buscar_por_uuid(*states.sb, uuid.value()));
}

Answer run_sb_buscar_por_id_fechamento(const ManagedStates& states, const Payload& payload) {
  auto id = arg_text(payload, "sb_buscar_por_id_fechamento", "idFechamento");
  if (!id.ok()) return answer_error(id.error());
  return answer_value(supabase::sb_buscar_por_id_fechamento(*states.sb, id.value()));
}

Answer run_sb_carregar_rascunho(const ManagedStates& states, const Payload& payload) {
  auto loja = arg_text(payload, "sb_carregar_rascunho", "loja");
  if (!loja.ok()) return answer_error(loja.error());
  auto data = arg_text(payload, "sb_carregar_rascunho", "data");
  if (!data.ok()) return answer_error(data.error());
  return answer_value(supabase::sb_carregar_rascunho(*states.sb, loja.value(), data.value()));
}

Answer run_sb_carregar_listas(const ManagedStates& states, const Payload& payload) {
  auto loja = arg_text(payload, "sb_carregar_listas", "loja");
  if (!loja.ok()) return answer_error(loja.error());
  return answer_value(supabase::sb_carregar_listas(*states.sb, loja.value()));
}

Answer run_sb_salvar_listas(const ManagedStates& states, const Payload& payload) {
  auto loja = arg_text(payload, "sb_salvar_listas", "loja");
  if (!loja.ok()) return answer_error(loja.error());
  auto listas = arg_any(payload, "sb_salvar_listas", "listas");
  if (!listas.ok()) return answer_error(listas.error());
  return answer_value(supabase::sb_salvar_listas(*states.sb, loja.value(), *listas.value()));
}

// Start-up always manages a client; a table run without one answers this
// text instead of touching a null state.
CommandFn with_client(Answer (*run)(const ManagedStates&, const Payload&)) {
  return [run](const ManagedStates& states, const Payload& payload) {
    if (states.sb == nullptr) return answer_error("state not managed for field `sb`");
    return run(states, payload);
  };
}

}  // namespace

std::vector<Command> supabase_commands() {
  return {
      {"sb_online", with_client(run_sb_online)},
      {"sb_salvar_fechamento", with_client(run_sb_salvar_fechamento)},
      {"sb_atualizar_fechamento", with_client(run_sb_atualizar_fechamento)},
      {"sb_listar_recentes", with_client(run_sb_listar_recentes)},
      {"sb_buscar_por_id", with_client(run_sb_buscar_por_id)},
      {"sb_buscar_por_uuid", with_client(run_sb_buscar_por_uuid)},
      {"sb_buscar_por_id_fechamento", with_client(run_sb_buscar_por_id_fechamento)},
      {"sb_carregar_rascunho", with_client(run_sb_carregar_rascunho)},
      {"sb_carregar_listas", with_client(run_sb_carregar_listas)},
      {"sb_salvar_listas", with_client(run_sb_salvar_listas)},
  };
}

}  // namespace somarel::router
