// The shell's plug-ins: each has an identifier (the GROUP of
// "plugin:GROUP|COMMAND"), an optional script run in every frame at document
// start (after the bridge), and the commands it answers. A command answers
// through `reply` exactly once, now or later (native dialogs answer when
// closed). Calls reach a plug-in only after the permission check.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "json/json_writer.h"
#include "call/call.h"
#include "shell/app_context.h"
#include "shell/automation_record.h"
#include "shell/fs_scope.h"

typedef struct _GtkWindow GtkWindow;

namespace somarel::shell {

// What a plug-in command may use of the running shell.
struct CallContext {
  GtkWindow* window = nullptr;  // the main window, parent of dialogs
  const AppContext* app = nullptr;
  const FsScope* fs_scope = nullptr;
  const AutomationRecord* record = nullptr;  // enabled only when automated
};

using Reply = std::function<void(const call::Answer&)>;

struct Plugin {
  std::string id;
  std::string page_script;
  std::function<void(const CallContext&, const std::string& command,
                     const json::Value& args, const Reply& reply)> run;
};

// The three plug-ins, in registration order: shell open, dialogs, file access.
std::vector<Plugin> standard_plugins();

Plugin shell_open_plugin();
Plugin dialog_plugin();
Plugin fs_plugin();

// Hands a web, mail or telephone address to the desktop's default handler;
// under automation records it instead ("open-address"). The error is the
// reason the desktop gave.
Status open_address(const AutomationRecord& record, const std::string& address);

// An answer holding a JSON value / an error text.
call::Answer value_answer(const json::Value& value);
call::Answer error_answer(const std::string& text);

}  // namespace somarel::shell
