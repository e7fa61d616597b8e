// The object and array forms of records with named fields.
#include "json/json_record.h"

namespace somarel::json {

namespace {

// Matches fields to elements by position only, so a field's key plays no part here. The loop stops
// after the last field, which leaves any surplus element in place before end_array.
Status read_array_form(Reader& reader, const RecordRules& rules,
                       std::span<const FieldRule> fields) {
  Status begin = reader.begin_array(rules.name);
  if (!begin.ok()) return begin;
  Cursor cursor;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Result<bool> more = reader.next_element(cursor);
    if (!more.ok()) return std::move(more).take_error();
    // The array ended before field i. A defaulted field keeps its default and the loop goes on.
    // Any other field fails with i as the count found: for example, with three fields and the
    // array [1], the second field not defaulted gives "invalid length 1, expected … with 3
    // elements".
    if (!*more) {
      if (fields[i].presence == Presence::defaulted) continue;
      return reader.container_error(
          "invalid length " + std::to_string(i) + ", expected " +
              std::string(rules.name) + " with " +
              std::to_string(fields.size()) + " elements",
          ']');
    }
    Status status = fields[i].read(reader);
    if (!status.ok()) return status;
  }
  return reader.end_array();
}

Status read_object_form(Reader& reader, const RecordRules& rules,
                        std::span<const FieldRule> fields) {
  Status begin = reader.begin_object(rules.name);
  if (!begin.ok()) return begin;
  // Marks which listed fields have appeared, for the duplicate and missing checks. Unknown keys
  // are not tracked, so a repeated unknown key passes.
  std::vector<bool> seen(fields.size(), false);
  Cursor cursor;
  for (;;) {
    Result<std::optional<std::string>> key = reader.next_key(cursor);
    if (!key.ok()) return std::move(key).take_error();
    if (!key->has_value()) break;
    const std::string& name = **key;
    std::size_t i = 0;
    while (i < fields.size() && fields[i].key != name) ++i;
    if (i < fields.size()) {
      // A second occurrence is refused before its value is read.
      if (seen[i]) {
        return reader.container_error("duplicate field `" + name + "`", '}');
      }
      seen[i] = true;
    }
    Status colon = reader.begin_value();
    if (!colon.ok()) return colon;
    // A listed field goes to its own reader. An unknown key goes to `other`, which takes the key
    // by move, or its value is skipped when `other` is empty.
    Status value = i < fields.size() ? fields[i].read(reader)
                   : rules.other     ? rules.other(reader, std::move(**key))
                                     : reader.skip_value();
    if (!value.ok()) return value;
  }
  // Runs only once next_key has reached the closing brace. Only required fields are checked, so
  // optional and defaulted fields may be absent in object form.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && fields[i].presence == Presence::required) {
      return reader.container_error(
          "missing field `" + std::string(fields[i].key) + "`", '}');
    }
  }
  return reader.end_object();
}

}  // namespace

// Chooses the form by the first byte of the value. An array is accepted only when array_form is
// set; every other kind fails as invalid type, named by rules.name.
Status read_record(Reader& reader, const RecordRules& rules,
                   std::span<const FieldRule> fields) {
  switch (reader.peek_kind()) {
    case Kind::end:
      return reader.peek_error("EOF while parsing a value");
    case Kind::object:
      return read_object_form(reader, rules, fields);
    case Kind::array:
      if (rules.array_form) return read_array_form(reader, rules, fields);
      [[fallthrough]];
    default:
      return reader.invalid_type(rules.name);
  }
}

// Each overload leaves `out` untouched when the typed read fails.
Status read_into(Reader& reader, std::string& out) {
  Result<std::string> v = reader.read_string();
  if (!v.ok()) return std::move(v).take_error();
  out = std::move(*v);
  return ok_status();
}

Status read_into(Reader& reader, double& out) {
  Result<double> v = reader.read_f64();
  if (!v.ok()) return std::move(v).take_error();
  out = *v;
  return ok_status();
}

Status read_into(Reader& reader, std::int32_t& out) {
  Result<std::int32_t> v = reader.read_i32();
  if (!v.ok()) return std::move(v).take_error();
  out = *v;
  return ok_status();
}

Status read_into(Reader& reader, bool& out) {
  Result<bool> v = reader.read_bool();
  if (!v.ok()) return std::move(v).take_error();
  out = *v;
  return ok_status();
}

}  // namespace somarel::json
