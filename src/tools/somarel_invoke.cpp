// somarel-invoke: runs calls through the program's real router, for tests.
//
//   somarel-invoke --data-dir DIR [--installation FILE] [--bytes] COMMAND [ARGS_JSON]
//   somarel-invoke --data-dir DIR [--installation FILE] [--bytes] --stdin
//
// It builds the managed states exactly as start-up does (log lines go to
// standard error), then runs one call and prints the answer as the page
// would receive it: the JSON text, or the error text; exit status 0 on
// success, 1 on an error answer, 2 on a usage error. With --stdin it reads
// one call per line, "COMMAND ARGS_JSON", and prints one line per answer,
// "ok " or "err " followed by the JSON text (the error as a JSON string);
// module state such as the printer's port persists between calls.
// --bytes sends a raw byte payload instead of the JSON arguments. Without
// --data-dir the program's own data folder is used, as start-up finds it.
#include <cstdio>
#include <iostream>
#include <string>

#include "json/json_writer.h"
#include "main/router.h"
#include "main/startup.h"

namespace {

using somarel::json::Value;
using somarel::router::Answer;
using somarel::router::ManagedStates;
using somarel::router::Payload;

int usage() {
  std::fprintf(stderr,
               "usage: somarel-invoke [--data-dir DIR] [--installation FILE] [--bytes] "
               "(COMMAND [ARGS_JSON] | --stdin)\n");
  return 2;
}

bool make_payload(bool bytes, const std::string& args, Payload& payload) {
  payload.is_bytes = bytes;
  if (bytes) return true;
  payload.json = Value::parse(args, nullptr, /*allow_exceptions=*/false);
  return !payload.json.is_discarded();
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
  somarel::startup::Options options;
  bool bytes = false, lines = false;
  std::string name, args = "{}";
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--data-dir" && i + 1 < argc) {
      options.data_dir = argv[++i];
    } else if (arg == "--installation" && i + 1 < argc) {
      options.installation_file = argv[++i];
    } else if (arg == "--bytes") {
      bytes = true;
    } else if (arg == "--stdin") {
      lines = true;
    } else if (positional == 0) {
      name = arg;
      ++positional;
    } else if (positional == 1) {
      args = arg;
      ++positional;
    } else {
      return usage();
    }
  }
  if (lines == (positional > 0)) return usage();

  auto started = somarel::startup::run(options);
  if (!started.ok()) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return somarel::startup::kFatalExitStatus;
  }
  ManagedStates states = started->states();
  if (lines) return run_lines(states, bytes);

  Payload payload;
  if (!make_payload(bytes, args, payload)) {
    std::fprintf(stderr, "somarel-invoke: ARGS_JSON is not JSON\n");
    return 2;
  }
  Answer answer = somarel::router::answer_call(states, name, payload);
  std::cout << answer.text << std::endl;
  return answer.ok ? 0 : 1;
}
