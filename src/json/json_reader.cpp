// The strict JSON reader. Positions: index_ counts the bytes consumed, so
// the column of position() is the last consumed byte's and that of
// peek_position() the next byte's.
#include "json/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "common/utf8.h"
#include "json/json_found.h"

// Returns the error of a failed step from the enclosing function.
#define SOMAREL_TRY(expr)                           \
  do {                                              \
    auto try_status_ = (expr);                      \
    if (!try_status_.ok()) {                        \
      return std::move(try_status_).take_error();   \
    }                                               \
  } while (0)

namespace somarel::json {

namespace {

// Only the four JSON blanks; a form feed or any other space is not skipped and later fails as a
// value or as trailing characters.
bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string describe_number(const Number& n) {
  switch (n.type) {
    case Number::Type::unsigned_integer: return found_unsigned(n.u);
    case Number::Type::signed_integer: return found_signed(n.i);
    default: return found_float(n.f);
  }
}

Value value_of(const Number& n) {
  switch (n.type) {
    case Number::Type::unsigned_integer: return Value(n.u);
    case Number::Type::signed_integer: return Value(n.i);
    default: return Value(n.f);
  }
}

}  // namespace

Reader::Reader(std::string_view text) : text_(text) {}

static Position position_of_index(std::string_view text, std::size_t i) {
  std::size_t start_of_line = 0;
  std::size_t line = 1;
  for (std::size_t k = 0; k < i; ++k) {
    if (text[k] == '\n') {
      ++line;
      start_of_line = k + 1;
    }
  }
  return Position{line, i - start_of_line};
}

Position Reader::position() const { return position_of_index(text_, index_); }

// Looks one byte further so the column is the 1-based one of the unread byte at index_; at the end
// of the text the index stays at the text's size, which names the last byte.
Position Reader::peek_position() const {
  std::size_t i = index_ + 1 < text_.size() ? index_ + 1 : text_.size();
  return position_of_index(text_, i);
}

static Error positioned(std::string_view message, Position at) {
  return fail(std::string(message) + " at line " + std::to_string(at.line) +
              " column " + std::to_string(at.column));
}

Error Reader::error(std::string_view message) const {
  return positioned(message, position());
}

Error Reader::peek_error(std::string_view message) const {
  return positioned(message, peek_position());
}

void Reader::skip_blanks() {
  while (index_ < text_.size() &&
         is_blank(static_cast<unsigned char>(text_[index_]))) {
    ++index_;
  }
}

// Every peek consumes blanks before the next byte; -1 marks the end and cannot clash with a byte,
// which comes back as 0 to 255.
int Reader::peek_byte() {
  skip_blanks();
  if (index_ >= text_.size()) return -1;
  return static_cast<unsigned char>(text_[index_]);
}

// Classifies by the first byte alone: 'n' answers null even when "null" does not follow.
Kind Reader::peek_kind() {
  int b = peek_byte();
  switch (b) {
    case -1: return Kind::end;
    case 'n': return Kind::null;
    case 't':
    case 'f': return Kind::boolean;
    case '"': return Kind::string;
    case '[': return Kind::array;
    case '{': return Kind::object;
    default:
      return (b == '-' || is_digit(b)) ? Kind::number : Kind::other;
  }
}

// The caller has consumed the first letter. A mismatching byte is consumed before the error, so
// the position names it: "nux" fails at the x, "nu" at the end of the text with the EOF message.
Status Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= text_.size()) return error("EOF while parsing a value");
    if (text_[index_++] != expected) return error("expected ident");
  }
  return ok_status();
}

