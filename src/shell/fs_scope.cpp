/*
 * Turns scope patterns into entries anchored at a user base folder, matches request paths against
 * them as text, and opens matched paths from the base with openat2 so that no link below the base
 * is followed. resolve_scope builds the entries from app_folders' result; locate checks deny
 * entries before allow entries and yields a ScopedPath of base, folder and name, which open_folder
 * and open_entry walk from an O_PATH descriptor of the base. Fd owns each descriptor or carries
 * the errno of a failed open.
 */
#include "shell/fs_scope.h"

#include <fcntl.h>
#include <glib.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <optional>
#include <utility>

namespace somarel::shell {

namespace fs = std::filesystem;

namespace {

// `path` without "." and "..", and without a trailing separator.
fs::path normal_form(const fs::path& path) {
  fs::path out = path.lexically_normal();
  // lexically_normal keeps a trailing separator as an empty filename, so "/a/b/" becomes "/a/b";
  // the root stays "/".
  if (!out.has_filename() && out.has_parent_path() && out != out.root_path())
    out = out.parent_path();
  return out;
}

// The entry's scoped form when `path` (normal, absolute) is the scope folder
// or, for "/*", an entry directly inside it, under either spelling of the base.
std::optional<ScopedPath> match(const ScopeEntry& entry, const fs::path& path) {
  // Both spellings of the base are tried, so a path written through a linked home still matches;
  // the result keeps the spelling that matched.
  for (const fs::path& base : {entry.base, entry.base_real}) {
    const fs::path folder = base / entry.below;
    if (path == folder)
      return ScopedPath{path, base, entry.below.parent_path(), entry.below.filename().string()};
    if (entry.children && path.has_filename() && path.parent_path() == folder)
      return ScopedPath{path, base, entry.below, path.filename().string()};
  }
  return std::nullopt;
}

bool too_long(const fs::path& path) {
  if (path.native().size() >= PATH_MAX) return true;
  for (const fs::path& part : path)
    if (part.native().size() > NAME_MAX) return true;
  return false;
}

// `folder` relative to `home` when it lies strictly under it, in plain names.
std::optional<fs::path> below_home(const fs::path& folder, const fs::path& home) {
  const fs::path below = normal_form(folder).lexically_relative(normal_form(home));
  // Equal folders give ".", and a folder outside the home gives a path starting with "..", so the
  // loop refuses both.
  if (below.empty() || below.is_absolute()) return std::nullopt;
  for (const fs::path& part : below)
    if (part == "." || part == ".." || part.empty()) return std::nullopt;
  return below;
}

}  // namespace

AppFolders app_folders(const std::string& identifier) {
  AppFolders f;
  f.config_home = g_get_user_config_dir();
  f.data_home = g_get_user_data_dir();
  f.cache_home = g_get_user_cache_dir();
  f.config = f.config_home / identifier;
  f.data = f.data_home / identifier;
  f.local_data = f.data;
  f.cache = f.cache_home / identifier;
  f.log = f.data / "logs";
  return f;
}

Result<FsScope> resolve_scope(const FsScopeRules& rules, const AppFolders& folders) {
  const std::map<std::string, std::pair<fs::path, fs::path>> vars = {
      {"$APPCONFIG", {folders.config, folders.config_home}},
      {"$APPDATA", {folders.data, folders.data_home}},
      {"$APPLOCALDATA", {folders.local_data, folders.data_home}},
      {"$APPCACHE", {folders.cache, folders.cache_home}},
      {"$APPLOG", {folders.log, folders.data_home}}};
  auto resolve_one = [&](const std::string& pattern) -> Result<ScopeEntry> {
    std::string var = pattern;
    bool children = false;
    if (var.size() > 2 && var.compare(var.size() - 2, 2, "/*") == 0) {
      var.resize(var.size() - 2);
      children = true;
    }
    auto it = vars.find(var);
    if (it == vars.end()) return fail("unknown folder in file-access scope: " + pattern);
    const auto& [folder, home] = it->second;
    auto below = below_home(folder, home);
    if (!below) return fail("file-access folder " + folder.string() + " is not inside " + home.string());
    // base_real starts as the configured home and is replaced only when weakly_canonical succeeds.
    ScopeEntry entry{normal_form(home), normal_form(home), *below, children};
    std::error_code ec;
    fs::path real = fs::weakly_canonical(home, ec);
    if (!ec) entry.base_real = normal_form(real);
    return entry;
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

Result<ScopedPath> locate(const FsScope& scope, const std::string& path_text) {
  if (path_text.empty()) return fail("path is empty");
  if (path_text.find('\0') != std::string::npos) return fail("path holds a NUL byte");
  if (path_text.size() >= PATH_MAX) return fail("path is too long");
  const fs::path raw(path_text);
  if (!raw.is_absolute()) return fail("path must be absolute: " + path_text);
  const fs::path path = normal_form(raw);
  if (too_long(path)) return fail("path is too long");
  // Deny wins: a path both denied and allowed is refused, with the same text as a path that no
  // allow entry matches.
  for (const ScopeEntry& e : scope.deny)
    if (match(e, path)) return fail("forbidden path: " + path_text);
  for (const ScopeEntry& e : scope.allow)
    if (auto found = match(e, path)) return *found;
  return fail("forbidden path: " + path_text);
}

Fd Fd::failed(int error) {
  Fd fd;
  fd.error_ = error;
  return fd;
}

Fd::Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)), error_(other.error_) {}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

int Fd::release() { return std::exchange(fd_, -1); }

Fd open_beneath(int dir, const std::string& name, int flags, mode_t mode) {
  open_how how{};
  // No O_NOFOLLOW: with O_PATH it would hand back the link itself, while
  // RESOLVE_NO_SYMLINKS alone refuses a link in the last place too (ELOOP).
  how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
  // openat2 requires a zero mode unless a file is created, so the mode is passed only with
  // O_CREAT.
  how.mode = (flags & O_CREAT) ? mode : 0;
  // RESOLVE_BENEATH refuses any step out of dir, absolute names included, with EXDEV;
  // RESOLVE_NO_SYMLINKS refuses every symbolic link with ELOOP; is_link_error treats both errors
  // as meeting a link.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    long fd = ::syscall(SYS_openat2, dir, name.c_str(), &how, sizeof how);
    if (fd >= 0) return Fd(static_cast<int>(fd));
    // EAGAIN: a rename raced the lookup; the kernel asks for a retry.
    if (errno != EINTR && errno != EAGAIN) return Fd::failed(errno);
  }
}

