// The shell's built-in command groups that this program answers: the
// application facts ("app") and the window queries ("window"). Granted keys
// of the other built-in groups (event, image, menu, path, resources, tray,
// webview) answer "not supported".
#pragma once

#include <string>

#include "common/result.h"
#include "json/json_writer.h"
#include "shell/app_context.h"

typedef struct _GtkWindow GtkWindow;

namespace somarel::shell {

// Whether GROUP is one of the shell's built-in groups.
bool is_core_group(const std::string& group);

// Runs "plugin:GROUP|COMMAND" of a built-in group against the main window.
Result<json::Value> run_core_command(const AppContext& app, GtkWindow* window,
                                     const std::string& group, const std::string& command,
                                     const json::Value& args);

}  // namespace somarel::shell
