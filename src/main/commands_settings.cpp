// The settings commands in the router's table.
#include "main/router_args.h"
#include "plugins/app/app_state.h"

namespace somarel::router {
namespace {

std::string null_json(const Unit&) { return "null"; }

Answer run_get_loja(const ManagedStates& states, const Payload&) {
  return answer_from(app::get_loja(*states.app),
                     [](const std::string& loja) { return json::write_string(loja); });
}

Answer run_set_loja(const ManagedStates& states, const Payload& payload) {
  auto loja = arg_text(payload, "set_loja", "loja");
  if (!loja.ok()) return answer_error(loja.error());
  return answer_from(app::set_loja(*states.app, loja.value()), null_json);
}

Answer run_get_config(const ManagedStates& states, const Payload&) {
  return answer_from(app::get_config(*states.app), app::app_config_json);
}

Answer run_set_config(const ManagedStates& states, const Payload& payload) {
  auto cfg = arg_any(payload, "set_config", "cfg");
  if (!cfg.ok()) return answer_error(cfg.error());
  auto config = app::read_app_config_value(*cfg.value());
  if (!config.ok()) return answer_error(invalid_args_text("cfg", "set_config", config.error()));
  return answer_from(app::set_config(*states.app, config.value()), null_json);
}

Answer run_get_loja_fixa(const ManagedStates&, const Payload&) { return answer_json("null"); }

}  // namespace

std::vector<Command> settings_commands() {
  return {
      {"get_loja", run_get_loja},
      {"set_loja", run_set_loja},
      {"get_config", run_get_config},
      {"set_config", run_set_config},
      {"get_loja_fixa", run_get_loja_fixa},
  };
}

}  // namespace somarel::router
