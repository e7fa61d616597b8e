#include "plugins/app/app_state.h"

#include "common/file_text.h"
#include "common/utf8.h"
#include "log/logger.h"
#include "plugins/app/app_commands.h"

namespace somarel::app {
namespace {

constexpr const char* kLockError = "lock error";

// The record's members in record order (`loja_fixa` only when set), for
// either object writer.
template <class Writer>
std::string write_members(Writer out, const AppConfig& config) {
  out.member("loja", config.loja)
      .member("pdv_nome", config.pdv_nome)
      .member("operador_default", config.operador_default)
      .member("turno_default", config.turno_default)
      .member("sync_automatico", config.sync_automatico)
      .member("auto_open_printer", config.auto_open_printer);
  if (config.loja_fixa) out.member("loja_fixa", *config.loja_fixa);
  return out.finish();
}

}  // namespace

AppConfig load_app_config(const std::filesystem::path& path) {
  // "config.json" is ours: a link there is not followed.
  auto text = read_whole_file(path, FinalLink::refuse);
  if (!text || !is_valid_utf8(*text)) return AppConfig{};
  auto config = read_app_config_text(*text);
  if (!config.ok()) return AppConfig{};
  return config.value();
}

std::string app_config_file_text(const AppConfig& config) {
  return write_members(json::PrettyObjectWriter{}, config);
}

std::string app_config_json(const AppConfig& config) {
  return write_members(json::ObjectWriter{}, config);
}

Status write_app_config(AppState& state) {
  // The lock is held over the whole save so two saves never interleave.
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.lock_broken) return fail(kLockError);
  std::string text = app_config_file_text(state.app_config);
  // Through a temporary file and a rename: a full disk or a crash never
  // leaves a cut file, and a failed save leaves the former one as it was.
  Status written = replace_file_atomically(state.config_path, text);
  if (!written.ok()) return written;
  log::info("somarel::plugins::app", "Config salvo em " + state.config_path.string());
  return ok_status();
}

Result<std::string> get_loja(AppState& state) {
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.lock_broken) return fail(kLockError);
  return state.app_config.loja;
}

Status set_loja(AppState& state, const std::string& loja) {
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.lock_broken) return fail(kLockError);
    state.app_config.loja = loja;
  }
  return write_app_config(state);
}

Result<AppConfig> get_config(AppState& state) {
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.lock_broken) return fail(kLockError);
  return state.app_config;
}

Status set_config(AppState& state, const AppConfig& config) {
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.lock_broken) return fail(kLockError);
    state.app_config = config;
  }
  return write_app_config(state);
}

}  // namespace somarel::app
