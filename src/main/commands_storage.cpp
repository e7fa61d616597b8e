// The local store's five commands in the router's table order: each reads
// its arguments by key, then runs the store's function on the managed
// DbManager.
#include "main/router.h"
#include "main/router_args.h"
#include "plugins/storage/read_closings.h"
#include "plugins/storage/save_closing.h"

namespace somarel::router {
namespace {

// The store state is managed for the whole run; a router built without it
// answers instead of dereferencing nothing.
bool has_store(const ManagedStates& states, Answer& out, std::string_view command) {
  if (states.db != nullptr) return true;
  out = answer_error("state not managed for field `db` on command `" + std::string(command) + "`");
  return false;
}

Answer run_salvar_fechamento(const ManagedStates& states, const Payload& payload) {
  Answer out;
  if (!has_store(states, out, "salvar_fechamento")) return out;
  // arg_any answers a view into the payload: the record is read where it
  // lies, never copied (a copy on every autosave would cost as much as the
  // store's own work). Any value, null included, is a record.
  auto estado = arg_any(payload, "salvar_fechamento", "estado");
  if (!estado.ok()) return answer_error(estado.error());
  return answer_from(storage::salvar_fechamento(*states.db, **estado), storage::write_save_result);
}

Answer run_carregar_rascunho(const ManagedStates& states, const Payload& payload) {
  Answer out;
  if (!has_store(states, out, "carregar_rascunho")) return out;
  auto loja = arg_text(payload, "carregar_rascunho", "loja");
  if (!loja.ok()) return answer_error(loja.error());
  auto data = arg_text(payload, "carregar_rascunho", "data");
  if (!data.ok()) return answer_error(data.error());
  return answer_from(storage::carregar_rascunho(*states.db, *loja, *data),
                     storage::write_optional_closing_view);
}

Answer run_listar_fechamentos(const ManagedStates& states, const Payload& payload) {
  Answer out;
  if (!has_store(states, out, "listar_fechamentos")) return out;
  auto loja = arg_text(payload, "listar_fechamentos", "loja");
  if (!loja.ok()) return answer_error(loja.error());
  auto limite = arg_optional_integer(payload, "listar_fechamentos", "limite", 50);
  if (!limite.ok()) return answer_error(limite.error());
  return answer_from(storage::listar_fechamentos(*states.db, *loja, *limite),
                     storage::write_closing_summaries);
}

Answer run_buscar_fechamento_por_id(const ManagedStates& states, const Payload& payload) {
  Answer out;
  if (!has_store(states, out, "buscar_fechamento_por_id")) return out;
  auto id = arg_integer(payload, "buscar_fechamento_por_id", "id");
  if (!id.ok()) return answer_error(id.error());
  return answer_from(storage::buscar_fechamento_por_id(*states.db, *id),
                     storage::write_optional_closing_view);
}

Answer run_pendentes_sync(const ManagedStates& states, const Payload&) {
  Answer out;
  if (!has_store(states, out, "pendentes_sync")) return out;
  return answer_from(storage::pendentes_sync(*states.db),
                     [](int64_t count) { return std::to_string(count); });
}

}  // namespace

std::vector<Command> storage_commands() {
  return {
      {"salvar_fechamento", run_salvar_fechamento},
      {"carregar_rascunho", run_carregar_rascunho},
      {"listar_fechamentos", run_listar_fechamentos},
      {"buscar_fechamento_por_id", run_buscar_fechamento_por_id},
      {"pendentes_sync", run_pendentes_sync},
  };
}

}  // namespace somarel::router
