/*
 * Pins the exact text the JSON writer produces for doubles, integers, strings and whole values,
 * and for the two object writers that emit members in call order. Doubles get digits that read
 * back to the same value, with .0 added to whole numbers. They use exponent form below 1e-5 and
 * from 1e16 up, and null for NaN and both infinities. A Value holding a double must write the same
 * text as write_double.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "json/json_writer.h"

namespace somarel::json {
namespace {

struct DoubleCase {
  double value;
  const char* text;
};

TEST(JsonWriter, DoubleForms) {
  const double inf = std::numeric_limits<double>::infinity();
  // The literal 9007199254740993.0 cannot be stored exactly and becomes 9007199254740992 when
  // read, so the text shows the stored value; -0.0 keeps its sign.
  const DoubleCase cases[] = {
      {150, "150.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {25.5, "25.5"},
      {150.5, "150.5"},
      {-1234.5, "-1234.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {123456789.125, "123456789.125"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {-1e16, "-1e+16"},
      {1.23e20, "1.23e+20"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.000001, "1e-6"},
      {0.0000015, "1.5e-6"},
      {2.5e-300, "2.5e-300"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {9007199254740993.0, "9007199254740992.0"},
      {std::nan(""), "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_double(c.value), c.text) << c.text;
    EXPECT_EQ(write(Value(c.value)), c.text) << c.text;
  }
}

TEST(JsonWriter, IntegersArePlain) {
  EXPECT_EQ(write(Value(std::int64_t{-3})), "-3");
  // The largest uint64 and the smallest int64 are written in full, digit for digit, rather than in
  // a double's rounded form.
  EXPECT_EQ(write(Value(std::uint64_t{18446744073709551615u})),
            "18446744073709551615");
  EXPECT_EQ(write(Value(std::numeric_limits<std::int64_t>::min())),
            "-9223372036854775808");
}

TEST(JsonWriter, StringEscapes) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"/ \x7f", "\"/ \x7f\""},
      {"Açaí ção", "\"Açaí ção\""},
      {"\xff\xfe bad", "\"\xff\xfe bad\""},  // not UTF-8: passes unchanged
  };
  // Quote, backslash and bytes below 0x20 are escaped, using the short forms where they exist;
  // slash, DEL and the higher bytes in these cases pass unchanged.
  for (const auto& c : cases) EXPECT_EQ(write_string(c.in), c.out) << c.out;
}

TEST(JsonWriter, ValuesKeepSortedKeysAndNesting) {
  Value v = Value::parse(R"({"b":[1,2.5,null,true],"a":{"z":"x","c":{}},"_":[]})");
  // Object keys come out in byte order, so _ precedes a, and nested objects are sorted too, while
  // array order is kept.
  EXPECT_EQ(write(v), R"({"_":[],"a":{"c":{},"z":"x"},"b":[1,2.5,null,true]})");
}

TEST(JsonWriter, DeepNestingDoesNotExhaustTheStack) {
  Value v = Value::array();
  Value* inner = &v;
  const int depth = 200000;
  for (int i = 0; i < depth; ++i) {
    inner->push_back(Value::array());
    inner = &(*inner)[0];
  }
  std::string text = write(v);
  // Each of the depth+1 arrays adds one [ and one ], hence 2 × 200001 characters; this only
  // finishes if writing does not use the stack for each level.
  EXPECT_EQ(text.size(), 2u * (depth + 1));
  EXPECT_EQ(text.substr(0, 3), "[[[");
  // nlohmann's destructor is iterative, so dropping `v` is fine too.
}

TEST(JsonWriter, ObjectWriterKeepsMemberOrder) {
  ObjectWriter out;
  // ObjectWriter keeps call order instead of sorting, and member_raw inserts its text as given.
  out.member("z", Value(1)).member("a", Value("t")).member_raw("m", "[1,2]");
  EXPECT_EQ(out.finish(), R"({"z":1,"a":"t","m":[1,2]})");
  EXPECT_EQ(ObjectWriter().finish(), "{}");
}

TEST(JsonWriter, PrettyObjectForm) {
  PrettyObjectWriter out;
  // The pretty form puts each member on its own line, indented by two spaces, with a space after
  // the colon and no comma after the last.
  out.member("loja", Value("Lumeira \"Centro\""))
      .member("sync_automatico", Value(true))
      .member("loja_fixa", Value(false));
  EXPECT_EQ(out.finish(),
            "{\n"
            "  \"loja\": \"Lumeira \\\"Centro\\\"\",\n"
            "  \"sync_automatico\": true,\n"
            "  \"loja_fixa\": false\n"
            "}");
}

}  // namespace
}  // namespace somarel::json
