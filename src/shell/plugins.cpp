/*
 * Builds the standard plug-in list and the two answer helpers: a value answer is ok with the value
 * written as JSON text, an error answer is not ok and carries the text as given.
 */
#include "shell/plugins.h"

#include "shell/plugin_fs.h"

namespace somarel::shell {

call::Answer value_answer(const json::Value& value) { return {true, json::write(value)}; }
call::Answer error_answer(const std::string& text) { return {false, text}; }

Plugin fs_plugin() {
  Plugin p;
  p.id = "fs";
  p.run = [](const CallContext& ctx, const std::string& command, const json::Value& args,
             const Reply& reply) {
    auto result = run_fs_command(*ctx.fs_scope, command, args);
    reply(result.ok() ? value_answer(*result) : error_answer(result.error()));
  };
  return p;
}

std::vector<Plugin> standard_plugins() {
  return {shell_open_plugin(), dialog_plugin(), fs_plugin()};
}

}  // namespace somarel::shell
