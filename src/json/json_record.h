// Records with named fields, read by the strict reader in object form
// (members in any order) or array form (the fields in order).
//
// A record reader lists its fields with the rule of each and the place the
// value goes; read_record does the rest: unknown keys skipped (or handed to
// `other`), "duplicate field `x`", "missing field `x`" at the closing
// brace, "invalid length N, expected struct X with M elements" for a short
// array, "trailing characters" for a long one, and "invalid type: {found},
// expected struct X" for any other value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/json_reader.h"

namespace somarel::json {

enum class Presence {
  required,   // object form: "missing field"; array form: "invalid length"
  optional,   // object form: may be missing; array form: required
  defaulted,  // may be missing from either form (keeps its default)
};

struct FieldRule {
  std::string_view key;
  Presence presence;
  std::function<Status(Reader&)> read;  // reads the value into its place
};

struct RecordRules {
  std::string_view name;  // "struct ReciboData"
  bool array_form = true;
  // Members whose key is none of the fields: skipped when empty, else
  // handed over with their key, the reader before the value.
  std::function<Status(Reader&, std::string&&)> other;
};

// Reads one record at the reader's position.
Status read_record(Reader& reader, const RecordRules& rules,
                   std::span<const FieldRule> fields);

// Value readers for the usual kinds of field.
Status read_into(Reader& reader, std::string& out);
Status read_into(Reader& reader, double& out);
Status read_into(Reader& reader, std::int32_t& out);
Status read_into(Reader& reader, bool& out);

// null leaves the field absent; anything else is read as T.
template <class T>
Status read_into(Reader& reader, std::optional<T>& out) {
  Result<bool> null = reader.read_null();
  if (!null.ok()) return std::move(null).take_error();
  if (*null) {
    out.reset();
    return ok_status();
  }
  T value{};
  Status status = read_into(reader, value);
  if (status.ok()) out = std::move(value);
  return status;
}

// A JSON array ("a sequence"), each element read by `read_element`.
template <class T, class ReadElement>
Status read_list(Reader& reader, std::vector<T>& out,
                 ReadElement read_element) {
  Status begin = reader.begin_array("a sequence");
  if (!begin.ok()) return begin;
  Cursor cursor;
  for (;;) {
    Result<bool> more = reader.next_element(cursor);
    if (!more.ok()) return std::move(more).take_error();
    if (!*more) break;
    T element{};
    Status status = read_element(reader, element);
    if (!status.ok()) return status;
    out.push_back(std::move(element));
  }
  return reader.end_array();
}

// A field whose value is read by read_into into `target`.
template <class T>
FieldRule field(std::string_view key, Presence presence, T& target) {
  return FieldRule{key, presence,
                   [&target](Reader& r) { return read_into(r, target); }};
}

}  // namespace somarel::json
