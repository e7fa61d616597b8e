// Found-value descriptions for "invalid type" and "invalid value" texts.
#include "json/json_found.h"

#include <cmath>
#include <cstdio>

#include "common/utf8.h"

namespace somarel::json {

namespace {

// Characters shown as \u{…}: controls, and the invisible format and
// combining characters a reader of the message could not see.
bool shown_escaped(char32_t cp) {
  // Besides C0 controls, DEL and C1, the set holds U+00AD, the combining marks U+0300 to U+036F,
  // U+200B to U+200F, U+2028 to U+202E, U+2060 to U+2064, U+FEFF and U+FFF9 to U+FFFB. NUL, tab,
  // line feed and carriage return never reach this test, because debug_quoted gives them short
  // escapes first.
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD ||
         (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) ||
         cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB);
}

}  // namespace

std::string short_double(double value) {
  // NaN and the infinities are named before write_double is called, so their text never depends on
  // the writer.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The writer's form differs only in the exponent's plus sign.
  std::string text = write_double(value);
  // Only the plus is cut: 1.5e+20 becomes 1.5e20, while 1.5e-6 keeps its minus.
  std::size_t plus = text.find("e+");
  if (plus != std::string::npos) text.erase(plus + 1, 1);
  return text;
}

std::string found_boolean(bool value) {
  return value ? "boolean `true`" : "boolean `false`";
}

std::string found_signed(std::int64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string found_unsigned(std::uint64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string found_float(double value) {
  return "floating point `" + short_double(value) + "`";
}

std::string found_string(std::string_view text) { return "string " + debug_quoted(text); }

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Step step = decode_utf8_at(text, i);
    const char32_t cp = step.cp;
    const std::size_t len = step.length;
    char buf[16];
    // An ill-formed or cut-short step escapes only its first byte and moves on by one, so each
    // byte of a bad sequence gets its own escape: the bytes E2 82 before 'a' show as \xe2\x82a.
    if (!step.ok()) {
      std::snprintf(buf, sizeof buf, "\\x%02x",
                    static_cast<unsigned char>(text[i]));
      out += buf;
      ++i;
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (shown_escaped(cp)) {
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
          out += buf;
        } else {
          out.append(text.substr(i, len));
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

std::string describe_found(const Value& value) {
  switch (value.type()) {
    case Value::value_t::boolean:
      return found_boolean(value.get<bool>());
    case Value::value_t::number_integer:
      return found_signed(value.get<std::int64_t>());
    case Value::value_t::number_unsigned:
      return found_unsigned(value.get<std::uint64_t>());
    case Value::value_t::number_float:
      return found_float(value.get<double>());
    case Value::value_t::string:
      return found_string(value.get_ref<const std::string&>());
    case Value::value_t::array:
      return "sequence";
    case Value::value_t::object:
      return "map";
    case Value::value_t::binary:
      return "byte array";
    // Any type not listed above, null among them, is named "null".
    default:
      return "null";
  }
}

std::string invalid_type(const Value& found, std::string_view wanted) {
  return "invalid type: " + describe_found(found) + ", expected " +
         std::string(wanted);
}

}  // namespace somarel::json
