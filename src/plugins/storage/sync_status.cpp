/*
 * Maps sync states to their stored texts and back. Reading is lenient, so an unknown text comes
 * back as Local and is then written as "local".
 */
#include "plugins/storage/sync_status.h"

namespace somarel::storage {

SyncStatus parse_sync_status(std::string_view text) {
  if (text == "syncing") return SyncStatus::Syncing;
  if (text == "synced") return SyncStatus::Synced;
  if (text == "error") return SyncStatus::Error;
  return SyncStatus::Local;
}

std::string_view sync_status_text(SyncStatus status) {
  switch (status) {
    case SyncStatus::Local: return "local";
    case SyncStatus::Syncing: return "syncing";
    case SyncStatus::Synced: return "synced";
    case SyncStatus::Error: return "error";
  }
  return "local";
}

}  // namespace somarel::storage
