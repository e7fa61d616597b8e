/*
 * Builds the application's default page permissions and checks plug-in calls against them.
 * default_permissions turns a fixed table of command groups into a map keyed
 * "plugin:GROUP|COMMAND", gives every key the same single grant (local content, window "main"),
 * and adds the stock file-access folder scope. check_plugin_call looks a key up in that map,
 * refusals first, and matches the caller's content kind and window label against each grant, using
 * label_matches for the '*' patterns.
 */
#include "shell/permissions.h"

namespace somarel::shell {

namespace {

// One group of the table: the group name becomes the middle part of each key and every listed
// command its last part, so "new" under "menu" and "new" under "image" give two distinct keys.
struct Group {
  const char* name;
  std::vector<const char*> commands;
};

// The granted commands, by group.
const std::vector<Group>& granted_groups() {
  // A function-local static, built on first use and shared by every later call.
  static const std::vector<Group> groups = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener",
        "remove_listener", "shell_version", "supports_multiple_windows",
        "version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked",
        "is_enabled", "items", "new", "popup", "prepend", "remove",
        "remove_at", "set_accelerator", "set_as_app_menu",
        "set_as_help_menu_for_nsapp", "set_as_window_menu",
        "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled",
        "set_icon", "set_text", "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
        "resolve", "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
        "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position",
        "webview_size"}},
      {"window",
       {"activity_name", "available_monitors", "current_monitor",
        "cursor_position", "get_all_windows", "inner_position", "inner_size",
        "internal_toggle_maximize", "is_always_on_top", "is_closable",
        "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
        "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "monitor_from_point", "outer_position",
        "outer_size", "primary_monitor", "scale_factor", "scene_identifier",
        "theme", "title"}},
      {"dialog", {"message", "open", "save"}},
      {"shell", {"open"}},
      // "scope-app-index" and "scope-app-recursive" name no command: two of
      // the plug-in's own permission sets list them, so they stand here
      // without effect.
      {"fs",
       {"copy_file", "create", "exists", "fstat", "ftruncate", "lstat",
        "mkdir", "open", "read", "read_dir", "read_file", "read_text_file",
        "read_text_file_lines", "read_text_file_lines_next", "remove",
        "rename", "scope-app-index", "scope-app-recursive", "seek", "stat",
        "truncate", "unwatch", "watch", "write", "write_file",
        "write_text_file"}},
  };
  return groups;
}

// Returns a fresh copy on each call; only the allow list is filled, so the deny list stays empty.
FsScopeRules default_fs_scope() {
  static const char* const kTen[] = {
      "$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*",
      "$APPLOCALDATA", "$APPLOCALDATA/*", "$APPCACHE", "$APPCACHE/*",
      "$APPLOG", "$APPLOG/*"};
  FsScopeRules scope;
  // Stored order: the ten patterns twice, then the data, configuration and
  // local-data pairs twice each (the stock sets overlap; duplicates are
  // harmless to matching).
  for (int round = 0; round < 2; ++round)
    for (const char* p : kTen) scope.allow.push_back(p);
  for (const char* folder : {"$APPDATA", "$APPCONFIG", "$APPLOCALDATA"}) {
    for (int round = 0; round < 2; ++round) {
      scope.allow.push_back(folder);
      scope.allow.push_back(std::string(folder) + "/*");
    }
  }
  return scope;
}

}  // namespace

Permissions default_permissions() {
  Permissions p;
  p.capabilities = {"default"};
  // The one grant every key receives: callable only from local content in a window whose label
  // matches "main", which as a pattern without '*' means exactly that label.
  const Grant main_local{ContentKind::Local, {"main"}};
  for (const Group& group : granted_groups())
    for (const char* command : group.commands)
      p.granted[std::string("plugin:") + group.name + "|" + command] = {main_local};
  p.fs_scope = default_fs_scope();
  return p;
}

bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with '*' only: remember the last star and backtrack.
  size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  // Example: pattern "*b" against label "abb". The star sets mark 0; 'a' fails, so p returns past
  // the star and l moves to 1; 'b' matches; the last 'b' finds the pattern used up, so the star is
  // retried from l 2, matches, and p ends at 2, a match.
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Status check_plugin_call(const Permissions& permissions, std::string_view key,
                         const Caller& caller) {
  const std::string k(key);
  // A refused key fails even when it is also granted, since refusals are looked at first.
  if (permissions.refused.count(k))
    return fail(k + " not allowed: refused by the page permissions");
  auto it = permissions.granted.find(k);
  if (it == permissions.granted.end())
    return fail(k + " not allowed: not granted by the page permissions");
  // A grant counts only when its content kind equals the caller's and one of its patterns matches
  // the label; the first such pair allows the call.
  for (const Grant& grant : it->second) {
    if (grant.content != caller.content) continue;
    for (const std::string& pattern : grant.window_patterns)
      if (label_matches(pattern, caller.window_label)) return ok_status();
  }
  // With the default grants, remote content on "main" gets this text, while local content on a
  // window labelled "settings" gets the one below.
  if (caller.content != ContentKind::Local)
    return fail(k + " not allowed: the calling content is not the embedded page");
  return fail(k + " not allowed on window \"" + caller.window_label + "\"");
}

}  // namespace somarel::shell
