// How the command files build the router's table: each entry names its
// command once, says which managed state it needs, and gets its arguments
// already bound to its name.
#pragma once

#include <string>

#include "common/result.h"
#include "main/router.h"
#include "main/router_args.h"

namespace somarel::router {

// The managed state a command runs on.
enum class Needs { nothing, db, sb, app };

// A table entry. Its run function is called only when the state it needs is
// managed; otherwise the call is answered "state not managed for field
// `{field}` on command `{name}`" (start-up always manages all three states,
// so only a router built without them meets this).
Command command(std::string name, Needs needs,
                Answer (*run)(const ManagedStates&, const Args&));

// "null": the answer of a command whose success carries no value.
inline std::string null_json(const Unit&) { return "null"; }

}  // namespace somarel::router
