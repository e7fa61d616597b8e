// The printing commands in the router's table. None takes a managed state.
#include "main/command_table.h"
#include "plugins/printer/printer_commands.h"

namespace somarel::router {
namespace {

// The printer functions' success value is a size_t, answered as a bare decimal number.
std::string count_json(const std::size_t& count) { return std::to_string(count); }

// A missing or non-text "data" is answered with arg_text's error, and nothing is printed.
Answer run_imprimir_recibo(const ManagedStates&, const Args& args) {
  auto data = arg_text(args, "data");
  if (!data.ok()) return answer_error(data.error());
  return answer_from(printer::imprimir_recibo(data.value()), count_json);
}

Answer run_teste_impressora(const ManagedStates&, const Args&) {
  return answer_from(printer::teste_impressora(), count_json);
}

// With no configured path the answer is JSON null; otherwise it is the path as a quoted, escaped
// JSON string.
Answer run_caminho_impressora(const ManagedStates&, const Args&) {
  std::optional<std::string> path = printer::caminho_impressora();
  return answer_json(path ? json::write_string(*path) : "null");
}

// On success the port is answered as a JSON string.
Answer run_detectar_impressora(const ManagedStates&, const Args&) {
  return answer_from(printer::detectar_impressora(),
                     [](const std::string& port) { return json::write_string(port); });
}

Answer run_configurar_impressora(const ManagedStates&, const Args& args) {
  auto path = arg_text(args, "path");
  if (!path.ok()) return answer_error(path.error());
  return answer_from(printer::configurar_impressora(path.value()), null_json);
}

// Always answers null, because the function returns nothing to check.
Answer run_ativar_modo_teste_impressao(const ManagedStates&, const Args&) {
  printer::ativar_modo_teste_impressao();
  return answer_json("null");
}

}  // namespace

// All six commands use Needs::nothing, so they run even when no managed state exists.
std::vector<Command> printer_commands() {
  return {
      command("imprimir_recibo", Needs::nothing, run_imprimir_recibo),
      command("teste_impressora", Needs::nothing, run_teste_impressora),
      command("caminho_impressora", Needs::nothing, run_caminho_impressora),
      command("detectar_impressora", Needs::nothing, run_detectar_impressora),
      command("configurar_impressora", Needs::nothing, run_configurar_impressora),
      command("ativar_modo_teste_impressao", Needs::nothing, run_ativar_modo_teste_impressao),
  };
}

}  // namespace somarel::router
