// The program's JSON writer: number forms, string escapes, compact and
// pretty objects.
#include "json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace somarel::json {

namespace {

// Shortest round-trip digits of a finite, non-zero |x| and the decimal
// exponent of the first digit: x = d.ddd × 10^exponent.
struct Digits {
  // Digits only, with no decimal point. A shortest round-trip double has at most 17 significant
  // digits, so 32 places are enough.
  char text[32];
  std::size_t count = 0;
  int exponent = 0;
};

// Uses to_chars in scientific form without a precision, which gives the shortest round-trip
// digits. For example, 125.0 gives "1.25e+02", which becomes text "125", count 3 and exponent 2.
Digits shortest_digits(double magnitude) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude,
                           std::chars_format::scientific);
  Digits d;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.text[d.count++] = *p;
  }
  // Trailing zeros carry nothing (to_chars gives none, but be safe).
  while (d.count > 1 && d.text[d.count - 1] == '0') --d.count;
  if (p < res.ptr) {
    const char* e = p + 1;
    // from_chars does not accept a leading '+', so it is stepped over.
    if (e < res.ptr && *e == '+') ++e;
    std::from_chars(e, res.ptr, d.exponent);
  }
  return d;
}

// For example, "125" with exponent 2 becomes "125.0", with exponent 3 "1250.0", with exponent 0
// "1.25", and with exponent -2 "0." plus one zero plus the digits, giving "0.0125".
void append_positional(std::string& out, const Digits& d) {
  if (d.exponent >= 0) {
    const std::size_t whole = static_cast<std::size_t>(d.exponent) + 1;
    if (d.count <= whole) {
      out.append(d.text, d.count);
      out.append(whole - d.count, '0');
      out += ".0";
    } else {
      out.append(d.text, whole);
      out += '.';
      out.append(d.text + whole, d.count - whole);
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.text, d.count);
  }
}

// A single digit is written without a point, so 1e20 becomes "1e+20".
void append_mantissa(std::string& out, const Digits& d) {
  out += d.text[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.text + 1, d.count - 1);
  }
}

void append_binary(std::string& out, const Value::binary_t& bytes) {
  // Binary values never come from JSON text; write them as nlohmann does.
  out += "{\"bytes\":[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(static_cast<unsigned>(bytes[i]));
  }
  out += "],\"subtype\":";
  out += bytes.has_subtype() ? std::to_string(bytes.subtype()) : "null";
  out += '}';
}

}  // namespace

// The sign is written apart from the digits, so -0.0 becomes "-0.0". Exponents from -5 through 15
// are written positionally; outside that range the form is scientific with an explicit exponent
// sign, so 1e16 becomes "1e+16" and 1.5e-7 becomes "1.5e-7".
void append_double(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  if (std::signbit(x)) out += '-';
  double magnitude = std::fabs(x);
  if (magnitude == 0) {
    out += "0.0";
    return;
  }
  Digits d = shortest_digits(magnitude);
  if (d.exponent >= -5 && d.exponent <= 15) {
    append_positional(out, d);
    return;
  }
  append_mantissa(out, d);
  out += d.exponent < 0 ? "e-" : "e+";
  out += std::to_string(d.exponent < 0 ? -d.exponent : d.exponent);
}

std::string write_double(double x) {
  std::string out;
  append_double(out, x);
  return out;
}

void append_string(std::string& out, std::string_view text) {
  out += '"';
  // Runs of bytes that need no escape are copied in one go.
  size_t run_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Every byte from 0x20 up, other than a quote or a backslash, passes through as it is. This
    // includes 0x7f and bytes of 0x80 and above, so UTF-8 is copied without change.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", c);
        out += esc;
      }
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

std::string write_string(std::string_view text) {
  std::string out;
  append_string(out, text);
  return out;
}

namespace {

// One scalar (anything but a non-empty array or object).
void write_scalar(std::string& out, const Value& value) {
  // Also writes empty arrays and objects, because write_to pushes only non-empty containers.
  switch (value.type()) {
    case Value::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Value::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      break;
    case Value::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      break;
    case Value::value_t::number_float:
      append_double(out, value.get<double>());
      break;
    case Value::value_t::string:
      append_string(out, value.get_ref<const std::string&>());
      break;
    case Value::value_t::binary:
      append_binary(out, value.get_binary());
      break;
    case Value::value_t::array:
      out += "[]";
      break;
    case Value::value_t::object:
      out += "{}";
      break;
    default:
      out += "null";
  }
}

}  // namespace

// Iterative, with its own stack: values from outside (a server's answer)
// may nest deeper than the call stack would allow.
void write_to(std::string& out, const Value& value) {
  // A container being written and the iterator of its next child.
  struct Frame {
    const Value* container;
    Value::const_iterator next;
  };
  std::vector<Frame> stack;
  const Value* current = &value;
  for (;;) {
    if (current != nullptr) {
      if ((current->is_array() || current->is_object()) && !current->empty()) {
        out += current->is_array() ? '[' : '{';
        stack.push_back({current, current->cbegin()});
      } else {
        write_scalar(out, *current);
      }
      // Clearing current makes the next pass take the next child from the top frame.
      current = nullptr;
    }
    if (stack.empty()) return;
    Frame& top = stack.back();
    if (top.next == top.container->cend()) {
      out += top.container->is_array() ? ']' : '}';
      stack.pop_back();
      continue;
    }
    // A comma goes before every child but the first.
    if (top.next != top.container->cbegin()) out += ',';
    if (top.container->is_object()) {
      append_string(out, top.next.key());
      out += ':';
    }
    // The iterator is advanced before the child is handled. The next pass may push_back, which can
    // invalidate the `top` reference.
    current = &*top.next;
    ++top.next;
  }
}

std::string write(const Value& value) {
  std::string out;
  write_to(out, value);
  return out;
}

PrettyObjectWriter& PrettyObjectWriter::member(std::string_view key,
                                               const Value& value) {
  return member_raw(key, write(value));
}

PrettyObjectWriter& PrettyObjectWriter::member_raw(std::string_view key,
                                                   std::string_view json_text) {
  // Puts each member on its own line, indented two spaces. The value itself is written compactly.
  body_ += first_ ? "\n  " : ",\n  ";
  first_ = false;
  append_string(body_, key);
  body_ += ": ";
  body_ += json_text;
  return *this;
}

std::string PrettyObjectWriter::finish() const {
  // An object with no members is written "{}" rather than as an empty body with a line break.
  if (first_) return "{}";
  return "{" + body_ + "\n}";
}

ObjectWriter& ObjectWriter::member(std::string_view key, const Value& value) {
  body_ += first_ ? "" : ",";
  first_ = false;
  append_string(body_, key);
  body_ += ':';
  write_to(body_, value);
  return *this;
}

ObjectWriter& ObjectWriter::member_raw(std::string_view key,
                                       std::string_view json_text) {
  body_ += first_ ? "" : ",";
  first_ = false;
  append_string(body_, key);
  body_ += ':';
  // The text is inserted as given, without any check.
  body_ += json_text;
  return *this;
}

std::string ObjectWriter::finish() const { return "{" + body_ + "}"; }

}  // namespace somarel::json
