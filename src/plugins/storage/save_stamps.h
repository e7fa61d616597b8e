// What a save makes for itself: a fresh uuid and the update time text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace somarel::storage {

// A random version-4 UUID, 36 characters, lower-case, hyphenated.
std::string new_uuid_v4();

// The update time of a save: UTC "%Y-%m-%dT%H:%M:%S.mmmZ", the milliseconds
// truncated. `millis_since_epoch` is the moment.
std::string utc_update_time(int64_t millis_since_epoch);

// The current moment in milliseconds since the epoch (UTC).
int64_t millis_now();

// The moment a stored update time names: one in the form utc_update_time
// writes, or whole seconds of UTC as SQLite's datetime() writes them
// ("YYYY-MM-DD HH:MM:SS"), or the same with "T" in place of the blank, with
// or without a closing "Z"; nothing for any other text or for a date or
// time that does not exist.
std::optional<int64_t> parse_stored_time(std::string_view text);

// The update time a save writes over a row stored with `stored` (nothing
// for a new row): the later of `now` and one millisecond after the stored
// time, so that a clock set back never makes the row's own time hold a save
// off. Where one millisecond after would still sort before the stored text
// (whole seconds followed by "Z"), the next whole second instead, since the
// save's guard compares texts. A stored text that names no time, or after
// which the form holds no such time, leaves `now`.
std::string update_time_after(std::optional<std::string_view> stored, int64_t now);

}  // namespace somarel::storage
