/*
 * Reads one named argument of a command from a call's payload, starting each read with look_up.
 * look_up refuses a bytes payload outright. For a missing key, or a payload that is not a JSON
 * object, it gives a null pointer. arg_any turns both outcomes into errors, and arg_text and
 * arg_integer build on it with a type check. arg_optional_integer calls look_up itself, so an
 * absent key or a JSON null yields the fallback. Every failure is wrapped by invalid_args_text
 * with the key and command, and integers pass through to_i64.
 */
#include "main/router_args.h"

#include <limits>

#include "json/json_found.h"

namespace somarel::router {
namespace {

// The lookup every argument read begins with: the value under the key (null when
// the key is missing), or the cause why the payload cannot give one.
struct Lookup {
  // Points into payload.json, so it is only valid while that payload lives.
  const json::Value* value = nullptr;
  std::string cause;  // set when the payload cannot give a value at all
};

Lookup look_up(const Payload& payload, std::string_view command,
               std::string_view key) {
  Lookup found;
  // Checked first: a bytes payload has no keys to search.
  if (payload.is_bytes) {
    found.cause = "command " + std::string(command) + " expected a value for key " +
                  std::string(key) + " but the IPC call used a bytes payload";
    return found;
  }
  // An array or scalar payload reads as a missing key, not as a type error.
  if (payload.json.is_object()) {
    auto it = payload.json.find(std::string(key));
    if (it != payload.json.end()) found.value = &*it;
  }
  return found;
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

// Converts a JSON value to a signed 64-bit integer, or gives the reader's
// complaint.
Result<int64_t> to_i64(const json::Value& value) {
  // A float such as 1.5 matches neither branch and fails at the end.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    return value.get<int64_t>();
  }
  if (value.is_number_unsigned()) {
    uint64_t n = value.get<uint64_t>();
    // 9223372036854775807 converts; 9223372036854775808, one more, fails here.
    if (n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return static_cast<int64_t>(n);
    }
    return fail("invalid value: integer `" + std::to_string(n) + "`, expected i64");
  }
  return fail(json::invalid_type(value, "i64"));
}

}  // namespace

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view cause) {
  return "invalid args `" + std::string(key) + "` for command `" +
         std::string(command) + "`: " + std::string(cause);
}

Result<const json::Value*> arg_any(const Payload& payload, std::string_view command,
                                   std::string_view key) {
  Lookup found = look_up(payload, command, key);
  // The cause goes first because a bytes payload also leaves value null.
  if (!found.cause.empty()) return fail(invalid_args_text(key, command, found.cause));
  if (found.value == nullptr) {
    return fail(invalid_args_text(key, command, missing_key_text(command, key)));
  }
  return found.value;
}

Result<std::string> arg_text(const Payload& payload, std::string_view command,
                             std::string_view key) {
  auto value = arg_any(payload, command, key);
  if (!value.ok()) return std::move(value).take_error();
  if (!(*value)->is_string()) {
    return fail(invalid_args_text(key, command, json::invalid_type(**value, "a string")));
  }
  return (*value)->get<std::string>();
}

Result<int64_t> arg_integer(const Payload& payload, std::string_view command,
                            std::string_view key) {
  auto value = arg_any(payload, command, key);
  if (!value.ok()) return std::move(value).take_error();
  auto n = to_i64(**value);
  if (!n.ok()) return fail(invalid_args_text(key, command, n.error()));
  return n.value();
}

Result<int64_t> arg_optional_integer(const Payload& payload,
                                     std::string_view command,
                                     std::string_view key, int64_t fallback) {
  Lookup found = look_up(payload, command, key);
  if (!found.cause.empty()) return fail(invalid_args_text(key, command, found.cause));
  // Unlike arg_any, an explicit null counts as absent here.
  if (found.value == nullptr || found.value->is_null()) return fallback;
  auto n = to_i64(*found.value);
  if (!n.ok()) return fail(invalid_args_text(key, command, n.error()));
  return n.value();
}

}  // namespace somarel::router