Fd open_folder(const ScopedPath& path, bool create) {
  if (create) {
    std::error_code ec;
    // A failure here is ignored; the open of the base below reports it.
    fs::create_directories(path.base, ec);  // the user's own folder
  }
  Fd dir(::open(path.base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return Fd::failed(errno);
  if (path.folder.empty()) return dir;
  // Without create, the whole relative folder is resolved in one openat2 call under the same
  // refusals.
  if (!create) return open_beneath(dir.get(), path.folder.string(), O_PATH | O_DIRECTORY);
  // One component at a time, each made when missing and opened through no link.
  for (const fs::path& part : path.folder) {
    // mkdirat does not follow a link in the last place: an existing link yields EEXIST, and
    // open_beneath then refuses it with ELOOP.
    if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST) return Fd::failed(errno);
    Fd next = open_beneath(dir.get(), part.string(), O_PATH | O_DIRECTORY);
    if (!next.ok()) return next;
    dir = std::move(next);
  }
  return dir;
}

Fd open_entry(const ScopedPath& path, int flags, mode_t mode) {
  Fd dir = open_folder(path, false);
  if (!dir.ok()) return dir;
  // The last component is opened from the folder's descriptor, so it too is checked for links.
  return open_beneath(dir.get(), path.name, flags, mode);
}

bool is_link_error(int error) { return error == ELOOP || error == EXDEV; }

}  // namespace somarel::shell
