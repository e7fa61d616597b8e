// Reading one argument of a command by key, with the router's error texts:
// every failure is "invalid args `{key}` for command `{command}`: {cause}".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "main/router.h"

namespace somarel::router {

// A JSON string, copied as is.
Result<std::string> arg_text(const Payload& payload, std::string_view command,
                             std::string_view key);

// A JSON number without fraction or exponent, within the signed 64-bit range.
Result<int64_t> arg_integer(const Payload& payload, std::string_view command,
                            std::string_view key);

// As arg_integer; a missing key or null gives `fallback`.
Result<int64_t> arg_optional_integer(const Payload& payload,
                                     std::string_view command,
                                     std::string_view key, int64_t fallback);

// Any JSON value, null included; the key must be present. The answer
// points into the payload (no copy of a large record), so it lives as long
// as the payload does.
Result<const json::Value*> arg_any(const Payload& payload, std::string_view command,
                                   std::string_view key);

// One call's arguments, bound to the command they are read for: the
// overloads below read them with that command's name in every error text.
struct Args {
  const Payload& payload;
  std::string_view command;
};

inline Result<std::string> arg_text(const Args& args, std::string_view key) {
  return arg_text(args.payload, args.command, key);
}
inline Result<int64_t> arg_integer(const Args& args, std::string_view key) {
  return arg_integer(args.payload, args.command, key);
}
inline Result<int64_t> arg_optional_integer(const Args& args, std::string_view key,
                                            int64_t fallback) {
  return arg_optional_integer(args.payload, args.command, key, fallback);
}
inline Result<const json::Value*> arg_any(const Args& args, std::string_view key) {
  return arg_any(args.payload, args.command, key);
}

// The whole "invalid args …" text for a cause.
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view cause);

// Turns a command's Result into an answer, writing the value with `write`.
template <class T, class Write>
Answer answer_from(Result<T>&& result, Write write) {
  if (!result.ok()) return answer_error(result.error());
  return answer_json(write(result.value()));
}

}  // namespace somarel::router
