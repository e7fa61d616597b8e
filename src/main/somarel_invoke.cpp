// somarel-invoke: runs calls through the program's real router, for tests.
//
//   somarel-invoke [--data-dir DIR] [--installation FILE] [--bytes] COMMAND [ARGS_JSON]
//   somarel-invoke [--data-dir DIR] [--installation FILE] [--bytes] --stdin
//
// It builds the managed states exactly as start-up does (log lines go to
// standard error), then runs one call and prints the answer as the page
// would receive it: the JSON text, or the error text; exit status 0 on
// success, 1 on an error answer, 2 on a usage error (--help, an unknown
// option, an option without its value (a value never begins with "--"),
// ARGS_JSON that is not JSON): the usage goes to standard error before
// anything starts, so no folder is touched. With --stdin it reads one call per line, "COMMAND ARGS_JSON", and
// prints one line per answer, "ok " or "err " followed by the JSON text (the
// error as a JSON string); module state such as the printer's port persists
// between calls.
// --bytes sends a raw byte payload instead of the JSON arguments. Without
// --data-dir the program's own data folder is used, as start-up finds it.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_writer.h"
#include "main/router.h"
#include "main/startup.h"

namespace {

using somarel::json::Value;
using somarel::router::Answer;
using somarel::router::ManagedStates;
using somarel::router::Payload;

// The payload of one call: the JSON of `args`, or raw bytes; false when
// `args` is not JSON.
bool make_payload(bool bytes, const std::string& args, Payload& payload) {
  payload.is_bytes = bytes;
  if (bytes) return true;
  payload.json = Value::parse(args, nullptr, /*allow_exceptions=*/false);
  return !payload.json.is_discarded();
}

void print_usage() {
  std::fprintf(stderr,
               "usage: somarel-invoke [--data-dir DIR] [--installation FILE] [--bytes] "
               "(COMMAND [ARGS_JSON] | --stdin)\n");
}

// What the command line asks for.
struct Invocation {
  somarel::startup::Options options;
  bool bytes = false;
  bool lines = false;
  std::string name;
  std::string args = "{}";
  Payload payload;  // built from args for a single call
};

// The command line read whole; nothing, with the complaint and the usage on
// standard error, when it is not one of the two forms above. Options start
// with "--" wherever they stand; COMMAND never starts with "-", ARGS_JSON may
// (a negative number).
std::optional<Invocation> read_command_line(int argc, char** argv) {
  Invocation call;
  int positional = 0;
  std::string complaint;
  for (int i = 1; i < argc && complaint.empty(); ++i) {
    const std::string arg = argv[i];
    // An empty word or the next option ("--data-dir --stdin") is no value.
    const bool has_value = i + 1 < argc && argv[i + 1][0] != '\0' &&
                           !std::string_view(argv[i + 1]).starts_with("--");
    if (arg == "--help" || arg == "-h") {
      print_usage();
      return std::nullopt;
    } else if (arg == "--data-dir" || arg == "--installation") {
      if (!has_value) {
        complaint = arg + " needs a value";
      } else if (arg == "--data-dir") {
        call.options.data_dir = argv[++i];
      } else {
        call.options.installation_file = argv[++i];
      }
    } else if (arg == "--bytes") {
      call.bytes = true;
    } else if (arg == "--stdin") {
      call.lines = true;
    } else if (arg.starts_with("--") || (positional == 0 && arg.starts_with("-"))) {
      complaint = "unknown option " + arg;
    } else if (positional == 0) {
      call.name = arg;
      ++positional;
    } else if (positional == 1) {
      call.args = arg;
      ++positional;
    } else {
      complaint = "too many arguments";
    }
  }
  if (complaint.empty() && call.lines == (positional > 0)) {
    complaint = call.lines ? "--stdin takes no COMMAND" : "no COMMAND";
  }
  if (complaint.empty() && !call.lines && !make_payload(call.bytes, call.args, call.payload)) {
    complaint = "ARGS_JSON is not JSON";
  }
  if (!complaint.empty()) {
    std::fprintf(stderr, "somarel-invoke: %s\n", complaint.c_str());
    print_usage();
    return std::nullopt;
  }
  return call;
}

int run_lines(const ManagedStates& states, bool bytes) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    auto space = line.find(' ');
    std::string name = line.substr(0, space);
    std::string args = space == std::string::npos ? "{}" : line.substr(space + 1);
    Payload payload;
    if (!make_payload(bytes, args, payload)) {
      std::cout << "err " << somarel::json::write_string("somarel-invoke: ARGS_JSON is not JSON")
                << std::endl;
      continue;
    }
    Answer answer = somarel::router::answer_call(states, name, payload);
    if (answer.ok) {
      std::cout << "ok " << answer.text << std::endl;
    } else {
      std::cout << "err " << somarel::json::write_string(answer.text) << std::endl;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Invocation> call = read_command_line(argc, argv);
  if (!call) return 2;

  auto started = somarel::startup::run(call->options);
  if (!started.ok()) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return somarel::startup::kFatalExitStatus;
  }
  ManagedStates states = started->states();
  if (call->lines) return run_lines(states, call->bytes);

  Answer answer = somarel::router::answer_call(states, call->name, call->payload);
  std::cout << answer.text << std::endl;
  return answer.ok ? 0 : 1;
}
