#include "json/json_text_members.h"

#include "common/utf8.h"
#include "json/json_reader.h"

namespace somarel::json {

std::optional<std::vector<std::string>> read_text_members(std::string_view text,
                                                          std::span<const std::string_view> names) {
  if (!is_valid_utf8(text)) return std::nullopt;
  Reader reader(text);
  if (!reader.begin_object("a map").ok()) return std::nullopt;
  std::vector<std::string> values(names.size());
  Cursor cursor;
  for (;;) {
    auto key = reader.next_key(cursor);
    if (!key.ok()) return std::nullopt;
    if (!*key) break;
    if (!reader.begin_value().ok()) return std::nullopt;
    size_t i = 0;
    while (i < names.size() && names[i] != **key) ++i;
    if (i < names.size() && reader.peek_kind() == Kind::string) {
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

}  // namespace somarel::json
