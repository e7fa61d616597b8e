// The settings state of the run: the record, its file and its lock.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "json/json_text_members.h"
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

// The whole text of the settings file at `path`, read through a link whose
// end is a regular file (a settings file kept elsewhere); nothing when it is
// missing, unreadable, or leads to anything but a regular file (a FIFO, a
// device or a folder is never opened).
std::optional<std::string> read_config_file(const std::filesystem::path& path);

// The settings record of a settings file's text; the default record when
// there is no text, or it is not UTF-8 or not a valid record. Never fails,
// logs nothing.
AppConfig app_config_from_text(const std::optional<std::string>& text);

// app_config_from_text of read_config_file(path); writes nothing.
AppConfig load_app_config(const std::filesystem::path& path);

// The written form of the settings file (pretty, record order, `loja_fixa`
// only when set), followed by `others`, members of the former file that are
// no settings field, as they stood there.
std::string app_config_file_text(const AppConfig& config,
                                 const std::vector<json::RawMember>& others = {});

// The record as the compact object `get_config` answers.
std::string app_config_json(const AppConfig& config);

// Replaces the record's file with the record under the settings lock, as one
// step (a failed save leaves the former file as it was), through a link
// whose end is a regular file; the former file's other members (the key
// pair, whatever else the administrator keeps there) stay. On success logs
// "Config salvo em {}". The error is the system's file-error text.
Status write_app_config(AppState& state);

}  // namespace somarel::app
