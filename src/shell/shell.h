// The window shell on GTK 3 and WebKitGTK: builds the one window from the
// application context, serves the embedded assets on the application's own
// scheme, puts the bridge into every frame, hands the page's calls to the
// command router or to the plug-ins (after the permission check), keeps the
// view on the embedded page, and runs the event loop until the window is
// closed.
#pragma once

#include <string>
#include <vector>

#include "call/call.h"
#include "common/result.h"
#include "shell/app_context.h"
#include "shell/plugins.h"

namespace somarel::shell {

// The shell's name, as start-up's banner and fatal messages give it.
inline constexpr const char* kShellName = "WebKitGTK";

struct ShellConfig {
  std::vector<Plugin> plugins;    // in registration order
  call::ManagedStates states;     // handed to every own command
  call::Handler handler;          // runs the program's own commands
  bool automation = false;        // started by the WebDriver (--automation)
  // The hosted database's host ("host" or "host:port") that the page names
  // in its send messages; empty when the installation gives no address.
  std::string server_host;
};

// Builds the window and runs the event loop on the calling (main) thread.
// Answers the exit status when the window has been closed, or the reason
// the shell could not be built or started.
Result<int> run_shell(const AppContext& context, ShellConfig config);

}  // namespace somarel::shell
