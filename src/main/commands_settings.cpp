// The settings commands in the router's table; all but get_loja_fixa run on
// the managed AppState.
#include "main/command_table.h"
#include "plugins/app/app_commands.h"

namespace somarel::router {
namespace {

// states.app is non-null here because command() calls run only when the needed state is managed.
Answer run_get_loja(const ManagedStates& states, const Args&) {
  return answer_from(app::get_loja(*states.app),
                     [](const std::string& loja) { return json::write_string(loja); });
}

Answer run_set_loja(const ManagedStates& states, const Args& args) {
  auto loja = arg_text(args, "loja");
  if (!loja.ok()) return answer_error(loja.error());
  return answer_from(app::set_loja(*states.app, loja.value()), null_json);
}

Answer run_get_config(const ManagedStates& states, const Args&) {
  return answer_from(app::get_config(*states.app), app::app_config_json);
}

// The check has two stages. A missing "cfg" gets arg_any's error. A value that does not read as a
// config is reworded by invalid_args_text, which names "cfg" and this command.
Answer run_set_config(const ManagedStates& states, const Args& args) {
  auto cfg = arg_any(args, "cfg");
  if (!cfg.ok()) return answer_error(cfg.error());
  auto config = app::read_app_config_value(*cfg.value());
  if (!config.ok()) return answer_error(invalid_args_text("cfg", args.command, config.error()));
  return answer_from(app::set_config(*states.app, config.value()), null_json);
}

// Always null: the record's loja_fixa is stored and answered by get_config only.
Answer run_get_loja_fixa(const ManagedStates&, const Args&) { return answer_json("null"); }

}  // namespace

// get_loja_fixa alone needs nothing, so it answers null even without an AppState.
std::vector<Command> settings_commands() {
  return {
      command("get_loja", Needs::app, run_get_loja),
      command("set_loja", Needs::app, run_set_loja),
      command("get_config", Needs::app, run_get_config),
      command("set_config", Needs::app, run_set_config),
      command("get_loja_fixa", Needs::nothing, run_get_loja_fixa),
  };
}

}  // namespace somarel::router
