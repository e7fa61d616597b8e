// The settings state of the run: the record, its file and its lock.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "common/result.h"
#include "plugins/app/app_config.h"

namespace somarel::app {

// The settings file's path (fixed at start-up) and the record behind the
// settings lock. `lock_broken` marks a lock whose holder failed while holding
// it; from then on every command that takes the lock answers "lock error".
struct AppState {
  std::filesystem::path config_path;
  std::mutex lock;
  AppConfig app_config;
  bool lock_broken = false;
};

// The settings record from the file at `path`; the default record when the
// file is missing, unreadable (a link, a FIFO, a device or a folder counts as
// unreadable), not UTF-8 or not a valid record. Never fails, logs nothing,
// writes nothing.
AppConfig load_app_config(const std::filesystem::path& path);

// The written form of the settings file (pretty, record order, `loja_fixa`
// only when set).
std::string app_config_file_text(const AppConfig& config);

// The record as the compact object `get_config` answers.
std::string app_config_json(const AppConfig& config);

// Replaces the record's file with the record under the settings lock, as one
// step (a failed save leaves the former file as it was); on success logs
// "Config salvo em {}". The error is the system's file-error text.
Status write_app_config(AppState& state);

}  // namespace somarel::app
