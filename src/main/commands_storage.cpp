// The local store's five commands in the router's table: each reads its
// arguments by key, then runs the store's function on the managed DbManager.
#include "main/command_table.h"
#include "plugins/storage/storage_commands.h"

namespace somarel::router {
namespace {

Answer run_salvar_fechamento(const ManagedStates& states, const Args& args) {
  // arg_any answers a view into the payload: the record is read where it
  // lies, never copied (a copy on every autosave would cost as much as the
  // store's own work). Any value, null included, is a record.
  auto estado = arg_any(args, "estado");
  if (!estado.ok()) return answer_error(estado.error());
  return answer_from(storage::salvar_fechamento(*states.db, **estado), storage::write_save_result);
}

Answer run_carregar_rascunho(const ManagedStates& states, const Args& args) {
  auto loja = arg_text(args, "loja");
  if (!loja.ok()) return answer_error(loja.error());
  auto data = arg_text(args, "data");
  if (!data.ok()) return answer_error(data.error());
  return answer_from(storage::carregar_rascunho(*states.db, *loja, *data),
                     storage::write_optional_closing_view);
}

Answer run_listar_fechamentos(const ManagedStates& states, const Args& args) {
  auto loja = arg_text(args, "loja");
  if (!loja.ok()) return answer_error(loja.error());
  auto limite = arg_optional_integer(args, "limite", 50);
  if (!limite.ok()) return answer_error(limite.error());
  return answer_from(storage::listar_fechamentos(*states.db, *loja, *limite),
                     storage::write_closing_summaries);
}

Answer run_buscar_fechamento_por_id(const ManagedStates& states, const Args& args) {
  auto id = arg_integer(args, "id");
  if (!id.ok()) return answer_error(id.error());
  return answer_from(storage::buscar_fechamento_por_id(*states.db, *id),
                     storage::write_optional_closing_view);
}

Answer run_pendentes_sync(const ManagedStates& states, const Args&) {
  return answer_from(storage::pendentes_sync(*states.db),
                     [](int64_t count) { return std::to_string(count); });
}

}  // namespace

std::vector<Command> storage_commands() {
  return {
      command("salvar_fechamento", Needs::db, run_salvar_fechamento),
      command("carregar_rascunho", Needs::db, run_carregar_rascunho),
      command("listar_fechamentos", Needs::db, run_listar_fechamentos),
      command("buscar_fechamento_por_id", Needs::db, run_buscar_fechamento_por_id),
      command("pendentes_sync", Needs::db, run_pendentes_sync),
  };
}

}  // namespace somarel::router
