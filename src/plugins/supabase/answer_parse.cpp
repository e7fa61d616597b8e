/*
 * A single-pass recursive-descent reader. parse_answer sets a Reader over the text, and value
 * dispatches on the first non-blank byte to the object, array, string, literal or number reader.
 * Each reader advances the shared cursor p toward end. Any failure returns false up the chain, and
 * parse_answer turns that, leftover text or an allocation failure into nothing.
 */
#include "plugins/supabase/answer_parse.h"

#include <charconv>
#include <cstdint>
#include <new>

#include "common/utf8.h"

namespace somarel::supabase {
namespace {

// Each nested container adds one to depth, and the top value is at 0; a value reached below depth
// 512 fails, which bounds the recursion and so the stack use.
constexpr int kMaxDepth = 512;  // deeper answers are refused, not recursed into

struct Reader {
  const char* p;
  const char* end;

  void skip_blanks() {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
  }

  bool literal(std::string_view word) {
    // The length check comes first so the comparison never reads past end.
    if (static_cast<size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word) return false;
    p += word.size();
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads exactly four hex digits, most significant first: "00e9" gives 0, 0, 14, then 14*16+9 =
  // 0xE9.
  bool hex4(uint32_t& out) {
    if (end - p < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hex(p[i]);
      if (h < 0) return false;
      out = (out << 4) | static_cast<uint32_t>(h);
    }
    p += 4;
    return true;
  }

  // At the opening quote.
  bool string(std::string& out) {
    ++p;
    while (true) {
      const char* run = p;
      while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
      std::string_view raw(run, static_cast<size_t>(p - run));
      // Each raw run between escapes is checked as UTF-8 before it is appended, so one invalid
      // byte anywhere in a string fails the whole parse.
      if (!is_valid_utf8(raw)) return false;
      out.append(raw);
      // Reaching end, or an unescaped control byte below 0x20, fails the string.
      if (p >= end || static_cast<unsigned char>(*p) < 0x20) return false;
      if (*p == '"') {
        ++p;
        return true;
      }
      ++p;  // backslash
      if (p >= end) return false;
      char e = *p++;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low;
            if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // A low surrogate with no high one before it fails.
            return false;
          }
          append_utf8(out, cp);
          break;
        }
        default: return false;
      }
    }
  }

  // Checks the JSON number grammar while advancing p. A leading 0 ends the integer part, so in
  // "01" the '1' is left over and fails in the caller. A fraction or exponent needs at least one
  // digit.
  bool number(json::Value& out) {
    const char* start = p;
    if (p < end && *p == '-') ++p;
    if (p >= end) return false;
    if (*p == '0') {
      ++p;
    } else if (*p >= '1' && *p <= '9') {
      while (p < end && *p >= '0' && *p <= '9') ++p;
    } else {
      return false;
    }
    bool integral = true;
    if (p < end && *p == '.') {
      integral = false;
      ++p;
      if (p >= end || *p < '0' || *p > '9') return false;
      while (p < end && *p >= '0' && *p <= '9') ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
      integral = false;
      ++p;
      if (p < end && (*p == '+' || *p == '-')) ++p;
      if (p >= end || *p < '0' || *p > '9') return false;
      while (p < end && *p >= '0' && *p <= '9') ++p;
    }
    // Integer text is tried as int64 when it starts with '-', else as uint64. from_chars reports
    // overflow, so 18446744073709551616 falls through to the double reading below.
    if (integral) {
      if (*start == '-') {
        int64_t n;
        auto r = std::from_chars(start, p, n);
        if (r.ec == std::errc() && r.ptr == p) {
          out = n;
          return true;
        }
      } else {
        uint64_t n;
        auto r = std::from_chars(start, p, n);
        if (r.ec == std::errc() && r.ptr == p) {
          out = n;
          return true;
        }
      }
    }
    double d;
    auto r = std::from_chars(start, p, d);
    // A double out of range, such as 1e999, also fails here and so fails the parse.
    if (r.ec != std::errc() || r.ptr != p) return false;
    out = d;
    return true;
  }

  bool value(json::Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    skip_blanks();
    if (p >= end) return false;
    switch (*p) {
      case '{': {
        ++p;
        out = json::Value::object();
        auto& members = out.get_ref<json::Value::object_t&>();
        skip_blanks();
        if (p < end && *p == '}') {
          ++p;
          return true;
        }
        while (true) {
          skip_blanks();
          // After '{' or ',' a key string is required, so a trailing comma before '}' fails.
          if (p >= end || *p != '"') return false;
          std::string key;
          if (!string(key)) return false;
          skip_blanks();
          if (p >= end || *p != ':') return false;
          ++p;
          json::Value member;
          if (!value(member, depth + 1)) return false;
          // insert_or_assign makes a repeated key keep its last value.
          members.insert_or_assign(std::move(key), std::move(member));
          skip_blanks();
          if (p < end && *p == ',') {
            ++p;
            continue;
          }
          if (p < end && *p == '}') {
            ++p;
            return true;
          }
          return false;
        }
      }
      case '[': {
        ++p;
        out = json::Value::array();
        auto& items = out.get_ref<json::Value::array_t&>();
        skip_blanks();
        if (p < end && *p == ']') {
          ++p;
          return true;
        }
        while (true) {
          // The slot is added before its value is read; on failure the whole result is dropped
          // anyway.
          items.emplace_back();
          if (!value(items.back(), depth + 1)) return false;
          skip_blanks();
          if (p < end && *p == ',') {
            ++p;
            continue;
          }
          if (p < end && *p == ']') {
            ++p;
            return true;
          }
          return false;
        }
      }
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      // The value is set before the word is checked; a false return discards it. Text after the
      // word, as in "trueX", is left for the caller to reject.
      case 't': out = true; return literal("true");
      case 'f': out = false; return literal("false");
      case 'n': out = nullptr; return literal("null");
      default: return number(out);
    }
  }
};

}  // namespace

std::optional<json::Value> parse_answer(std::string_view text) {
  try {
    Reader reader{text.data(), text.data() + text.size()};
    json::Value out;
    if (!reader.value(out, 0)) return std::nullopt;
    reader.skip_blanks();
    // Any non-blank text after the value fails.
    if (reader.p != reader.end) return std::nullopt;
    return out;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace somarel::supabase
