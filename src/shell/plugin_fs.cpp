#include "shell/plugin_fs.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>

#include "common/utf8.h"

namespace somarel::shell {

namespace fs = std::filesystem;

namespace {

Result<std::string> text_arg(const json::Value& args, const char* key) {
  if (!args.is_object() || !args.contains(key)) return fail(std::string("missing argument ") + key);
  const json::Value& v = args.at(key);
  if (!v.is_string()) return fail(std::string("argument ") + key + " must be a text");
  return v.get<std::string>();
}

// A flag of the optional "options" object.
bool option_flag(const json::Value& args, const char* key) {
  if (!args.is_object() || !args.contains("options")) return false;
  const json::Value& o = args.at("options");
  if (!o.is_object() || !o.contains(key)) return false;
  return o.at(key).is_boolean() && o.at(key).get<bool>();
}

Result<fs::path> scoped_arg(const FsScope& scope, const json::Value& args, const char* key) {
  auto text = text_arg(args, key);
  if (!text.ok()) return fail(text.error());
  return check_path(scope, *text);
}

std::string io_error(const std::string& what, const fs::path& path, const std::error_code& ec) {
  return what + " " + path.string() + ": " + ec.message();
}

Result<std::string> read_all(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return fail("cannot read " + path.string() + ": is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open " + path.string() + ": no such file or no access");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("cannot read " + path.string());
  return bytes;
}

Result<json::Value> write_all(const fs::path& path, const std::string& bytes, bool append) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!out) return fail("cannot open " + path.string() + " for writing");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return fail("cannot write " + path.string());
  return json::Value(nullptr);
}

long long millis(fs::file_time_type t) {
  auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
}

Result<json::Value> cmd_exists(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  std::error_code ec;
  return json::Value(fs::exists(*path, ec));
}

Result<json::Value> cmd_stat(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  std::error_code ec;
  const fs::file_status st = fs::status(*path, ec);
  if (ec || !fs::exists(st)) return fail(io_error("cannot stat", *path, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)));
  json::Value out = json::Value::object();
  out["isFile"] = fs::is_regular_file(st);
  out["isDirectory"] = fs::is_directory(st);
  out["isSymlink"] = false;  // the canonical path has no link left
  out["size"] = fs::is_regular_file(st) ? static_cast<long long>(fs::file_size(*path, ec)) : 0LL;
  auto mtime = fs::last_write_time(*path, ec);
  out["mtime"] = ec ? json::Value(nullptr) : json::Value(millis(mtime));
  out["readonly"] = (st.permissions() & fs::perms::owner_write) == fs::perms::none;
  return out;
}

Result<json::Value> cmd_read_file(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  auto bytes = read_all(*path);
  if (!bytes.ok()) return fail(bytes.error());
  json::Value out = json::Value::array();
  for (unsigned char b : *bytes) out.push_back(static_cast<int>(b));
  return out;
}

Result<json::Value> cmd_read_text_file(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  auto bytes = read_all(*path);
  if (!bytes.ok()) return fail(bytes.error());
  if (!is_valid_utf8(*bytes)) return fail("file is not UTF-8 text: " + path->string());
  return json::Value(std::move(*bytes));
}

Result<json::Value> cmd_write_file(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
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

Result<json::Value> cmd_read_dir(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  std::error_code ec;
  fs::directory_iterator it(*path, ec);
  if (ec) return fail(io_error("cannot list", *path, ec));
  std::map<std::string, json::Value> sorted;
  for (const fs::directory_entry& entry : it) {
    json::Value e = json::Value::object();
    std::error_code ec2;
    e["name"] = entry.path().filename().string();
    e["isDirectory"] = entry.is_directory(ec2);
    e["isFile"] = entry.is_regular_file(ec2);
    e["isSymlink"] = entry.is_symlink(ec2);
    sorted[entry.path().filename().string()] = std::move(e);
  }
  json::Value out = json::Value::array();
  for (auto& [name, e] : sorted) out.push_back(std::move(e));
  return out;
}

Result<json::Value> cmd_mkdir(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  std::error_code ec;
  if (option_flag(args, "recursive")) {
    fs::create_directories(*path, ec);
  } else if (!fs::create_directory(*path, ec) && !ec) {
    return fail("cannot create folder " + path->string() + ": it exists");
  }
  if (ec) return fail(io_error("cannot create folder", *path, ec));
  return json::Value(nullptr);
}

Result<json::Value> cmd_remove(const FsScope& scope, const json::Value& args) {
  auto path = scoped_arg(scope, args, "path");
  if (!path.ok()) return fail(path.error());
  std::error_code ec;
  if (option_flag(args, "recursive")) {
    if (fs::remove_all(*path, ec) == 0 && !ec)
      return fail("cannot remove " + path->string() + ": no such file or folder");
  } else if (!fs::remove(*path, ec) && !ec) {
    return fail("cannot remove " + path->string() + ": no such file or folder");
  }
  if (ec) return fail(io_error("cannot remove", *path, ec));
  return json::Value(nullptr);
}

Result<json::Value> cmd_rename(const FsScope& scope, const json::Value& args) {
  auto from = scoped_arg(scope, args, "oldPath");
  if (!from.ok()) return fail(from.error());
  auto to = scoped_arg(scope, args, "newPath");
  if (!to.ok()) return fail(to.error());
  std::error_code ec;
  fs::rename(*from, *to, ec);
  if (ec) return fail(io_error("cannot rename", *from, ec));
  return json::Value(nullptr);
}

Result<json::Value> cmd_copy_file(const FsScope& scope, const json::Value& args) {
  auto from = scoped_arg(scope, args, "fromPath");
  if (!from.ok()) return fail(from.error());
  auto to = scoped_arg(scope, args, "toPath");
  if (!to.ok()) return fail(to.error());
  std::error_code ec;
  fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(io_error("cannot copy", *from, ec));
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
    return it->second(scope, args);
  } catch (const std::exception& e) {
    return fail(std::string("file access failed: ") + e.what());
  }
}

}  // namespace somarel::shell
