// The file-access plug-in's commands: each takes the call's argument object
// and the resolved scope, locates every path in the scope and reaches it
// beneath its scope folder without following a link, and answers JSON or an
// error text. Commands that the page permissions grant but this program does
// not carry answer "not supported".
#pragma once

#include <string>

#include "common/result.h"
#include "json/json_writer.h"
#include "shell/fs_scope.h"

namespace somarel::shell {

// Runs "plugin:fs|<command>" with `args`; the answer is the result's value.
Result<json::Value> run_fs_command(const FsScope& scope, const std::string& command,
                                   const json::Value& args);

}  // namespace somarel::shell
