// The strict JSON reader: a pull reader over raw bytes for the program's
// typed records (settings, stored entry lists, receipt record).
//
// It accepts standard JSON only and answers every fault as an error text
// "{message} at line L column C": lines count from 1, columns in bytes from
// 1 within the line. A position names the last byte consumed (column 0 when
// nothing of the line is consumed yet); a "peek" position names the next
// byte. The messages are part of the answers the page receives ("EOF while
// parsing a value", "trailing characters", "invalid type: integer `5`,
// expected a string", ...): their wording and positions are fixed.
//
// Typical use: a record reader calls begin_object / next_key / begin_value /
// the typed reads / end_object, then finish(). Records with named fields are
// better read through json/json_record.h, which builds on this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "json/json_writer.h"

namespace somarel::json {

struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

// The kind of the next value, judged by its first byte.
enum class Kind { end, null, boolean, number, string, array, object, other };

// A number as written: integers keep their integer nature while they fit
// 64 bits (negative ones as signed), everything else is a double.
struct Number {
  enum class Type { unsigned_integer, signed_integer, floating };
  Type type = Type::unsigned_integer;
  std::uint64_t u = 0;  // when unsigned_integer
  std::int64_t i = 0;   // when signed_integer (always below zero)
  double f = 0;         // when floating
};

// Progress through one array or object: whether its first element is still
// to come (a comma is due before every later one).
struct Cursor {
  bool first = true;
};

class Reader {
 public:
  explicit Reader(std::string_view text);

  // Line and column of the last byte consumed.
  Position position() const;
  // The number of bytes consumed (after peek_kind, where the next value
  // begins).
  std::size_t offset() const { return index_; }
  // Line and column of the next byte (of the end when nothing is left).
  Position peek_position() const;
  // "{message} at line L column C" at position() or peek_position().
  Error error(std::string_view message) const;
  Error peek_error(std::string_view message) const;

  // Skips blanks; tells the kind of the next value without consuming it.
  Kind peek_kind();

  // Typed reads. Each skips leading blanks. A value of another kind is
  // consumed (a scalar; an array or object is only looked at) and answered
  // "invalid type: {found}, expected {wanted}" at the reader's position.
  Result<std::string> read_string(std::string_view wanted = "a string");
  Result<bool> read_bool(std::string_view wanted = "a boolean");
  // Any number as a double ("number out of range" beyond the double range);
  // wanted "f64".
  Result<double> read_f64();
  // An integer without fraction or exponent in the type's range: "invalid
  // value: integer `N`, expected i32" outside it, "invalid type:
  // floating point `x`, expected i32" for a number with fraction/exponent.
  Result<std::int32_t> read_i32();
  Result<std::int64_t> read_i64();
  // Any number, as written; other values fail as invalid type of `wanted`.
  Result<Number> read_number(std::string_view wanted);
  // Consumes a null when one comes next and answers true; otherwise
  // consumes nothing and answers false (the rule of optional fields).
  Result<bool> read_null();

  // Arrays: begin_array consumes "[" (another value fails as invalid type
  // of `wanted`); next_element answers true when an element follows, with
  // the reader before it; end_array consumes the closing "]".
  Status begin_array(std::string_view wanted);
  Result<bool> next_element(Cursor& cursor);
  Status end_array();

  // Objects: begin_object consumes "{"; next_key reads the next key
  // (escapes decoded) or answers nullopt at the closing brace, which it
  // leaves in place; begin_value consumes the colon after a key;
  // end_object consumes the closing "}".
  Status begin_object(std::string_view wanted);
  Result<std::optional<std::string>> next_key(Cursor& cursor);
  Status begin_value();
  Status end_object();

  // Skips one well-formed value of any kind and depth (no recursion), with
  // the tokens of the reads checked for form only: a number's range, a
  // string's code points and its UTF-8 are not looked at.
  Status skip_value();
  // Reads one value whole (at most 128 levels of nesting, counted from the
  // outermost container the reader is in).
  Result<Value> read_value();
  // Only blanks may follow: else "trailing characters" at that byte.
  Status finish();

  // "invalid type: {found}, expected {wanted}" for the next value,
  // consuming it as the typed reads do.
  Error invalid_type(std::string_view wanted);
  // A complaint about a whole array or object (a missing or duplicate
  // field, a wrong length), placed after the container's closing byte
  // (']' or '}') has been consumed when it is the next byte.
  Error container_error(std::string_view message, char closing);

 private:
  // The one tokenizer of reading and skipping. Skipping checks a token's
  // form only: a number's range and a string's code points go unread.
  enum class Scan { read, skip };

  int peek_byte();  // after blanks; -1 at the end
  void skip_blanks();
  Status parse_ident(std::string_view rest);
  Result<Number> parse_number_after_sign(bool positive, Scan scan);
  // After the opening quote; `out` nullptr when skipping.
  Status parse_string_body(std::string* out);
  Status parse_key(std::string* out);
  // A scalar into `out`, or skipped when `out` is nullptr.
  Status parse_scalar(Value* out);
  Status read_value_into(Value& out);
  Result<bool> next_item(Cursor& cursor, char closing, Scan scan);
  Status enter();  // one more level of nesting (limit 128)
  void leave();

  std::string_view text_;
  std::size_t index_ = 0;
  int remaining_depth_ = 128;
};

// Reads one whole text with `read` (which takes the reader positioned at
// the start), then requires only blanks after it.
template <class T, class Read>
Result<T> read_whole(std::string_view text, Read read) {
  Reader reader(text);
  Result<T> value = read(reader);
  if (!value.ok()) return value;
  Status end = reader.finish();
  if (!end.ok()) return std::move(end).take_error();
  return value;
}

// A whole text as one JSON value, strictly (any value; only blanks after).
Result<Value> parse(std::string_view text);

}  // namespace somarel::json
