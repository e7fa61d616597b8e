#include <limits>
#include <string>

#include <gtest/gtest.h>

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
  EXPECT_EQ(invalid_type(Value("12"), "i64"),
            "invalid type: string \"12\", expected i64");
  EXPECT_EQ(invalid_type(Value(12.0), "i64"),
            "invalid type: floating point `12.0`, expected i64");
  EXPECT_EQ(invalid_type(Value(nullptr), "a string"),
            "invalid type: null, expected a string");
}

}  // namespace
}  // namespace somarel::json
