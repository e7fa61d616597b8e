// The settings record kept in "config.json" and the managed state that
// holds it for the run.
#pragma once

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "json/json_writer.h"

namespace somarel::app {

// Fields in the order of the file, of the answers and of the array form.
struct AppConfig {
  std::string loja = "Lumeira";
  std::string pdv_nome = "PDV-01";
  std::string operador_default;
  std::string turno_default;
  bool sync_automatico = true;
  bool auto_open_printer = false;
  std::optional<bool> loja_fixa;
};

// The field names, in record order.
inline constexpr std::array<std::string_view, 7> kAppConfigFields = {
    "loja",          "pdv_nome",          "operador_default", "turno_default",
    "sync_automatico", "auto_open_printer", "loja_fixa"};

// Strict reading of a settings record (object form or 7-element array
// form). From text: the reader's message with its position; from a value
// (the set_config argument): the message alone.
Result<AppConfig> read_app_config_text(std::string_view text);
Result<AppConfig> read_app_config_value(const json::Value& value);

}  // namespace somarel::app
