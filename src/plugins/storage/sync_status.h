// The sync state of a stored closing and its four texts.
#pragma once

#include <string_view>

namespace somarel::storage {

enum class SyncStatus { Local, Syncing, Synced, Error };

// "syncing", "synced" and "error" (exact, case-sensitive) give their state;
// every other text, "local" and the empty text included, gives Local.
SyncStatus parse_sync_status(std::string_view text);

// "local", "syncing", "synced" or "error".
std::string_view sync_status_text(SyncStatus status);

}  // namespace somarel::storage
