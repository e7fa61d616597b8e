#include "main/startup.h"

#include <system_error>

#include "common/file_text.h"
#include "common/utf8.h"
#include "log/logger.h"
#include "platform/data_folder.h"
#include "plugins/app/app_state.h"
#include "plugins/printer/printer_commands.h"
#include "plugins/storage/db_manager.h"
#include "plugins/supabase/supabase_client.h"

namespace somarel::startup {
namespace {

constexpr const char* kTarget = "somarel";
constexpr const char* kShellName = "WebKitGTK";

// The value of a top-level entry when it is a non-empty JSON text.
std::string key_entry(const json::Value& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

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

KeyPair load_api_keys(const std::filesystem::path& config_path,
                      const Installation& installation) {
  KeyPair from_installation{installation.anon_key, installation.service_key,
                            installation.has_key_pair() ? KeySource::Installation
                                                        : KeySource::None};
  if (!installation.has_key_pair()) {
    from_installation.anon_key.clear();
    from_installation.service_key.clear();
  }
  auto text = read_whole_file(config_path);
  if (!text || !is_valid_utf8(*text)) return from_installation;
  // A byte-order mark makes the file malformed (the parser would skip it).
  if (text->size() >= 3 && static_cast<unsigned char>((*text)[0]) == 0xEF &&
      static_cast<unsigned char>((*text)[1]) == 0xBB &&
      static_cast<unsigned char>((*text)[2]) == 0xBF) {
    return from_installation;
  }
  json::Value value = json::Value::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return from_installation;
  std::string anon = key_entry(value, "SUPABASE_ANON_KEY");
  std::string service = key_entry(value, "SUPABASE_SERVICE_KEY");
  if (anon.empty() || service.empty()) return from_installation;
  return KeyPair{anon, service, KeySource::SettingsFile};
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

  // 4. Key pair.
  started.installation = load_installation(options.installation_file.empty()
                                               ? default_installation_file()
                                               : options.installation_file);
  std::filesystem::path config_path = started.data_dir / "config.json";
  started.keys = load_api_keys(config_path, started.installation);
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
  started.app->app_config = app::load_app_config(config_path);

  // 9. Summary line.
  log::info(kTarget, "Plugins inicializados: storage, supabase, printer");
  return started;
}

}  // namespace somarel::startup
