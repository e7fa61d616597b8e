// The types of one call from the page to the program: the managed states a
// command is given, the argument payload, the answer, and the shape of a
// command and of the handler that runs one by name. The router (src/main)
// implements them; the shell and its plug-ins only pass them on.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "json/json_writer.h"

namespace somarel::storage { struct DbManager; }
namespace somarel::supabase { struct SupabaseClient; }
namespace somarel::app { struct AppState; }

namespace somarel::call {

// The three managed states, built by start-up and kept for the whole run.
struct ManagedStates {
  storage::DbManager* db = nullptr;
  supabase::SupabaseClient* sb = nullptr;
  app::AppState* app = nullptr;
};

// The argument payload of a call: a JSON value (the page always sends an
// object) or a raw byte payload, which no command accepts for an argument.
struct Payload {
  bool is_bytes = false;
  json::Value json;
};

// One answer: on success `text` is the result as compact JSON text; on
// failure it is the error text itself (the shell sends it as a JSON string).
struct Answer {
  bool ok = false;
  std::string text;
};

inline Answer answer_json(std::string json_text) { return {true, std::move(json_text)}; }
inline Answer answer_error(std::string error_text) { return {false, std::move(error_text)}; }

// One of the program's commands: its name and how it runs.
using CommandFn = std::function<Answer(const ManagedStates&, const Payload&)>;

struct Command {
  std::string name;
  CommandFn run;
};

// Runs the program's command `name` with the payload and answers it (an
// unknown name answers the not-found error).
using Handler = std::function<Answer(const ManagedStates&, std::string_view name, const Payload&)>;

}  // namespace somarel::call
