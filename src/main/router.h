// The command router: the one native entry point of the page. It matches a
// command name against the program's 26 commands, reads the arguments by
// key, runs the command to completion on the calling thread and answers
// once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_writer.h"

namespace somarel::storage { struct DbManager; }
namespace somarel::supabase { struct SupabaseClient; }
namespace somarel::app { struct AppState; }

namespace somarel::router {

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

using CommandFn = std::function<Answer(const ManagedStates&, const Payload&)>;

struct Command {
  std::string name;
  CommandFn run;
};

// Each subsystem's commands, in the router's table order.
std::vector<Command> settings_commands();
std::vector<Command> storage_commands();
std::vector<Command> printer_commands();
std::vector<Command> supabase_commands();

// Runs the call when `name` is one of the program's commands (exact,
// byte-for-byte match): fills `out` and returns true. Otherwise leaves `out`
// untouched and returns false; the shell then answers not_found_text(name).
bool invoke_handler(const ManagedStates& states, std::string_view name,
                    const Payload& payload, Answer& out);

// "Command {} not found", the name as sent.
std::string not_found_text(std::string_view name);

// The answer to one call: the command's own, or the not-found error when
// `name` is none of the program's commands.
Answer answer_call(const ManagedStates& states, std::string_view name,
                   const Payload& payload);

}  // namespace somarel::router
