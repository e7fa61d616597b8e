/*
 * Builds the command table once and answers the page's calls from it. command_table joins the four
 * subsystems' lists. invoke_handler scans the table in order for an exact name and runs the first
 * match. answer_call turns a miss into the not-found error.
 */
#include "main/router.h"

#include <cstddef>

namespace somarel::router {
namespace {

// The 26 commands, in the table's order, built once.
const std::vector<Command>& command_table() {
  // A function-local static, built on the first call; C++ makes that first initialisation
  // thread-safe.
  static const std::vector<Command> table = [] {
    std::vector<Command> all;
    // The order is settings, storage, printer, supabase. If a name were listed twice, the linear
    // scan would run the earlier entry.
    for (auto* part : {&settings_commands, &storage_commands,
                       &printer_commands, &supabase_commands}) {
      for (auto& command : (*part)()) all.push_back(std::move(command));
    }
    return all;
  }();
  return table;
}

}  // namespace

bool invoke_handler(const ManagedStates& states, std::string_view name,
                    const Payload& payload, Answer& out) {
  for (const auto& command : command_table()) {
    if (command.name == name) {
      out = command.run(states, payload);
      return true;
    }
  }
  return false;
}

// For example, the name "foo" gives "Command foo not found".
std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

Answer answer_call(const ManagedStates& states, std::string_view name,
                   const Payload& payload) {
  Answer answer;
  if (!invoke_handler(states, name, payload, answer)) {
    return answer_error(not_found_text(name));
  }
  return answer;
}

}  // namespace somarel::router
