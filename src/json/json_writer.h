// The program's JSON writer.
//
// Run-time objects are nlohmann::json values, whose objects are sorted maps,
// so they are written with their keys in ascending byte order. Records with
// fixed fields are written in field order with ObjectWriter.
//
// Number forms: a double is written as the shortest decimal text that reads
// back as the same double, positional for 1e-5 <= |x| < 1e16 with ".0" on
// integral values (150.0, 0.0, -0.0), otherwise in exponent form with a
// signed exponent (1e+16, 1.5e-6); NaN and the infinities are written null.
// Integers are written in plain decimal. Strings: only '"', '\' and bytes
// below 0x20 are escaped (\b \t \n \f \r, else \u00xx in lower case); every
// other byte is copied as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace somarel::json {

using Value = nlohmann::json;

// Compact text of any value.
std::string write(const Value& value);
void write_to(std::string& out, const Value& value);

// One double in the writer's form ("150.0", "1e+16", "null" when not finite).
std::string write_double(double x);
void append_double(std::string& out, double x);

// A JSON string: the quotes and the escaped bytes.
std::string write_string(std::string_view text);
void append_string(std::string& out, std::string_view text);

// The pretty form of the settings file: an object of scalar members, opening
// brace on its own line, one member per line indented by two blanks
// ("key": value), commas after all but the last, closing brace on its own
// line, no line feed at the end. Members are given in order by the caller.
class PrettyObjectWriter {
 public:
  PrettyObjectWriter& member(std::string_view key, const Value& value);
  // A member whose value is already JSON text, written as it is.
  PrettyObjectWriter& member_raw(std::string_view key, std::string_view json_text);
  std::string finish() const;

 private:
  std::string body_;
  bool first_ = true;
};

// A compact object whose members are written in the order they are added.
class ObjectWriter {
 public:
  ObjectWriter& member(std::string_view key, const Value& value);
  // A member whose value is already JSON text (written by another writer).
  ObjectWriter& member_raw(std::string_view key, std::string_view json_text);
  std::string finish() const;

 private:
  std::string body_;
  bool first_ = true;
};

}  // namespace somarel::json
