// The printer module's two process-wide values, each behind its own lock:
// the port set in this run and the test-mode switch. Both start absent/off
// and are never stored anywhere. Each lock is held only to copy or replace
// its value.
#pragma once

#include <optional>
#include <string>

namespace somarel::printer {

// A copy of the port text, or nothing while no port was set in this run.
std::optional<std::string> printer_path();

// Replaces the port with `path`.
void set_printer_path(std::string path);

// Whether test mode is on.
bool printer_test_mode();

// Turns test mode on for the rest of the run.
void set_printer_test_mode_on();

// Back to the start state (no port, test mode off); for tests, which run
// many commands in one process.
void reset_printer_state();

}  // namespace somarel::printer
