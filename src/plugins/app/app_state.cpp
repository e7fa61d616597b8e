#include "plugins/app/app_state.h"

#include "common/file_text.h"
#include "common/utf8.h"
#include "log/logger.h"
#include "plugins/app/app_commands.h"

namespace somarel::app {
namespace {

constexpr const char* kLockError = "lock error";

bool is_settings_field(std::string_view name) {
  for (std::string_view field : kAppConfigFields)
    if (name == field) return true;
  return false;
}

// The members of a settings file's text that are no settings field, in the
// file's order; none when it holds no JSON object.
std::vector<json::RawMember> other_members(const std::optional<std::string>& text) {
  std::vector<json::RawMember> others;
  if (!text) return others;
  auto members = json::read_raw_members(*text);
  if (!members) return others;
  for (json::RawMember& member : *members)
    if (!is_settings_field(member.name)) others.push_back(std::move(member));
  return others;
}

// The record's members in record order (`loja_fixa` only when set), for
// either object writer.
template <class Writer>
Writer& write_members(Writer& out, const AppConfig& config) {
  out.member("loja", config.loja)
      .member("pdv_nome", config.pdv_nome)
      .member("operador_default", config.operador_default)
      .member("turno_default", config.turno_default)
      .member("sync_automatico", config.sync_automatico)
      .member("auto_open_printer", config.auto_open_printer);
  if (config.loja_fixa) out.member("loja_fixa", *config.loja_fixa);
  return out;
}

}  // namespace

std::optional<std::string> read_config_file(const std::filesystem::path& path) {
  return read_whole_file(path, FinalLink::follow);
}

AppConfig app_config_from_text(const std::optional<std::string>& text) {
  if (!text || !is_valid_utf8(*text)) return AppConfig{};
  auto config = read_app_config_text(*text);
  if (!config.ok()) return AppConfig{};
  return config.value();
}

AppConfig load_app_config(const std::filesystem::path& path) {
  return app_config_from_text(read_config_file(path));
}

std::string app_config_file_text(const AppConfig& config,
                                 const std::vector<json::RawMember>& others) {
  json::PrettyObjectWriter out;
  write_members(out, config);
  for (const json::RawMember& member : others) out.member_raw(member.name, member.value);
  return out.finish();
}

std::string app_config_json(const AppConfig& config) {
  json::ObjectWriter out;
  return write_members(out, config).finish();
}

Status write_app_config(AppState& state) {
  // The lock is held over the whole save so two saves never interleave.
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.lock_broken) return fail(kLockError);
  // The file is read again under the lock: what another copy of the
  // program saved meanwhile keeps its other members too.
  const auto former = read_config_file(state.config_path);
  std::string text = app_config_file_text(state.app_config, other_members(former));
  // Through a temporary file and a rename: a full disk or a crash never
  // leaves a cut file, and a failed save leaves the former one as it was.
  Status written = replace_file_atomically(state.config_path, text, FinalLink::follow);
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