// The number after its sign (already consumed when negative). Integers
// that fit 64 bits stay integers; -0 and anything longer become doubles.
// Skipping answers zero for every well-formed number and calls a number
// cut short by the end "invalid number".
Result<Number> Reader::parse_number_after_sign(bool positive, Scan scan) {
  const char* const cut_short =
      scan == Scan::read ? "EOF while parsing a value" : "invalid number";
  const std::size_t digits_start = index_;
  if (index_ >= text_.size()) return error(cut_short);
  const char first = text_[index_++];
  // A leading zero takes no further digit: "01" fails at the second digit.
  if (first == '0') {
    if (index_ < text_.size() && is_digit(text_[index_])) {
      return peek_error("invalid number");
    }
  } else if (first >= '1' && first <= '9') {
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  } else {
    // A sign followed by a non-digit, as in "-x", fails at that byte.
    return error("invalid number");
  }
  const std::size_t int_end = index_;
  bool is_float = false;
  if (index_ < text_.size() && text_[index_] == '.') {
    ++index_;
    const std::size_t frac_start = index_;
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
    // A point needs a digit after it: "1.x" is an invalid number, while "1." at the end of the
    // text is cut short.
    if (index_ == frac_start) {
      return peek_error(index_ < text_.size() ? "invalid number" : cut_short);
    }
    is_float = true;
  }
  const std::size_t mantissa_end = index_;
  // first_power is where the first non-zero digit stands relative to the point: "120" gives 2,
  // "0.00123" gives -3 (int_end 1, digit at offset 4). It estimates the magnitude when from_chars
  // reports out of range further down.
  bool mantissa_zero = true;
  int first_power = 0;  // power of ten of the first non-zero digit
  for (std::size_t k = digits_start; k < mantissa_end; ++k) {
    if (text_[k] == '.' || text_[k] == '0') continue;
    mantissa_zero = false;
    first_power = k < int_end ? static_cast<int>(int_end - k - 1)
                              : -static_cast<int>(k - int_end);
    break;
  }
  long long exponent = 0;
  if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
    is_float = true;
    ++index_;
    bool positive_exp = true;
    if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) {
      positive_exp = text_[index_] == '+';
      ++index_;
    }
    // An exponent needs at least one digit after the e and its optional sign: "1e" at the end is
    // cut short, "1e+x" is invalid.
    if (index_ >= text_.size()) return error(cut_short);
    if (!is_digit(text_[index_++])) return error("invalid number");
    exponent = text_[index_ - 1] - '0';
    while (index_ < text_.size() && is_digit(text_[index_])) {
      ++index_;
      exponent = exponent * 10 + (text_[index_ - 1] - '0');
      // Past the int32 range the value is either too large or zero. A read with a non-zero
      // mantissa and a positive exponent fails; every other case consumes the remaining digits and
      // answers a zero carrying the number's sign.
      if (exponent > std::numeric_limits<int32_t>::max()) {
        if (scan == Scan::read && !mantissa_zero && positive_exp) {
          return error("number out of range");
        }
        while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
        Number zero;
        zero.type = Number::Type::floating;
        zero.f = positive ? 0.0 : -0.0;
        return zero;
      }
    }
    if (!positive_exp) exponent = -exponent;
  }
  Number n;
  // A skip answers a default Number here, so only form errors can stop it; no conversion and no
  // range check is done.
  if (scan == Scan::skip) return n;
  // Integer text goes through from_chars over its digits only; more than 64 bits sets an error
  // code and falls through to the double path.
  if (!is_float) {
    std::uint64_t value = 0;
    auto res = std::from_chars(text_.data() + digits_start,
                               text_.data() + int_end, value);
    if (res.ec == std::errc()) {
      if (positive) {
        n.type = Number::Type::unsigned_integer;
        n.u = value;
        return n;
      }
      // A negative integer fits when its magnitude is at most 2^63; the magnitude is negated in
      // unsigned arithmetic, so "-5" gives 2^64 - 5, which the cast turns into -5. "-0" has
      // magnitude 0 and falls through to become -0.0.
      if (value != 0 && value <= (std::uint64_t{1} << 63)) {
        n.type = Number::Type::signed_integer;
        n.i = static_cast<std::int64_t>(0 - value);
        return n;
      }
    }
  }
  n.type = Number::Type::floating;
  // A zero mantissa is a signed zero whatever its exponent, without calling from_chars.
  if (mantissa_zero) {
    n.f = positive ? 0.0 : -0.0;
    return n;
  }
  double value = 0;
  // Parsing starts after the sign; the sign is applied only at the end.
  auto res = std::from_chars(text_.data() + digits_start,
                             text_.data() + index_, value);
  // from_chars reports out of range for overflow and underflow alike; first_power + exponent tells
  // them apart. "1e400" gives 400, an error; "1e-400" gives -400 and becomes 0.
  if (res.ec == std::errc::result_out_of_range) {
    if (first_power + exponent >= 0) return error("number out of range");
    value = 0;  // below the smallest subnormal
  } else if (res.ec != std::errc() || std::isinf(value)) {
    return error("number out of range");
  }
  n.f = positive ? value : -value;
  return n;
}

