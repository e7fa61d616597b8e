// The members of a settings file that holds one JSON object, read by the
// strict reader: each member's value as it is written, or chosen members as
// texts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace somarel::json {

// One member as it stands in the text: its name (escapes decoded) and its
// value's own bytes, unchanged.
struct RawMember {
  std::string name;
  std::string_view value;
  bool operator==(const RawMember&) const = default;
};

// The members of a text that must be one JSON object in UTF-8 (only blanks
// around it), in the text's order, a repeated name as often as it stands;
// the values point into `text` and are checked for form only. Nothing when
// the text is not that.
std::optional<std::vector<RawMember>> read_raw_members(std::string_view text);

// The members `names` of a text that must be one JSON object in UTF-8 (only
// blanks around it): one text per name, empty where the member is missing
// or not a text (a repeated name counts by its last occurrence). Nothing
// when the text is not that.
std::optional<std::vector<std::string>> read_text_members(std::string_view text,
                                                          std::span<const std::string_view> names);

}  // namespace somarel::json
