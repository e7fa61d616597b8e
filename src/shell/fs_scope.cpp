#include "shell/fs_scope.h"

#include <glib.h>

namespace somarel::shell {

namespace fs = std::filesystem;

namespace {

// The canonical form of a path whose tail may not exist yet.
fs::path canonical_form(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(path, ec);
  if (ec) out = path.lexically_normal();
  // weakly_canonical keeps a trailing separator of a folder; drop it so
  // comparisons see one form.
  if (!out.has_filename() && out.has_parent_path() && out != out.root_path())
    out = out.parent_path();
  return out;
}

bool entry_matches(const ScopeEntry& entry, const fs::path& path) {
  const fs::path folder = canonical_form(entry.folder);
  if (!entry.children) return path == folder;
  return path.has_parent_path() && path.parent_path() == folder && path != folder;
}

}  // namespace

AppFolders app_folders(const std::string& identifier) {
  const fs::path data = fs::path(g_get_user_data_dir()) / identifier;
  AppFolders f;
  f.config = fs::path(g_get_user_config_dir()) / identifier;
  f.data = data;
  f.local_data = data;
  f.cache = fs::path(g_get_user_cache_dir()) / identifier;
  f.log = data / "logs";
  return f;
}

Result<FsScope> resolve_scope(const FsScopeRules& rules, const AppFolders& folders) {
  const std::map<std::string, fs::path> vars = {
      {"$APPCONFIG", folders.config}, {"$APPDATA", folders.data},
      {"$APPLOCALDATA", folders.local_data}, {"$APPCACHE", folders.cache},
      {"$APPLOG", folders.log}};
  auto resolve_one = [&](const std::string& pattern) -> Result<ScopeEntry> {
    std::string var = pattern;
    bool children = false;
    if (var.size() > 2 && var.compare(var.size() - 2, 2, "/*") == 0) {
      var.resize(var.size() - 2);
      children = true;
    }
    auto it = vars.find(var);
    if (it == vars.end()) return fail("unknown folder in file-access scope: " + pattern);
    return ScopeEntry{it->second, children};
  };
  FsScope scope;
  for (const std::string& p : rules.allow) {
    auto e = resolve_one(p);
    if (!e.ok()) return fail(e.error());
    scope.allow.push_back(*e);
  }
  for (const std::string& p : rules.deny) {
    auto e = resolve_one(p);
    if (!e.ok()) return fail(e.error());
    scope.deny.push_back(*e);
  }
  return scope;
}

Result<fs::path> check_path(const FsScope& scope, const std::string& path_text) {
  if (path_text.empty()) return fail("path is empty");
  if (path_text.find('\0') != std::string::npos) return fail("path holds a NUL byte");
  const fs::path raw(path_text);
  if (!raw.is_absolute()) return fail("path must be absolute: " + path_text);
  const fs::path path = canonical_form(raw);
  // A link left in the canonical form points nowhere; writing through it
  // would create its target, wherever that is.
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec)))
    return fail("forbidden path (broken link): " + path_text);
  for (const ScopeEntry& e : scope.deny)
    if (entry_matches(e, path)) return fail("forbidden path: " + path_text);
  for (const ScopeEntry& e : scope.allow)
    if (entry_matches(e, path)) return path;
  return fail("forbidden path: " + path_text);
}

}  // namespace somarel::shell
