#include "main/installation.h"

#include <array>

#include "common/file_text.h"
#include "common/utf8.h"
#include "json/json_reader.h"

namespace somarel::startup {

std::optional<std::vector<std::string>> read_text_members(std::string_view text,
                                                          std::span<const std::string_view> names) {
  if (!is_valid_utf8(text)) return std::nullopt;
  json::Reader reader(text);
  if (!reader.begin_object("a map").ok()) return std::nullopt;
  std::vector<std::string> values(names.size());
  json::Cursor cursor;
  for (;;) {
    auto key = reader.next_key(cursor);
    if (!key.ok()) return std::nullopt;
    if (!*key) break;
    if (!reader.begin_value().ok()) return std::nullopt;
    size_t i = 0;
    while (i < names.size() && names[i] != **key) ++i;
    if (i < names.size() && reader.peek_kind() == json::Kind::string) {
      auto value = reader.read_string();
      if (!value.ok()) return std::nullopt;
      values[i] = std::move(*value);
      continue;
    }
    if (i < names.size()) values[i].clear();
    if (!reader.skip_value().ok()) return std::nullopt;
  }
  if (!reader.end_object().ok() || !reader.finish().ok()) return std::nullopt;
  return values;
}

Installation load_installation(const std::filesystem::path& file) {
  Installation installation;
  auto text = read_whole_file(file, FinalLink::follow);
  if (!text) return installation;
  constexpr std::array<std::string_view, 3> kNames = {"base_url", "anon_key", "service_key"};
  // The installer may write this file with an editor that puts a byte-order
  // mark first; that mark is no reason to lose the hosted database.
  std::string_view body = *text;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  auto members = read_text_members(body, kNames);
  if (!members) return installation;
  installation.base_url = std::move((*members)[0]);
  while (!installation.base_url.empty() && installation.base_url.back() == '/') {
    installation.base_url.pop_back();
  }
  installation.anon_key = std::move((*members)[1]);
  installation.service_key = std::move((*members)[2]);
  return installation;
}

std::filesystem::path default_installation_file() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "installation.json";
  return exe.parent_path() / "installation.json";
}

}  // namespace somarel::startup
