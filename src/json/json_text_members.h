// Chosen text members of a settings file that holds one JSON object, read by
// the strict reader.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace somarel::json {

// The members `names` of a text that must be one JSON object in UTF-8 (only
// blanks around it): one text per name, empty where the member is missing
// or not a text (a repeated name counts by its last occurrence). Nothing
// when the text is not that.
std::optional<std::vector<std::string>> read_text_members(std::string_view text,
                                                          std::span<const std::string_view> names);

}  // namespace somarel::json