// The text up to the closing quote, escapes decoded. Skipping keeps
// nothing and checks form only: an escape's hex digits, not the code point
// they name, and not whether the bytes are UTF-8.
Status Reader::parse_string_body(std::string* out) {
  for (;;) {
    // Plain bytes are copied a run at a time. Bytes from 0x80 up pass unchecked here; the decoded
    // text's UTF-8 is checked once, at the closing quote, so that error names the quote.
    std::size_t run = index_;
    while (index_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (out != nullptr) out->append(text_.substr(run, index_ - run));
    if (index_ >= text_.size()) return error("EOF while parsing a string");
    unsigned char c = static_cast<unsigned char>(text_[index_++]);
    if (c == '"') {
      if (out != nullptr && !is_valid_utf8(*out)) return error("invalid unicode code point");
      return ok_status();
    }
    if (c != '\\') {
      return error("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (index_ >= text_.size()) return error("EOF while parsing a string");
    char e = text_[index_++];
    char decoded = 0;
    switch (e) {
      case '"': decoded = '"'; break;
      case '\\': decoded = '\\'; break;
      case '/': decoded = '/'; break;
      case 'b': decoded = '\b'; break;
      case 'f': decoded = '\f'; break;
      case 'n': decoded = '\n'; break;
      case 'r': decoded = '\r'; break;
      case 't': decoded = '\t'; break;
      case 'u': {
        // With fewer than four bytes left the index jumps to the end, so the error names the end.
        // Otherwise all four bytes are consumed even when one is not hex, and the invalid escape
        // error then names the last of them.
        auto hex4 = [this]() -> Result<char32_t> {
          if (text_.size() - index_ < 4) {
            index_ = text_.size();
            return error("EOF while parsing a string");
          }
          char32_t v = 0;
          bool good = true;
          for (std::size_t k = 0; k < 4; ++k) {
            int h = hex_value(static_cast<unsigned char>(text_[index_ + k]));
            if (h < 0) good = false;
            v = (v << 4) | static_cast<char32_t>(h < 0 ? 0 : h);
          }
          index_ += 4;
          if (!good) return error("invalid escape");
          return v;
        };
        Result<char32_t> n1 = hex4();
        if (!n1.ok()) return std::move(n1).take_error();
        // A skip stops after the hex form: surrogate pairing is not checked and nothing is
        // appended.
        if (out == nullptr) continue;
        // A first half in DC00 to DFFF has nothing to pair with and is refused.
        if (*n1 >= 0xDC00 && *n1 <= 0xDFFF) {
          return error("lone leading surrogate in hex escape");
        }
        if (*n1 < 0xD800 || *n1 > 0xDBFF) {
          append_utf8(*out, *n1);
          continue;
        }
        for (char want : {'\\', 'u'}) {
          if (index_ >= text_.size()) return error("EOF while parsing a string");
          if (text_[index_++] != want) return error("unexpected end of hex escape");
        }
        Result<char32_t> n2 = hex4();
        if (!n2.ok()) return std::move(n2).take_error();
        if (*n2 < 0xDC00 || *n2 > 0xDFFF) {
          return error("lone leading surrogate in hex escape");
        }
        append_utf8(*out, (((*n1 - 0xD800) << 10) | (*n2 - 0xDC00)) + 0x10000);
        continue;
      }
      default:
        return error("invalid escape");
    }
    if (out != nullptr) *out += decoded;
  }
}

Status Reader::parse_key(std::string* out) {
  // peek_byte skips blanks; anything but a quote fails at that byte.
  if (peek_byte() != '"') return peek_error("key must be a string");
  ++index_;
  return parse_string_body(out);
}

// Each successful enter is undone by leave in end_array or end_object; a container is refused when
// opening it would bring remaining_depth_ to zero.
Status Reader::enter() {
  if (--remaining_depth_ == 0) return peek_error("recursion limit exceeded");
  return ok_status();
}

void Reader::leave() { ++remaining_depth_; }

// Reads a found scalar to its end so it can be quoted, so a malformed one reports its own syntax
// error instead. A bracket is named but not consumed. The error uses position(), the last consumed
// byte.
Error Reader::invalid_type(std::string_view wanted) {
  int b = peek_byte();
  std::string found;
  switch (b) {
    case 'n':
      ++index_;
      SOMAREL_TRY(parse_ident("ull"));
      found = "null";
      break;
    case 't':
      ++index_;
      SOMAREL_TRY(parse_ident("rue"));
      found = found_boolean(true);
      break;
    case 'f':
      ++index_;
      SOMAREL_TRY(parse_ident("alse"));
      found = found_boolean(false);
      break;
    case '"': {
      ++index_;
      std::string text;
      SOMAREL_TRY(parse_string_body(&text));
      found = found_string(text);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default: {
      if (b != '-' && !is_digit(b)) return peek_error("expected value");
      if (b == '-') ++index_;
      Result<Number> n = parse_number_after_sign(b != '-', Scan::read);
      if (!n.ok()) return std::move(n).take_error();
      found = describe_number(*n);
    }
  }
  return error("invalid type: " + found + ", expected " + std::string(wanted));
}

Result<std::string> Reader::read_string(std::string_view wanted) {
  int b = peek_byte();
  // The end of the text is an EOF error rather than an invalid type.
  if (b == -1) return peek_error("EOF while parsing a value");
  if (b != '"') return invalid_type(wanted);
  ++index_;
  std::string out;
  SOMAREL_TRY(parse_string_body(&out));
  return out;
}

Result<bool> Reader::read_bool(std::string_view wanted) {
  int b = peek_byte();
  if (b == -1) return peek_error("EOF while parsing a value");
  if (b == 't' || b == 'f') {
    ++index_;
    SOMAREL_TRY(parse_ident(b == 't' ? "rue" : "alse"));
    return b == 't';
  }
  return invalid_type(wanted);
}

Result<Number> Reader::read_number(std::string_view wanted) {
  int b = peek_byte();
  if (b == -1) return peek_error("EOF while parsing a value");
  if (b == '-') {
    // The minus is consumed here: parse_number_after_sign starts at the digits.
    ++index_;
    return parse_number_after_sign(false, Scan::read);
  }
  if (is_digit(b)) return parse_number_after_sign(true, Scan::read);
  return invalid_type(wanted);
}

// Integers become doubles; one above 2^53 may round.
Result<double> Reader::read_f64() {
  Result<Number> n = read_number("f64");
  if (!n.ok()) return std::move(n).take_error();
  switch (n->type) {
    case Number::Type::unsigned_integer: return static_cast<double>(n->u);
    case Number::Type::signed_integer: return static_cast<double>(n->i);
    default: return n->f;
  }
}

// An integer of a signed type of the given range, named `type_name`.
template <class Int>
static Result<Int> integer_in_range(Reader& reader, const Result<Number>& n,
                                    std::string_view type_name) {
  if (!n.ok()) return fail(n.error());
  const std::string wanted(type_name);
  switch (n->type) {
    case Number::Type::unsigned_integer:
      if (n->u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
        return reader.error("invalid value: " + found_unsigned(n->u) +
                            ", expected " + wanted);
      }
      return static_cast<Int>(n->u);
    case Number::Type::signed_integer:
      if (n->i < static_cast<std::int64_t>(std::numeric_limits<Int>::min())) {
        return reader.error("invalid value: " + found_signed(n->i) +
                            ", expected " + wanted);
      }
      return static_cast<Int>(n->i);
    default:
      return reader.error("invalid type: " + found_float(n->f) +
                          ", expected " + wanted);
  }
}

Result<std::int32_t> Reader::read_i32() {
  Result<Number> n = read_number("i32");
  return integer_in_range<std::int32_t>(*this, n, "i32");
}

Result<std::int64_t> Reader::read_i64() {
  Result<Number> n = read_number("i64");
  return integer_in_range<std::int64_t>(*this, n, "i64");
}

// Answers false without consuming anything unless the next byte is 'n', so the caller can then
// read the value another way.
Result<bool> Reader::read_null() {
  if (peek_byte() != 'n') return false;
  ++index_;
  SOMAREL_TRY(parse_ident("ull"));
  return true;
}

Status Reader::begin_array(std::string_view wanted) {
  int b = peek_byte();
  if (b == -1) return peek_error("EOF while parsing a value");
  if (b != '[') return invalid_type(wanted);
  // The depth check comes before the bracket is consumed, so its error names the bracket.
  SOMAREL_TRY(enter());
  ++index_;
  return ok_status();
}

// Before the next item of an array or object: consumes the comma due before
// every item after the first and answers whether an item follows (false at
// the closing byte, which stays unread). An object skipped up to a comma
// and the end is "EOF while parsing an object"; read, its missing member is
// "EOF while parsing a value".
Result<bool> Reader::next_item(Cursor& cursor, char closing, Scan scan) {
  const char* const container =
      closing == ']' ? "EOF while parsing a list" : "EOF while parsing an object";
  int b = peek_byte();
  if (b == closing) return false;
  // A comma is accepted only after an item; before the first item, any byte but the closing one
  // starts that item and clears cursor.first.
  if (b == ',' && !cursor.first) {
    ++index_;
    b = peek_byte();
  } else if (b != -1) {
    // After an item, anything but a comma or the closing byte fails here: "[1 2" fails at the 2,
    // asking for a comma or the closing bracket.
    if (!cursor.first) return peek_error(std::string("expected `,` or `") + closing + "`");
    cursor.first = false;
  } else {
    return peek_error(container);
  }
  // "[1,]" fails here as a trailing comma at the bracket.
  if (b == closing) return peek_error("trailing comma");
  if (b == -1) {
    return peek_error(scan == Scan::skip && closing == '}' ? container
                                                           : "EOF while parsing a value");
  }
  return true;
}

Result<bool> Reader::next_element(Cursor& cursor) { return next_item(cursor, ']', Scan::read); }

// After next_element answered false the bracket is here. Otherwise a comma followed by the bracket
// is a trailing comma, and anything else is trailing characters.
Status Reader::end_array() {
  int b = peek_byte();
  if (b == ']') {
    ++index_;
    leave();
    return ok_status();
  }
  if (b == ',') {
    ++index_;
    if (peek_byte() == ']') return peek_error("trailing comma");
    return peek_error("trailing characters");
  }
  if (b == -1) return peek_error("EOF while parsing a list");
  return peek_error("trailing characters");
}

Status Reader::begin_object(std::string_view wanted) {
  int b = peek_byte();
  if (b == -1) return peek_error("EOF while parsing a value");
  if (b != '{') return invalid_type(wanted);
  SOMAREL_TRY(enter());
  ++index_;
  return ok_status();
}

// Answers no key at the closing brace; after a key the caller reads the colon with begin_value.
Result<std::optional<std::string>> Reader::next_key(Cursor& cursor) {
  Result<bool> more = next_item(cursor, '}', Scan::read);
  if (!more.ok()) return std::move(more).take_error();
  if (!*more) return std::optional<std::string>();
  std::string key;
  SOMAREL_TRY(parse_key(&key));
  return std::optional<std::string>(std::move(key));
}

Status Reader::begin_value() {
  int b = peek_byte();
  if (b == ':') {
    ++index_;
    return ok_status();
  }
  if (b == -1) return peek_error("EOF while parsing an object");
  return peek_error("expected `:`");
}

Status Reader::end_object() {
  int b = peek_byte();
  if (b == '}') {
    ++index_;
    leave();
    return ok_status();
  }
  // Unlike end_array, there is no look past the comma: any comma here is a trailing comma.
  if (b == ',') return peek_error("trailing comma");
  if (b == -1) return peek_error("EOF while parsing an object");
  return peek_error("trailing characters");
}

// Consumes the closing byte, or for an array a comma and the blanks after it, before error(), so
// the position names that byte, or the comma or a blank after it, rather than the byte before.
Error Reader::container_error(std::string_view message, char closing) {
  int b = peek_byte();
  if (b == closing) {
    ++index_;
  } else if (closing == ']' && b == ',') {
    ++index_;
    skip_blanks();
  }
  return error(message);
}

// Containers are followed on a stack of their own, so that any depth skips
// without recursion and without the reading limit.
Status Reader::skip_value() {
  struct Open {
    char closing;
    Cursor cursor;
  };
  std::vector<Open> open;  // innermost last
  for (;;) {
    const int b = peek_byte();
    if (b == '[' || b == '{') {
      ++index_;
      open.push_back({b == '[' ? ']' : '}', Cursor{}});
    } else {
      // Skip mode: numbers are not converted and strings are not checked as UTF-8.
      SOMAREL_TRY(parse_scalar(nullptr));
    }
    for (;;) {
      if (open.empty()) return ok_status();
      Result<bool> more = next_item(open.back().cursor, open.back().closing, Scan::skip);
      if (!more.ok()) return std::move(more).take_error();
      if (*more) break;
      // next_item leaves the closing byte unread; there is no leave() to match, since nothing
      // entered.
      ++index_;  // the closing byte
      open.pop_back();
    }
    if (open.back().closing == '}') {
      SOMAREL_TRY(parse_key(nullptr));
      SOMAREL_TRY(begin_value());
    }
  }
}

// Reading and skipping share it: a null, boolean, string or number.
Status Reader::parse_scalar(Value* out) {
  // A null out means a skip, which changes a number's EOF text and drops its conversion.
  const int b = peek_byte();
  switch (b) {
    case -1:
      return peek_error("EOF while parsing a value");
    case 'n':
      ++index_;
      SOMAREL_TRY(parse_ident("ull"));
      if (out != nullptr) *out = nullptr;
      return ok_status();
    case 't':
    case 'f':
      ++index_;
      SOMAREL_TRY(parse_ident(b == 't' ? "rue" : "alse"));
      if (out != nullptr) *out = b == 't';
      return ok_status();
    case '"': {
      ++index_;
      if (out == nullptr) return parse_string_body(nullptr);
      std::string text;
      SOMAREL_TRY(parse_string_body(&text));
      *out = std::move(text);
      return ok_status();
    }
    default: {
      // Any other byte that cannot start a number, ',' or ']' included, fails as "expected value"
      // at that byte.
      if (b != '-' && !is_digit(b)) return peek_error("expected value");
      if (b == '-') ++index_;
      Result<Number> n = parse_number_after_sign(b != '-', out == nullptr ? Scan::skip : Scan::read);
      if (!n.ok()) return std::move(n).take_error();
      if (out != nullptr) *out = value_of(*n);
      return ok_status();
    }
  }
}

Result<Value> Reader::read_value() {
  Value out;
  SOMAREL_TRY(read_value_into(out));
  return out;
}

// The value is built in place: a row array of a server answer is large, and
// moving every member up through a returned result costs a tenth of a read.
Status Reader::read_value_into(Value& out) {
  // The recursion here is bounded by enter() in begin_array and begin_object.
  switch (peek_byte()) {
    case '[': {
      // The wanted text cannot show: the byte was just seen to be '['.
      SOMAREL_TRY(begin_array("any valid JSON value"));
      out = Value::array();
      auto& items = out.get_ref<Value::array_t&>();
      Cursor cursor;
      for (;;) {
        Result<bool> more = next_element(cursor);
        if (!more.ok()) return std::move(more).take_error();
        if (!*more) break;
        // The item is added first and filled where it stands, so it is not moved into place
        // afterwards.
        items.emplace_back();
        SOMAREL_TRY(read_value_into(items.back()));
      }
      return end_array();
    }
    case '{': {
      SOMAREL_TRY(begin_object("any valid JSON value"));
      out = Value::object();
      auto& members = out.get_ref<Value::object_t&>();
      Cursor cursor;
      for (;;) {
        Result<std::optional<std::string>> key = next_key(cursor);
        if (!key.ok()) return std::move(key).take_error();
        if (!key->has_value()) break;
        SOMAREL_TRY(begin_value());
        Value member;
        SOMAREL_TRY(read_value_into(member));
        members.insert_or_assign(std::move(**key), std::move(member));  // a later key replaces
      }
      return end_object();
    }
    default:
      return parse_scalar(&out);
  }
}

Status Reader::finish() {
  // Only blanks may follow the value.
  if (peek_byte() != -1) return peek_error("trailing characters");
  return ok_status();
}

Result<Value> parse(std::string_view text) {
  return read_whole<Value>(text, [](Reader& r) { return r.read_value(); });
}

}  // namespace somarel::json

#undef SOMAREL_TRY
