// The file-access scope resolved to real folders, and how every file-access
// command reaches a path in it. Each scope folder hangs under one of the
// user's folders (its base: the data, configuration or cache home). Links in
// the base are the user's own and followed; at and below the scope folder no
// link is ever followed: a path is matched as text ("." and ".." removed
// without looking at the disk), then opened from the base one call at a time
// with the kernel refusing every link on the way, so a link placed or swapped
// in the scope cannot lead a call outside it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/permissions.h"

namespace somarel::shell {

// The application's folders that the scope's variables name, and the user's
// folders they hang under.
struct AppFolders {
  std::filesystem::path config;      // $APPCONFIG
  std::filesystem::path data;        // $APPDATA
  std::filesystem::path local_data;  // $APPLOCALDATA
  std::filesystem::path cache;       // $APPCACHE
  std::filesystem::path log;         // $APPLOG
  std::filesystem::path config_home;  // base of `config`
  std::filesystem::path data_home;    // base of `data`, `local_data` and `log`
  std::filesystem::path cache_home;   // base of `cache`
};

// The folders of `identifier` under the user's data, configuration and cache
// homes (the desktop's conventions).
AppFolders app_folders(const std::string& identifier);

// One resolved pattern: a folder itself, or the entries directly inside it.
struct ScopeEntry {
  std::filesystem::path base;       // the user's folder, as configured
  std::filesystem::path base_real;  // the same with its links resolved at start
  std::filesystem::path below;      // from the base to the scope folder
  bool children = false;            // "/*": entries directly inside, not deeper
};

struct FsScope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

// Resolves the patterns' folder variables; an unknown variable, or a folder
// that does not lie under its base, is an error.
Result<FsScope> resolve_scope(const FsScopeRules& rules, const AppFolders& folders);

// A path of the scope: the entry `name` in the folder `folder` (relative to
// `base`, possibly empty), and the path as the caller's messages show it.
struct ScopedPath {
  std::filesystem::path shown;
  std::filesystem::path base;
  std::filesystem::path folder;
  std::string name;
};

// Where `path_text` lies in the scope, or the refusal text. The path must be
// absolute; "." and ".." are removed from the text alone, so no link is
// consulted and none can widen the match.
Result<ScopedPath> locate(const FsScope& scope, const std::string& path_text);

// An owned descriptor, or the errno that kept it from opening.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  static Fd failed(int error);
  Fd(Fd&& other) noexcept;
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  bool ok() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int error() const { return error_; }
  // Hands the descriptor over; this one holds none afterwards.
  int release();

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Opens `name` (one component, or a relative path) in the folder `dir` with
// `flags` (and `mode` when creating) without leaving `dir` and without
// following any link, the last component included.
Fd open_beneath(int dir, const std::string& name, int flags, mode_t mode = 0);

// Opens the folder that holds `path`'s entry (as O_PATH), from its base and
// through no link. With `create`, missing folders on the way are made (the
// base too, which is the user's own).
Fd open_folder(const ScopedPath& path, bool create);

// Opens `path`'s entry itself with `flags`, through no link.
Fd open_entry(const ScopedPath& path, int flags, mode_t mode = 0);

// Whether `error` (an errno) means that the way ran into a link.
bool is_link_error(int error);

}  // namespace somarel::shell
