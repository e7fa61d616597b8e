// Strict reading of the settings record, from the file's text or from an
// already parsed value (the set_config argument).
#include <array>

#include "json/json_found.h"
#include "json/json_reader.h"
#include "json/json_record.h"
#include "plugins/app/app_config.h"

namespace somarel::app {

namespace {

// Also appears in error texts, e.g. "invalid length 5, expected struct AppConfig with 7 elements".
constexpr std::string_view kRecordName = "struct AppConfig";

Result<AppConfig> read_app_config(json::Reader& reader) {
  using json::Presence;
  AppConfig config;
  // Each rule is bound to a member of `config`, so read_record fills `config` in place; only
  // loja_fixa may be absent.
  const std::array<json::FieldRule, 7> fields = {
      json::field("loja", Presence::required, config.loja),
      json::field("pdv_nome", Presence::required, config.pdv_nome),
      json::field("operador_default", Presence::required,
                  config.operador_default),
      json::field("turno_default", Presence::required, config.turno_default),
      json::field("sync_automatico", Presence::required,
                  config.sync_automatico),
      json::field("auto_open_printer", Presence::required,
                  config.auto_open_printer),
      json::field("loja_fixa", Presence::optional, config.loja_fixa),
  };
  Status status = json::read_record(reader, {kRecordName, true, {}}, fields);
  if (!status.ok()) return std::move(status).take_error();
  return config;
}

// One field taken from a value: the invalid-type text on a wrong kind.
Status take_text(const json::Value& v, std::string& out) {
  if (!v.is_string()) return fail(json::invalid_type(v, "a string"));
  out = v.get<std::string>();
  return ok_status();
}

Status take_bool(const json::Value& v, bool& out) {
  if (!v.is_boolean()) return fail(json::invalid_type(v, "a boolean"));
  out = v.get<bool>();
  return ok_status();
}

Status take_optional_bool(const json::Value& v, std::optional<bool>& out) {
  // An explicit null leaves loja_fixa unset, as when it is absent.
  if (v.is_null()) {
    out.reset();
    return ok_status();
  }
  bool flag = false;
  Status status = take_bool(v, flag);
  // `out` keeps its former value when the kind is wrong.
  if (status.ok()) out = flag;
  return status;
}

// Field i of the record, in record order.
Status take_field(std::size_t i, const json::Value& v, AppConfig& config) {
  switch (i) {
    case 0: return take_text(v, config.loja);
    case 1: return take_text(v, config.pdv_nome);
    case 2: return take_text(v, config.operador_default);
    case 3: return take_text(v, config.turno_default);
    case 4: return take_bool(v, config.sync_automatico);
    case 5: return take_bool(v, config.auto_open_printer);
    // Index 6: callers pass only indices below the 7 field names.
    default: return take_optional_bool(v, config.loja_fixa);
  }
}

}  // namespace

Result<AppConfig> read_app_config_text(std::string_view text) {
  return json::read_whole<AppConfig>(text, read_app_config);
}

Result<AppConfig> read_app_config_value(const json::Value& value) {
  AppConfig config;
  if (value.is_object()) {
    // Members in the value's own (sorted) order; the first bad one fails.
    std::array<bool, 7> seen{};
    // A key matching no field name is skipped without error.
    for (auto it = value.begin(); it != value.end(); ++it) {
      for (std::size_t i = 0; i < kAppConfigFields.size(); ++i) {
        if (it.key() != kAppConfigFields[i]) continue;
        Status status = take_field(i, it.value(), config);
        if (!status.ok()) return std::move(status).take_error();
        seen[i] = true;
      }
    }
    // Stops before the last field, so only loja_fixa may be missing; it then stays unset.
    for (std::size_t i = 0; i + 1 < kAppConfigFields.size(); ++i) {
      if (!seen[i]) {
        return fail("missing field `" + std::string(kAppConfigFields[i]) + "`");
      }
    }
    return config;
  }
  if (value.is_array()) {
    const std::size_t length = value.size();
    for (std::size_t i = 0; i < kAppConfigFields.size(); ++i) {
      // Elements before the missing index are type-checked first, so a wrong kind at index 2 of a
      // 5-element array fails with that type text, not with the length.
      if (i >= length) {
        return fail("invalid length " + std::to_string(i) + ", expected " +
                    std::string(kRecordName) + " with 7 elements");
      }
      Status status = take_field(i, value[i], config);
      if (!status.ok()) return std::move(status).take_error();
    }
    // Checked only after all 7 elements were read: an 8-element array gives "invalid length 8,
    // expected fewer elements in array".
    if (length > kAppConfigFields.size()) {
      return fail("invalid length " + std::to_string(length) +
                  ", expected fewer elements in array");
    }
    return config;
  }
  // Any other kind of value, e.g. a string or a number, fails with the record name as the expected
  // type.
  return fail(json::invalid_type(value, kRecordName));
}

}  // namespace somarel::app
