// The program's entry: start-up (logger to summary line), then the window
// shell with its plug-ins, the managed states and the command router, the
// application context built on a thread of its own, and the window's event
// loop.
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "main/installation.h"
#include "main/router.h"
#include "main/startup.h"
#include "plugins/supabase/supabase_client.h"
#include "shell/app_context.h"
#include "shell/plugins.h"
#include "shell/shell.h"

namespace {

using somarel::startup::kFatalExitStatus;

// The stack of the thread that builds the application context.
constexpr size_t kContextStackBytes = 8u * 1024u * 1024u;

[[noreturn]] void die(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  std::exit(kFatalExitStatus);
}

// What the context thread hands back to the main thread.
struct ContextOutcome {
  std::optional<somarel::shell::AppContext> context;
  std::string failure;
};

void* build_context_thread(void* out) {
  pthread_setname_np(pthread_self(), "create-context");
  auto* outcome = static_cast<ContextOutcome*>(out);
  auto built = somarel::shell::build_app_context();
  if (built.ok()) outcome->context = std::move(*built);
  else outcome->failure = built.error();
  return nullptr;
}

// Builds the application context on a thread with an 8 MiB stack and waits for
// it. Ends the process when the thread cannot be made or the build fails.
somarel::shell::AppContext build_context_on_thread() {
  ContextOutcome outcome;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStackBytes);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, build_context_thread, &outcome);
  pthread_attr_destroy(&attr);
  if (rc != 0) die(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (!outcome.context) {
    die(std::string("the generated ") + somarel::shell::kShellName +
        " application context failed during creation: " + outcome.failure);
  }
  return std::move(*outcome.context);
}

// `--automation` (passed only by the WebDriver) is the one argument read.
bool automation_requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool automation = automation_requested(argc, argv);

  auto started = somarel::startup::run({});
  if (!started.ok()) die(started.error());

  // The shell's configuration: the plug-ins in order (shell open, dialogs, file access), the
  // managed states (DbManager, SupabaseClient, AppState) and the router.
  somarel::shell::ShellConfig config;
  config.plugins = somarel::shell::standard_plugins();
  config.states = started->states();
  config.handler = somarel::router::answer_call;
  config.automation = automation;
  config.server_host = somarel::startup::server_host_of(started->sb->base_url);

  // The application context, before the window is built.
  const somarel::shell::AppContext context = build_context_on_thread();

  // The window's event loop on this thread until the window closes.
  auto status = somarel::shell::run_shell(context, std::move(config));
  if (!status.ok())
    die(std::string("erro ao inicializar ") + somarel::shell::kShellName + ": " + status.error());
  return *status;
}
