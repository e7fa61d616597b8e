/*
 * Carries out the file-access commands the page may send. run_fs_command picks a handler from a
 * fixed name table. Each handler reads its path arguments through scoped_arg, which locates them
 * in the scope, then reaches the entry by name through a descriptor of its folder, so a link is
 * refused or handled as an entry and never followed. Reads, writes and copies also pass
 * file_problem, which turns away folders, special files and files with a second name. Handlers
 * answer a JSON value or a failure text, and exceptions are turned into failure texts at the top.
 */
#include "shell/plugin_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>
#include <vector>

#include "common/file_text.h"
#include "common/utf8.h"

namespace somarel::shell {

namespace {

// Opened as files: never blocks on a FIFO, never takes a terminal.
constexpr int kFileFlags = O_NONBLOCK | O_NOCTTY;

// Fails when `args` is not an object, lacks `key` or holds anything but a string there; the error
// names the argument.
Result<std::string> text_arg(const json::Value& args, const char* key) {
  if (!args.is_object() || !args.contains(key)) return fail(std::string("missing argument ") + key);
  const json::Value& v = args.at(key);
  if (!v.is_string()) return fail(std::string("argument ") + key + " must be a text");
  return v.get<std::string>();
}

// A flag of the optional "options" object.
bool option_flag(const json::Value& args, const char* key) {
  // Only a real boolean true counts: a missing options object, a missing key, "true" as text or
  // the number 1 all read as false.
  if (!args.is_object() || !args.contains("options")) return false;
  const json::Value& o = args.at("options");
  if (!o.is_object() || !o.contains(key)) return false;
  return o.at(key).is_boolean() && o.at(key).get<bool>();
}

// Reads the path text, then locates it in the scope; an error from either step is passed on
// unchanged.
Result<ScopedPath> scoped_arg(const FsScope& scope, const json::Value& args, const char* key) {
  auto text = text_arg(args, key);
  if (!text.ok()) return fail(text.error());
  return locate(scope, *text);
}

std::string io_error(const std::string& what, const ScopedPath& path, int error) {
  return what + " " + path.shown.string() + ": " + std::generic_category().message(error);
}

// A link in the scope is never followed, whatever it points at.
std::string link_refusal(const ScopedPath& path) { return "forbidden path (link): " + path.shown.string(); }

// A file with a second name may be one outside the scope.
std::string hard_link_refusal(const ScopedPath& path) {
  return "forbidden path (hard link): " + path.shown.string();
}

// The entry's own status (a link is not followed); 0 or the errno.
int stat_entry(const ScopedPath& path, struct stat& st) {
  // Opens the folder holding the entry, then looks the entry up by name relative to that folder,
  // so the final name is never resolved through a link.
  Fd dir = open_folder(path, false);
  if (!dir.ok()) return dir.error();
  return ::fstatat(dir.get(), path.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Reads `fd` to its end into `out` (or, with `to` >= 0, copies it there);
// 0 or the errno.
int read_fully(int fd, std::string* out, int to = -1) {
  // Reads in 64 KiB pieces through a stack buffer. An interrupted read is retried; any other read
  // or copy error stops at once with its errno.
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    if (out != nullptr) out->append(chunk, static_cast<size_t>(got));
    if (to >= 0)
      if (int e = write_fully(to, std::string_view(chunk, static_cast<size_t>(got)))) return e;
  }
}

// Why the opened `fd` is no plain file of the scope to read or write: 0, or
// EISDIR (a folder), ENOTSUP (not a regular file), EMLINK (it has a second
// name, which may lie outside the scope) or the errno of the look.
int file_problem(int fd, struct stat& st) {
  // The checks run in order, so a folder gives EISDIR before the regular-file test. The link count
  // is looked at only for regular files: a file reachable by two names has st_nlink 2 and gives
  // EMLINK.
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return ENOTSUP;
  if (st.st_nlink > 1) return EMLINK;
  return 0;
}

Result<std::string> read_all(const ScopedPath& path) {
  // Apart from a link, every open failure gives one text that does not name the errno.
  Fd fd = open_entry(path, O_RDONLY | kFileFlags);
  if (!fd.ok()) {
    if (is_link_error(fd.error())) return fail(link_refusal(path));
    return fail("cannot open " + path.shown.string() + ": no such file or no access");
  }
  struct stat st {};
  switch (file_problem(fd.get(), st)) {
    case 0: break;
    case EISDIR: return fail("cannot read " + path.shown.string() + ": is a folder");
    case ENOTSUP: return fail("cannot read " + path.shown.string() + ": not a regular file");
    case EMLINK: return fail(hard_link_refusal(path));
    default: return fail("cannot read " + path.shown.string());
  }
  std::string bytes;
  if (read_fully(fd.get(), &bytes) != 0) return fail("cannot read " + path.shown.string());
  return bytes;
}

Result<json::Value> write_all(const ScopedPath& path, const std::string& bytes, bool append) {
  // Opened without truncation and created when missing, with 0666 reduced by the process umask.
  Fd fd = open_entry(path, O_WRONLY | O_CREAT | kFileFlags | (append ? O_APPEND : 0), 0666);
  if (!fd.ok()) {
    if (is_link_error(fd.error())) return fail(link_refusal(path));
    return fail("cannot open " + path.shown.string() + " for writing");
  }
  struct stat st {};
  const int problem = file_problem(fd.get(), st);
  if (problem == EMLINK) return fail(hard_link_refusal(path));
  if (problem != 0) return fail("cannot write " + path.shown.string() + ": not a regular file");
  // Emptied only now, once it is known to be a plain file of its own.
  if ((!append && ::ftruncate(fd.get(), 0) != 0) ||
      write_fully(fd.get(), bytes) != 0 || ::close(fd.release()) != 0)
    return fail("cannot write " + path.shown.string());
  return json::Value(nullptr);
}

long long millis(const struct timespec& t) {
  // Milliseconds since the epoch: tv_sec 2 and tv_nsec 345678901 give 2000 + 345 = 2345.
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

Result<json::Value> cmd_exists(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  struct stat st {};
  const int e = stat_entry(*path, st);
  // A link at the name, or one on the way to it, is refused rather than answered. Every other
  // failure, a missing entry or one without access alike, answers false.
  if (is_link_error(e) || (e == 0 && S_ISLNK(st.st_mode))) return fail(link_refusal(*path));
  return json::Value(e == 0);
}

Result<json::Value> cmd_stat(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  struct stat st {};
  const int e = stat_entry(*path, st);
  if (is_link_error(e) || (e == 0 && S_ISLNK(st.st_mode))) return fail(link_refusal(*path));
  if (e != 0) return fail(io_error("cannot stat", *path, e));
  json::Value out = json::Value::object();
  out["isFile"] = S_ISREG(st.st_mode);
  out["isDirectory"] = S_ISDIR(st.st_mode);
  out["isSymlink"] = false;  // a link is refused above
  // Size is reported only for regular files and is 0 for folders. readonly looks only at the
  // owner's write bit.
  out["size"] = S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : 0LL;
  out["mtime"] = millis(st.st_mtim);
  out["readonly"] = (st.st_mode & S_IWUSR) == 0;
  return out;
}

Result<json::Value> cmd_read_file(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  auto bytes = read_all(*path);
  if (!bytes.ok()) return fail(bytes.error());
  json::Value out = json::Value::array();
  // Each byte passes through unsigned char first, so byte 0xFF becomes 255 and not -1.
  for (char c : *bytes) out.push_back(static_cast<int>(static_cast<unsigned char>(c)));
  return out;
}

Result<json::Value> cmd_read_text_file(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  auto bytes = read_all(*path);
  if (!bytes.ok()) return fail(bytes.error());
  if (!is_valid_utf8(*bytes)) return fail("file is not UTF-8 text: " + path->shown.string());
  return json::Value(std::move(*bytes));
}

Result<json::Value> cmd_write_file(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  // Every element is checked before anything is opened, so [72, 256] fails on 256 and leaves the
  // file untouched; any non-integer fails the same way.
  if (!args.contains("data") || !args.at("data").is_array())
    return fail("argument data must be an array of bytes");
  std::string bytes;
  for (const json::Value& v : args.at("data")) {
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 255)
      return fail("argument data must be an array of bytes");
    bytes.push_back(static_cast<char>(v.get<int>()));
  }
  return write_all(*path, bytes, option_flag(args, "append"));
}

Result<json::Value> cmd_write_text_file(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  auto data = text_arg(args, "data");
  if (!data.ok()) return fail(data.error());
  return write_all(*path, *data, option_flag(args, "append"));
}

// The names in the folder `dir` (opened for reading), "." and ".." left
// out; 0 or the errno.
int folder_names(int dir, std::vector<std::string>& names) {
  // fdopendir takes over the descriptor it gets, and closedir closes it, so a duplicate is used
  // and `dir` stays open for the caller's later lookups. errno is cleared first so that a null
  // from readdir can be told apart as the end or an error.
  const int copy = ::dup(dir);
  if (copy < 0) return errno;
  DIR* d = ::fdopendir(copy);
  if (d == nullptr) {
    const int e = errno;
    ::close(copy);
    return e;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int e = errno;
  ::closedir(d);
  return e;
}

Result<json::Value> cmd_read_dir(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  Fd dir = open_entry(*path, O_RDONLY | O_DIRECTORY);
  if (!dir.ok()) {
    if (is_link_error(dir.error())) return fail(link_refusal(*path));
    return fail(io_error("cannot list", *path, dir.error()));
  }
  std::vector<std::string> names;
  if (int e = folder_names(dir.get(), names)) return fail(io_error("cannot list", *path, e));
  // Each entry as it is: a link is shown as a link, not as what it names.
  std::map<std::string, json::Value> sorted;
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    json::Value e = json::Value::object();
    e["name"] = name;
    e["isDirectory"] = S_ISDIR(st.st_mode);
    e["isFile"] = S_ISREG(st.st_mode);
    e["isSymlink"] = S_ISLNK(st.st_mode);
    sorted[name] = std::move(e);
  }
  json::Value out = json::Value::array();
  for (auto& [name, e] : sorted) out.push_back(std::move(e));
  return out;
}

Result<json::Value> cmd_mkdir(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  const bool recursive = option_flag(args, "recursive");
  Fd dir = open_folder(*path, recursive);
  int e = dir.ok() ? 0 : dir.error();
  // An existing name is looked at without following it. A link is refused; a folder is success
  // under recursive and an error otherwise; anything else keeps EEXIST for the error text below.
  if (e == 0 && ::mkdirat(dir.get(), path->name.c_str(), 0777) != 0) {
    e = errno;
    struct stat st {};
    if (e == EEXIST && ::fstatat(dir.get(), path->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode)) return fail(link_refusal(*path));
      if (S_ISDIR(st.st_mode)) {
        if (recursive) return json::Value(nullptr);
        return fail("cannot create folder " + path->shown.string() + ": it exists");
      }
    }
  }
  if (is_link_error(e)) return fail(link_refusal(*path));
  if (e != 0) return fail(io_error("cannot create folder", *path, e));
  return json::Value(nullptr);
}

// Removes `name` in the folder `dir` with all it holds; a link met on the way
// is removed itself, never entered. 0 or the first errno.
int remove_tree(int dir, const std::string& name) {
  // Depth first: a folder's entries are removed before the folder itself. The first error stops
  // the walk and can leave part of the tree removed, and the nesting depth sets the recursion
  // depth.
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(st.st_mode)) {
    Fd sub = open_beneath(dir, name, O_RDONLY | O_DIRECTORY);
    // Swapped for a link or a file since the look: removed as such below.
    if (!sub.ok() && !is_link_error(sub.error()) && sub.error() != ENOTDIR) return sub.error();
    if (sub.ok()) {
      std::vector<std::string> names;
      if (int e = folder_names(sub.get(), names)) return e;
      for (const std::string& inner : names)
        if (int e = remove_tree(sub.get(), inner)) return e;
      return ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
    }
  }
  return ::unlinkat(dir, name.c_str(), 0) == 0 ? 0 : errno;
}

Result<json::Value> cmd_remove(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  const std::string missing = "cannot remove " + path->shown.string() + ": no such file or folder";
  Fd dir = open_folder(*path, false);
  int e = dir.ok() ? 0 : dir.error();
  struct stat st {};
  if (e == 0 && ::fstatat(dir.get(), path->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) e = errno;
  if (is_link_error(e)) return fail(link_refusal(*path));
  // A missing entry, or a file standing where a folder is expected on the way, gives the
  // missing-entry text. A link at the final name is not refused; it is removed itself below.
  if (e == ENOENT || e == ENOTDIR) return fail(missing);
  if (e == 0) {
    if (option_flag(args, "recursive"))
      e = remove_tree(dir.get(), path->name);
    else if (::unlinkat(dir.get(), path->name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0)
      e = errno;
  }
  if (e != 0) return fail(io_error("cannot remove", *path, e));
  return json::Value(nullptr);
}

Result<json::Value> cmd_rename(const FsScope& scope, const json::Value& args) {
  auto from = scoped_arg(scope, args, "oldPath");
  if (!from.ok()) return fail(from.error());
  auto to = scoped_arg(scope, args, "newPath");
  if (!to.ok()) return fail(to.error());
  // Both names are taken as they are: a link is moved or replaced, not followed.
  Fd from_dir = open_folder(*from, false);
  if (!from_dir.ok() && is_link_error(from_dir.error())) return fail(link_refusal(*from));
  Fd to_dir = open_folder(*to, false);
  if (!to_dir.ok() && is_link_error(to_dir.error())) return fail(link_refusal(*to));
  // The source folder's open error is kept before the target's. The text always names oldPath,
  // even when newPath is at fault.
  int e = !from_dir.ok() ? from_dir.error() : !to_dir.ok() ? to_dir.error() : 0;
  if (e == 0 && ::renameat(from_dir.get(), from->name.c_str(), to_dir.get(), to->name.c_str()) != 0)
    e = errno;
  if (e != 0) return fail(io_error("cannot rename", *from, e));
  return json::Value(nullptr);
}

// One end of a copy opened as a plain file of the scope (with its status in
// `st`); failures in the copy's words about `from`, refusals about `end`.
Result<Fd> open_copy_end(const ScopedPath& end, const ScopedPath& from, int flags, mode_t mode,
                         struct stat& st) {
  // Both ends pass the same checks as reading and writing: no link, no folder, no other special
  // file, no second name.
  Fd fd = open_entry(end, flags | kFileFlags, mode);
  if (!fd.ok()) {
    if (is_link_error(fd.error())) return fail(link_refusal(end));
    return fail(io_error("cannot copy", from, fd.error()));
  }
  if (int p = file_problem(fd.get(), st))
    return fail(p == EMLINK ? hard_link_refusal(end) : io_error("cannot copy", from, p));
  return fd;
}

Result<json::Value> cmd_copy_file(const FsScope& scope, const json::Value& args) {
  auto from = scoped_arg(scope, args, "fromPath");
  if (!from.ok()) return fail(from.error());
  auto to = scoped_arg(scope, args, "toPath");
  if (!to.ok()) return fail(to.error());
  struct stat src {}, dst {};
  // The source is opened first so that its permission bits can serve as the target's creation
  // mode.
  auto in = open_copy_end(*from, *from, O_RDONLY, 0, src);
  if (!in.ok()) return fail(in.error());
  // Not emptied on opening: a copy onto itself must not lose the file.
  auto out = open_copy_end(*to, *from, O_WRONLY | O_CREAT, src.st_mode & 0777, dst);
  if (!out.ok()) return fail(out.error());
  // The same device and inode means the target is the source itself, for example one file named by
  // both paths. This fails with EEXIST before anything is truncated.
  if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return fail(io_error("cannot copy", *from, EEXIST));
  // Only now is the target emptied, filled and given the source's permission bits, with fchmod
  // also covering a target that already existed. It is then closed, and the steps stop at the
  // first error.
  int e = ::ftruncate(out->get(), 0) == 0 ? 0 : errno;
  if (e == 0) e = read_fully(in->get(), nullptr, out->get());
  if (e == 0 && ::fchmod(out->get(), src.st_mode & 0777) != 0) e = errno;
  if (e == 0 && ::close(out->release()) != 0) e = errno;
  if (e != 0) return fail(io_error("cannot copy", *from, e));
  return json::Value(nullptr);
}

using FsCommand = Result<json::Value> (*)(const FsScope&, const json::Value&);

const std::map<std::string, FsCommand>& fs_commands() {
  static const std::map<std::string, FsCommand> table = {
      {"exists", cmd_exists},         {"stat", cmd_stat},
      {"read_file", cmd_read_file},   {"read_text_file", cmd_read_text_file},
      {"write_file", cmd_write_file}, {"write_text_file", cmd_write_text_file},
      {"read_dir", cmd_read_dir},     {"mkdir", cmd_mkdir},
      {"remove", cmd_remove},         {"rename", cmd_rename},
      {"copy_file", cmd_copy_file},
  };
  return table;
}

}  // namespace

Result<json::Value> run_fs_command(const FsScope& scope, const std::string& command,
                                   const json::Value& args) {
  auto it = fs_commands().find(command);
  if (it == fs_commands().end())
    return fail("plugin:fs|" + command + " is not supported by this program");
  try {
    // Any std::exception raised while a command reads its JSON arguments or builds its answer
    // becomes an ordinary failure text and does not leave this function.
    return it->second(scope, args);
  } catch (const std::exception& e) {
    return fail(std::string("file access failed: ") + e.what());
  }
}

}  // namespace somarel::shell
