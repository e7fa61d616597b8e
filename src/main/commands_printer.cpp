// The printing commands in the router's table. None takes a managed state.
#include "main/router_args.h"
#include "plugins/printer/printer_commands.h"

namespace somarel::router {
namespace {

std::string count_json(const std::size_t& count) { return std::to_string(count); }
std::string null_json(const Unit&) { return "null"; }

Answer run_imprimir_recibo(const ManagedStates&, const Payload& payload) {
  auto data = arg_text(payload, "imprimir_recibo", "data");
  if (!data.ok()) return answer_error(data.error());
  return answer_from(printer::imprimir_recibo(data.value()), count_json);
}

Answer run_teste_impressora(const ManagedStates&, const Payload&) {
  return answer_from(printer::teste_impressora(), count_json);
}

Answer run_caminho_impressora(const ManagedStates&, const Payload&) {
  std::optional<std::string> path = printer::caminho_impressora();
  return answer_json(path ? json::write_string(*path) : "null");
}

Answer run_detectar_impressora(const ManagedStates&, const Payload&) {
  return answer_from(printer::detectar_impressora(),
                     [](const std::string& port) { return json::write_string(port); });
}

Answer run_configurar_impressora(const ManagedStates&, const Payload& payload) {
  auto path = arg_text(payload, "configurar_impressora", "path");
  if (!path.ok()) return answer_error(path.error());
  return answer_from(printer::configurar_impressora(path.value()), null_json);
}

Answer run_ativar_modo_teste_impressao(const ManagedStates&, const Payload&) {
  printer::ativar_modo_teste_impressao();
  return answer_json("null");
}

}  // namespace

std::vector<Command> printer_commands() {
  return {
      {"imprimir_recibo", run_imprimir_recibo},
      {"teste_impressora", run_teste_impressora},
      {"caminho_impressora", run_caminho_impressora},
      {"detectar_impressora", run_detectar_impressora},
      {"configurar_impressora", run_configurar_impressora},
      {"ativar_modo_teste_impressao", run_ativar_modo_teste_impressao},
  };
}

}  // namespace somarel::router
