/*
 * Checks the wording that json error messages use for what was found. describe_found names each
 * value kind, invalid_type joins that name with the expected kind, and debug_quoted renders a
 * string with escapes. For input that is_valid_utf8 rejects, debug_quoted shows the bytes one by
 * one.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "json/json_found.h"

namespace somarel::json {
namespace {

TEST(JsonFound, DescribesEachKind) {
  const struct {
    Value value;
    const char* text;
  } cases[] = {
      {Value(nullptr), "null"},
      {Value(true), "boolean `true`"},
      {Value(false), "boolean `false`"},
      {Value(std::int64_t{-3}), "integer `-3`"},
      {Value(std::uint64_t{5}), "integer `5`"},
      {Value(std::uint64_t{18446744073709551615u}),
       "integer `18446744073709551615`"},
      {Value(12.0), "floating point `12.0`"},
      {Value(12.5), "floating point `12.5`"},
      {Value(-0.0), "floating point `-0.0`"},
      {Value(1e16), "floating point `1e16`"},
      {Value(1.5e-6), "floating point `1.5e-6`"},
      {Value("12,50"), "string \"12,50\""},
      {Value(std::string("a\"b\\c\n\r\t\0\x1b\x7f", 11)),
       "string \"a\\\"b\\\\c\\n\\r\\t\\0\\u{1b}\\u{7f}\""},
      {Value("ação 'x'"), "string \"ação 'x'\""},
      {Value::array({1, 2}), "sequence"},
      {Value::object(), "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_found(c.value), c.text);
}

TEST(JsonFound, InvalidTypeText) {
  // The message is "invalid type: ", then the found text, then ", expected " and the caller's
  // wording unchanged.
  EXPECT_EQ(invalid_type(Value("12"), "i64"),
            "invalid type: string \"12\", expected i64");
  EXPECT_EQ(invalid_type(Value(12.0), "i64"),
            "invalid type: floating point `12.0`, expected i64");
  EXPECT_EQ(invalid_type(Value(nullptr), "a string"),
            "invalid type: null, expected a string");
}

// Malformed sequences: refused by the validity check and shown byte by byte
// in the debug form; well-formed ones pass and are copied as they are.
TEST(JsonFound, MalformedUtf8InDebugForm) {
  const struct {
    const char* name;
    const char* text;
    bool valid;
    const char* shown;
  } cases[] = {
      {"overlong NUL", "\xC0\x80", false, R"("\xc0\x80")"},
      {"overlong three bytes", "\xE0\x80\xAF", false, R"("\xe0\x80\xaf")"},
      {"surrogate", "\xED\xA0\x80", false, R"("\xed\xa0\x80")"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, R"("\xf4\x90\x80\x80")"},
      {"cut short", "a\xE2\x82", false, R"("a\xe2\x82")"},
      {"lone continuation", "\x80z", false, R"("\x80z")"},
      {"four bytes", "\xF0\x9F\x98\x80", true, "\"\xF0\x9F\x98\x80\""},
      {"last code point", "\xF4\x8F\xBF\xBF", true, "\"\xF4\x8F\xBF\xBF\""},
  };
  for (const auto& c : cases) {
    // Each case checks both functions on one input, so the validity check and the debug form are
    // held to the same cases.
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.name;
    EXPECT_EQ(debug_quoted(c.text), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace somarel::json
