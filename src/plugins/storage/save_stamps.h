// What a save makes for itself: a fresh uuid and the update time text.
#pragma once

#include <cstdint>
#include <string>

namespace somarel::storage {

// A random version-4 UUID, 36 characters, lower-case, hyphenated.
std::string new_uuid_v4();

// The update time of a save: UTC "%Y-%m-%dT%H:%M:%S.mmmZ", the milliseconds
// truncated. `millis_since_epoch` is the moment.
std::string utc_update_time(int64_t millis_since_epoch);

// utc_update_time of the current moment.
std::string utc_update_time_now();

}  // namespace somarel::storage
