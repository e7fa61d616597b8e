#include "main/installation.h"

#include <unistd.h>

#include "common/file_text.h"
#include "json/json_writer.h"

namespace somarel::startup {
namespace {

std::string text_member(const json::Value& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace

Installation load_installation(const std::filesystem::path& file) {
  Installation installation;
  auto text = read_whole_file(file);
  if (!text) return installation;
  json::Value value = json::Value::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return installation;
  installation.base_url = text_member(value, "base_url");
  while (!installation.base_url.empty() && installation.base_url.back() == '/') {
    installation.base_url.pop_back();
  }
  installation.anon_key = text_member(value, "anon_key");
  installation.service_key = text_member(value, "service_key");
  return installation;
}

std::filesystem::path default_installation_file() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "installation.json";
  return exe.parent_path() / "installation.json";
}

}  // namespace somarel::startup
