/*
 * Splits a text holding one JSON object into its members and picks named string members from it.
 * read_raw_members walks the object with the strict reader. It skips each value for form only and
 * slices the value's bytes out of the text by offset. read_text_members then reads only the chosen
 * slices again as strings.
 */
#include "json/json_text_members.h"

#include "common/utf8.h"
#include "json/json_reader.h"

namespace somarel::json {

std::optional<std::vector<RawMember>> read_raw_members(std::string_view text) {
  // Checked up front because skip_value does not look at UTF-8.
  if (!is_valid_utf8(text)) return std::nullopt;
  Reader reader(text);
  if (!reader.begin_object("a map").ok()) return std::nullopt;
  std::vector<RawMember> members;
  Cursor cursor;
  for (;;) {
    auto key = reader.next_key(cursor);
    if (!key.ok()) return std::nullopt;
    if (!*key) break;
    if (!reader.begin_value().ok()) return std::nullopt;
    // Skipping the blanks first makes the slice start at the value's first byte, not at the blanks
    // before it.
    reader.peek_kind();  // past the blanks, to where the value begins
    const size_t start = reader.offset();
    if (!reader.skip_value().ok()) return std::nullopt;
    members.push_back({std::move(**key), text.substr(start, reader.offset() - start)});
  }
  if (!reader.end_object().ok() || !reader.finish().ok()) return std::nullopt;
  return members;
}

std::optional<std::vector<std::string>> read_text_members(std::string_view text,
                                                          std::span<const std::string_view> names) {
  auto members = read_raw_members(text);
  if (!members) return std::nullopt;
  std::vector<std::string> values(names.size());
  for (const RawMember& member : *members) {
    size_t i = 0;
    while (i < names.size() && names[i] != member.name) ++i;
    if (i == names.size()) continue;
    // Clearing here makes a later occurrence that is not a string leave the entry empty, so the
    // last occurrence wins.
    values[i].clear();
    Reader value(member.value);
    if (value.peek_kind() != Kind::string) continue;
    auto decoded = value.read_string();
    if (!decoded.ok()) return std::nullopt;
    values[i] = std::move(*decoded);
  }
  return values;
}

}  // namespace somarel::json
