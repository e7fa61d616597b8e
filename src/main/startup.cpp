#include "main/startup.h"

#include <array>
#include <string_view>
#include <system_error>

#include "common/file_text.h"
#include "json/json_text_members.h"
#include "log/logger.h"
#include "platform/data_folder.h"
#include "plugins/app/app_state.h"
#include "plugins/printer/printer_commands.h"
#include "plugins/storage/db_manager.h"
#include "plugins/supabase/supabase_client.h"
#include "shell/shell.h"

namespace somarel::startup {
namespace {

constexpr const char* kTarget = "somarel";
using shell::kShellName;

// The key entries of "config.json", in the order anon, service.
constexpr std::array<std::string_view, 2> kKeyEntries = {"SUPABASE_ANON_KEY",
                                                         "SUPABASE_SERVICE_KEY"};

std::string key_line(const KeyPair& keys) {
  switch (keys.source) {
    case KeySource::SettingsFile:
      return "Supabase: keys carregadas de config.json";
    case KeySource::Installation:
      return "Supabase: keys carregadas da instalação (installation.json)";
    case KeySource::None:
      break;
  }
  return "Supabase: keys carregadas: nenhuma (a instalação não define chaves)";
}

}  // namespace

KeyPair load_api_keys(const std::optional<std::string>& config_text,
                      const Installation& installation) {
  KeyPair from_installation{installation.anon_key, installation.service_key,
                            installation.has_key_pair() ? KeySource::Installation
                                                        : KeySource::None};
  if (!installation.has_key_pair()) {
    from_installation.anon_key.clear();
    from_installation.service_key.clear();
  }
  if (!config_text) return from_installation;
  auto keys = json::read_text_members(*config_text, kKeyEntries);
  if (!keys || (*keys)[0].empty() || (*keys)[1].empty()) return from_installation;
  return KeyPair{std::move((*keys)[0]), std::move((*keys)[1]), KeySource::SettingsFile};
}

Result<Started> run(const Options& options) {
  // 1. Logger.
  log::init();
  // 2. Banner.
  log::info(kTarget, std::string("=== Somarel (") + kShellName + ") ===");

  Started started;
  // 3. Data folder.
  started.data_dir = options.data_dir ? *options.data_dir : platform::data_folder();
  std::error_code error;
  std::filesystem::create_directories(started.data_dir, error);
  if (error) {
    return fail("não foi possível criar diretório de dados: " + os_error_text(error.value()));
  }
  log::info(kTarget, "Data dir: " + started.data_dir.string());
  std::filesystem::path config_path = started.data_dir / "config.json";
  // A settings save cut short (the program killed halfway) leaves its
  // temporary file behind, in the data folder or, through a link at
  // config.json, beside the link's end; nothing else ever removes it.
  remove_stale_temporaries(config_path, FinalLink::follow);

  // 4. Key pair.
  started.installation = load_installation(options.installation_file.empty()
                                               ? default_installation_file()
                                               : options.installation_file);
  // Read once: the key pair and the settings record come from one and the
  // same file, whatever a save of another copy does meanwhile.
  const auto config_text = app::read_config_file(config_path);
  started.keys = load_api_keys(config_text, started.installation);
  log::info(kTarget, key_line(started.keys));

  // 5. Local store.
  auto db = storage::open_store(started.data_dir);
  if (!db.ok()) return fail("falha ao inicializar SQLite: " + db.error());
  started.db = db.value();

  // 6. Hosted-database client.
  auto sb = supabase::make_supabase_client(started.installation.base_url,
                                           started.keys.anon_key,
                                           started.keys.service_key);
  if (!sb.ok()) return fail("libcurl client: " + sb.error());
  started.sb = sb.value();

  // 7. Printer module.
  printer::init_printer();

  // 8. Settings record.
  started.app = std::make_shared<app::AppState>();
  started.app->config_path = config_path;
  started.app->app_config = app::app_config_from_text(config_text);

  // 9. Summary line.
  log::info(kTarget, "Plugins inicializados: storage, supabase, printer");
  return started;
}

}  // namespace somarel::startup
