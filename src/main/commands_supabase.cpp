// The hosted-database commands in the router's table: each runs on the
// managed client `sb` and reads its arguments by key, in the order its
// command lists them.
#include "main/command_table.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::router {
namespace {

// Adapts json::write to the one-argument writer answer_from takes. Objects come out compact, with
// their keys in ascending byte order.
std::string write_json(const json::Value& value) { return json::write(value); }

// Every hosted-database call that yields a Result<json::Value> is passed on here to answer_from,
// with write_json writing the success value.
Answer answer_value(Result<json::Value>&& result) {
  return answer_from(std::move(result), write_json);
}

// Answered as a bare JSON true or false; this command never answers an error.
Answer run_sb_online(const ManagedStates& states, const Args&) {
  return answer_json(supabase::sb_online(*states.sb) ? "true" : "false");
}

// "estado" may be any JSON value, and it is passed on to the client as it stands.
Answer run_sb_salvar_fechamento(const ManagedStates& states, const Args& args) {
  auto estado = arg_any(args, "estado");
  if (!estado.ok()) return answer_error(estado.error());
  return answer_value(supabase::sb_salvar_fechamento(*states.sb, *estado.value()));
}

// Each argument is read in turn and the first failing read returns. When both are missing, only
// the error for "id_fechamento" is answered.
Answer run_sb_atualizar_fechamento(const ManagedStates& states, const Args& args) {
  auto id = arg_text(args, "id_fechamento");
  if (!id.ok()) return answer_error(id.error());
  auto updates = arg_any(args, "updates");
  if (!updates.ok()) return answer_error(updates.error());
  return answer_value(supabase::sb_atualizar_fechamento(*states.sb, id.value(), *updates.value()));
}

// When "limite" is absent it defaults to 30, while the local store's listing defaults to 50.
Answer run_sb_listar_recentes(const ManagedStates& states, const Args& args) {
  auto loja = arg_text(args, "loja");
  if (!loja.ok()) return answer_error(loja.error());
  auto limite = arg_optional_integer(args, "limite", 30);
  if (!limite.ok()) return answer_error(limite.error());
  return answer_value(supabase::sb_listar_recentes(*states.sb, loja.value(), limite.value()));
}

// This lookup takes an integer id; the uuid and id_fechamento lookups below take text.
Answer run_sb_buscar_por_id(const ManagedStates& states, const Args& args) {
  auto id = arg_integer(args, "id");
  if (!id.ok()) return answer_error(id.error());
  return answer_value(supabase::sb_buscar_por_id(*states.sb, id.value()));
}

Answer run_sb_buscar_por_uuid(const ManagedStates& states, const Args& args) {
  auto uuid = arg_text(args, "uuid");
  if (!uuid.ok()) return answer_error(uuid.error());
  return answer_value(supabase::sb_buscar_por_uuid(*states.sb, uuid.value()));
}

// The key here is spelled "idFechamento", unlike "id_fechamento" in sb_atualizar_fechamento.
Answer run_sb_buscar_por_id_fechamento(const ManagedStates& states, const Args& args) {
  auto id = arg_text(args, "idFechamento");
  if (!id.ok()) return answer_error(id.error());
  return answer_value(supabase::sb_buscar_por_id_fechamento(*states.sb, id.value()));
}

// "loja" is read before "data", so a call missing both is answered with the error for "loja".
Answer run_sb_carregar_rascunho(const ManagedStates& states, const Args& args) {
  auto loja = arg_text(args, "loja");
  if (!loja.ok()) return answer_error(loja.error());
  auto data = arg_text(args, "data");
  if (!data.ok()) return answer_error(data.error());
  return answer_value(supabase::sb_carregar_rascunho(*states.sb, loja.value(), data.value()));
}

Answer run_sb_carregar_listas(const ManagedStates& states, const Args& args) {
  auto loja = arg_text(args, "loja");
  if (!loja.ok()) return answer_error(loja.error());
  return answer_value(supabase::sb_carregar_listas(*states.sb, loja.value()));
}

// "listas" may be any JSON value, and it is handed to the client unchanged.
Answer run_sb_salvar_listas(const ManagedStates& states, const Args& args) {
  auto loja = arg_text(args, "loja");
  if (!loja.ok()) return answer_error(loja.error());
  auto listas = arg_any(args, "listas");
  if (!listas.ok()) return answer_error(listas.error());
  return answer_value(supabase::sb_salvar_listas(*states.sb, loja.value(), *listas.value()));
}

}  // namespace

// All ten entries use Needs::sb, so each run dereferences states.sb only after command() has found
// it managed.
std::vector<Command> supabase_commands() {
  return {
      command("sb_online", Needs::sb, run_sb_online),
      command("sb_salvar_fechamento", Needs::sb, run_sb_salvar_fechamento),
      command("sb_atualizar_fechamento", Needs::sb, run_sb_atualizar_fechamento),
      command("sb_listar_recentes", Needs::sb, run_sb_listar_recentes),
      command("sb_buscar_por_id", Needs::sb, run_sb_buscar_por_id),
      command("sb_buscar_por_uuid", Needs::sb, run_sb_buscar_por_uuid),
      command("sb_buscar_por_id_fechamento", Needs::sb, run_sb_buscar_por_id_fechamento),
      command("sb_carregar_rascunho", Needs::sb, run_sb_carregar_rascunho),
      command("sb_carregar_listas", Needs::sb, run_sb_carregar_listas),
      command("sb_salvar_listas", Needs::sb, run_sb_salvar_listas),
  };
}

}  // namespace somarel::router
