// Start-up before the window, in this order: logger, banner, data folder,
// key pair, local store, hosted-database client, printer module, settings
// record, summary line. The window shell takes the states from here.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "main/installation.h"
#include "main/router.h"

namespace somarel::startup {

struct Options {
  // The data folder to use instead of the local application-data folder
  // joined with "Somarel" (the test driver's --data-dir).
  std::optional<std::filesystem::path> data_dir;
  // The installation file; empty means "installation.json" beside the
  // executable.
  std::filesystem::path installation_file;
};

// Where the key pair came from.
enum class KeySource { SettingsFile, Installation, None };

struct KeyPair {
  std::string anon_key;
  std::string service_key;
  KeySource source = KeySource::None;
};

// What start-up built, owned for the whole run: the data folder, the key
// pair and the installation it came with, and the three managed states.
struct Started {
  std::filesystem::path data_dir;
  KeyPair keys;
  Installation installation;
  std::shared_ptr<storage::DbManager> db;
  std::shared_ptr<supabase::SupabaseClient> sb;
  std::shared_ptr<app::AppState> app;

  router::ManagedStates states() const { return {db.get(), sb.get(), app.get()}; }
};

// Runs start-up in that order. Only the fatal steps (data folder, local
// store, HTTP client) fail, with "message: cause", which the caller writes
// to standard error before it exits with kFatalExitStatus.
Result<Started> run(const Options& options);

// The key pair: from the text of "config.json" (app::read_config_file) when
// there is one holding one JSON object with both entries as non-empty texts,
// else the installation's pair.
KeyPair load_api_keys(const std::optional<std::string>& config_text,
                      const Installation& installation);

// Exit status of a fatal start-up failure.
inline constexpr int kFatalExitStatus = 101;

}  // namespace somarel::startup
