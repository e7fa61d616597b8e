// The page permissions: which commands of the shell's built-in groups and
// of its plug-ins the page may call, in resolved form (a table of granted
// keys, each with the window and content it applies to), and the path scope
// of the file-access plug-in. The program's own commands are not subject to
// this table.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace somarel::shell {

// Where a call comes from, as far as a grant is concerned.
enum class ContentKind { Local, Remote };

// One grant of a key: the content and the window labels it applies to.
struct Grant {
  ContentKind content = ContentKind::Local;
  std::vector<std::string> window_patterns;  // matched against the label
};

// The file-access scope: folder patterns ("$APPDATA", "$APPDATA/*", ...).
struct FsScopeRules {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct Permissions {
  std::vector<std::string> capabilities;          // by identifier: "default"
  std::map<std::string, std::vector<Grant>> granted;  // "plugin:GROUP|COMMAND"
  std::map<std::string, std::vector<Grant>> refused;  // empty
  FsScopeRules fs_scope;
};

// The resolved "default" capability of the application.
Permissions default_permissions();

// Who is calling: the label of the window and the kind of content shown.
struct Caller {
  std::string window_label;
  ContentKind content = ContentKind::Local;
};

// Ok when `key` is granted to `caller`; otherwise the refusal text. Nothing
// runs for a refused call.
Status check_plugin_call(const Permissions& permissions, std::string_view key,
                         const Caller& caller);

// Whether a window label matches a pattern ("*" matches any run of
// characters; everything else literally).
bool label_matches(std::string_view pattern, std::string_view label);

}  // namespace somarel::shell
