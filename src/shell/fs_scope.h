// The file-access scope resolved to real folders, and the check every
// file-access command makes before it touches a path: the path is made
// canonical first (links followed, "." and ".." removed), so nothing outside
// the scope's folders is reached.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/permissions.h"

namespace somarel::shell {

// The application's folders that the scope's variables name.
struct AppFolders {
  std::filesystem::path config;      // $APPCONFIG
  std::filesystem::path data;        // $APPDATA
  std::filesystem::path local_data;  // $APPLOCALDATA
  std::filesystem::path cache;       // $APPCACHE
  std::filesystem::path log;         // $APPLOG
};

// The folders of `identifier` under the user's data, configuration and cache
// homes (the desktop's conventions).
AppFolders app_folders(const std::string& identifier);

// One resolved pattern: a folder itself, or the entries directly inside it.
struct ScopeEntry {
  std::filesystem::path folder;
  bool children = false;  // "/*": entries directly inside, not deeper
};

struct FsScope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

// Resolves the patterns' folder variables; an unknown variable is an error.
Result<FsScope> resolve_scope(const FsScopeRules& rules, const AppFolders& folders);

// The canonical form of `path_text` when it lies in the scope; otherwise the
// refusal text. The path must be absolute; the part that exists is resolved
// through its links, the rest is normalised.
Result<std::filesystem::path> check_path(const FsScope& scope, const std::string& path_text);

}  // namespace somarel::shell
