#include "main/command_table.h"

namespace somarel::router {
namespace {

// The name of the state `needs` in the managed states, or nothing when that
// state is managed (or none is needed).
const char* missing_state(const ManagedStates& states, Needs needs) {
  switch (needs) {
    case Needs::nothing: return nullptr;
    case Needs::db: return states.db == nullptr ? "db" : nullptr;
    case Needs::sb: return states.sb == nullptr ? "sb" : nullptr;
    case Needs::app: return states.app == nullptr ? "app" : nullptr;
  }
  return nullptr;
}

}  // namespace

Command command(std::string name, Needs needs,
                Answer (*run)(const ManagedStates&, const Args&)) {
  CommandFn fn = [name, needs, run](const ManagedStates& states, const Payload& payload) {
    if (const char* field = missing_state(states, needs)) {
      return answer_error("state not managed for field `" + std::string(field) +
                          "` on command `" + name + "`");
    }
    return run(states, Args{payload, name});
  };
  return {std::move(name), std::move(fn)};
}

}  // namespace somarel::router
