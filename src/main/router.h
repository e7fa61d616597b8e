// The command router: the one native entry point of the page. It matches a
// command name against the program's 26 commands, reads the arguments by
// key, runs the command to completion on the calling thread and answers
// once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "call/call.h"

namespace somarel::router {

// The router speaks the call types throughout.
using call::Answer;
using call::answer_error;
using call::answer_json;
using call::Command;
using call::CommandFn;
using call::ManagedStates;
using call::Payload;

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
