/*
 * Tests the strict JSON reader. parse builds a whole json::Value, while Reader reads one value at
 * a time with skip_value, typed reads such as read_string, read_i64 and read_bool, and finish for
 * the end of input. Every error is a message plus "at line L column C", and the tests fix both.
 * Whole values are compared against nlohmann's reader on the same texts, while skipping follows
 * looser rules: any depth, and checks of form only.
 */
#include <string>

#include <gtest/gtest.h>

#include "json/json_reader.h"

namespace somarel::json {
namespace {

// A text and the full error message expected for it, position included.
struct SyntaxCase {
  std::string text;
  std::string error;
};

// Syntax faults of a whole value, with where each one points.
TEST(JsonReader, SyntaxMessagesAndPositions) {
  // The column counts bytes on the current line up to the fault. An offending byte is named by its
  // own column ("x" at 1), and a cut-short input by the count of bytes read, so "" is column 0 and
  // "   " is column 3. A truncated literal such as "nul" ends in EOF at 3, but "[tru]" fails at
  // the ']' in column 5.
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"[,1]", "expected value at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.a", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1.5e400", "number out of range at line 1 column 8"},
      {"[1e99999999999]", "number out of range at line 1 column 13"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\u0041\"",
       "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at "
       "line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"{\"a\":1}\n  }", "trailing characters at line 2 column 3"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"[1,\r\n2,\n]", "trailing comma at line 3 column 1"},
      {std::string(200, '['), "recursion limit exceeded at line 1 column 128"},
  };
  for (const auto& c : cases) {
    Result<Value> v = parse(c.text);
    ASSERT_FALSE(v.ok()) << c.text.substr(0, 40);
    EXPECT_EQ(v.error(), c.error) << c.text.substr(0, 40);
  }
}

TEST(JsonReader, NumbersKeepTheirKind) {
  const struct {
    const char* text;
    Value::value_t type;
    std::string written;
  } cases[] = {
      {"0", Value::value_t::number_unsigned, "0"},
      {"18446744073709551615", Value::value_t::number_unsigned,
       "18446744073709551615"},
      {"18446744073709551616", Value::value_t::number_float, "1.8446744073709552e+19"},
      {"-9223372036854775808", Value::value_t::number_integer,
       "-9223372036854775808"},
      {"-9223372036854775809", Value::value_t::number_float,
       "-9.223372036854776e+18"},
      {"-0", Value::value_t::number_float, "-0.0"},
      {"1E2", Value::value_t::number_float, "100.0"},
      {"150.50", Value::value_t::number_float, "150.5"},
      {"1e-400", Value::value_t::number_float, "0.0"},
      {"-0.0e-99999999999", Value::value_t::number_float, "-0.0"},
      {"4.9e-324", Value::value_t::number_float, "5e-324"},
      {"0.1e1", Value::value_t::number_float, "1.0"},
  };
  // Integers with no fraction or exponent stay unsigned up to 18446744073709551615 and signed down
  // to -9223372036854775808; one step beyond either becomes a double. "-0", any '.' or any
  // exponent also makes a double. An exponent too small gives 0.0, even at -99999999999. write
  // adds ".0" to whole doubles and writes 4.9e-324 back as 5e-324.
  for (const auto& c : cases) {
    Result<Value> v = parse(c.text);
    ASSERT_TRUE(v.ok()) << c.text << ": " << v.error();
    EXPECT_EQ(v->type(), c.type) << c.text;
    EXPECT_EQ(write(*v), c.written) << c.text;
  }
}

TEST(JsonReader, StringsDecodeEscapes) {
  Result<Value> v =
      parse(R"(["a\"\\\/\b\f\n\r\t", "\u00e7\u00E3o", "\ud83d\ude00", "raw ção"])");
  ASSERT_TRUE(v.ok()) << v.error();
  EXPECT_EQ((*v)[0], "a\"\\/\b\f\n\r\t");
  EXPECT_EQ((*v)[1], "ção");
  EXPECT_EQ((*v)[2], "\xF0\x9F\x98\x80");
  EXPECT_EQ((*v)[3], "raw ção");
}

TEST(JsonReader, LaterDuplicateKeyReplacesInAValue) {
  // When building a Value, a repeated key does not fail: the later value replaces the earlier one.
  Result<Value> v = parse(R"({"a":1,"a":[2]})");
  ASSERT_TRUE(v.ok()) << v.error();
  EXPECT_EQ(write(*v), R"({"a":[2]})");
}

// A whole value (a server answer's rows) must read as nlohmann's reader
// reads it, and be refused exactly where that one refuses; "-0" alone
// differs on purpose (a double, above).
TEST(JsonReader, WholeValueAgreesWithNlohmann) {
  const char* texts[] = {
      R"([{"z":1,"a":150.50,"m":{"y":-1,"b":[true,false,null]}}])",
      R"( [ 0 , 1e3 , 2.5E-3 , -12.0 , 18446744073709551615 , 18446744073709551616 , -9223372036854775808 ] )",
      R"({"k":"a\"b\\c\/\b\f\n\r\t\u00e9\ud83d\ude00 ção","k":"last"})",
      R"({"dados": {"a": [1, 2], "b": {}}, "e": []})",
      "\"texto\"", "null", "[]", "{}", "7",
      // refused
      "", " ", "[1,]", "{\"a\":1,}", "[01]", "[1.]", "[.5]", "[+1]", "[1e]", "[-]", "[] x",
      "{'a':1}", "[\"\x01\"]", "[\"a\xff\"]", "[\"\\ud800\"]", "[\"\\x\"]", "[tru]", "[nul]",
      "{\"a\" 1}", "[1 2]", "[\"open", "[1e400]",
  };
  for (const char* text : texts) {
    // With a null callback and exceptions off, Value::parse returns a discarded value on error. So
    // acceptance must match text by text, and for accepted texts both the value and its written
    // form must be equal.
    Value general = Value::parse(text, nullptr, false);
    Result<Value> strict = parse(text);
    ASSERT_EQ(strict.ok(), !general.is_discarded()) << text;
    if (strict.ok()) {
      EXPECT_EQ(*strict, general) << text;
      EXPECT_EQ(write(*strict), write(general)) << text;
    }
  }
  // parse refuses nesting this deep through its depth limit.
  std::string deep(100000, '[');
  EXPECT_FALSE(parse(deep).ok());
}

// Skipping follows its own rules: any depth, tokens checked for form only.
TEST(JsonReader, SkipValue) {
  // Skipping has no depth limit and no range check, so 100000 nested arrays around 1e999 are
  // accepted, and finish then finds nothing left after them.
  const int depth = 100000;
  std::string deep = std::string(depth, '[') + "{\"k\":[1e999,-0.5,\"\\u0041\"]}" +
                     std::string(depth, ']');
  Reader deep_reader(deep);
  EXPECT_TRUE(deep_reader.skip_value().ok());
  EXPECT_TRUE(deep_reader.finish().ok());

  // Skip errors share the reader's wording. "-" and "1.e5" are reported as invalid numbers at the
  // byte where a digit was wanted.
  const SyntaxCase cases[] = {
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"[[]", "EOF while parsing a list at line 1 column 3"},
      {"-", "invalid number at line 1 column 1"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {std::string(depth, '['), "EOF while parsing a list at line 1 column 100000"},
  };
  for (const auto& c : cases) {
    Reader reader(c.text);
    Status s = reader.skip_value();
    ASSERT_FALSE(s.ok()) << c.text.substr(0, 40);
    EXPECT_EQ(s.error(), c.error) << c.text.substr(0, 40);
  }
}

// Where skipping and reading the same text differ: skipping checks form
// only (no range, no code points) and words a cut-short number and object
// in its own terms. "" is a value taken.
TEST(JsonReader, SkipAndReadOfOneText) {
  const struct {
    std::string text;
    std::string read;
    std::string skip;
  } cases[] = {
      {"[1e999]", "number out of range at line 1 column 6", ""},
      {"[1e99999999999]", "number out of range at line 1 column 13", ""},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3", ""},
      {"{\"\xED\xA0\x80\":1}", "invalid unicode code point at line 1 column 6", ""},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7", ""},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8", ""},
      {"-", "EOF while parsing a value at line 1 column 1",
       "invalid number at line 1 column 1"},
      {"[1.", "EOF while parsing a value at line 1 column 3",
       "invalid number at line 1 column 3"},
      {"{\"a\":2e", "EOF while parsing a value at line 1 column 7",
       "invalid number at line 1 column 7"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7",
       "EOF while parsing an object at line 1 column 7"},
      {"[1,", "EOF while parsing a value at line 1 column 3",
       "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":[true,{\"b\":null}],\"c\":\"\\u00e7\"}", "", ""},
      {"{\"a\":nul}", "expected ident at line 1 column 9", "expected ident at line 1 column 9"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8",
       "expected `,` or `}` at line 1 column 8"},
      {"[{},{\"k\"}]", "expected `:` at line 1 column 9", "expected `:` at line 1 column 9"},
      {"{\"a\":1,5}", "key must be a string at line 1 column 8",
       "key must be a string at line 1 column 8"},
  };
  // An empty expected string means the text is accepted. finish runs only after a successful skip,
  // so bytes left after the value are checked too.
  for (const auto& c : cases) {
    Result<Value> read = parse(c.text);
    EXPECT_EQ(read.ok() ? std::string() : read.error(), c.read) << c.text;
    Reader skipper(c.text);
    Status skipped = skipper.skip_value();
    if (skipped.ok()) skipped = skipper.finish();
    EXPECT_EQ(skipped.ok() ? std::string() : skipped.error(), c.skip) << c.text;
  }
}

TEST(JsonReader, TypedReadsNameWhatTheyFound) {
  const struct {
    const char* text;
    std::string error;
  } cases[] = {
      {"  5", "invalid type: integer `5`, expected a string at line 1 column 3"},
      {"-3", "invalid type: integer `-3`, expected a string at line 1 column 2"},
      {"true", "invalid type: boolean `true`, expected a string at line 1 column 4"},
      {"12.0", "invalid type: floating point `12.0`, expected a string at line 1 column 4"},
      {"[1]", "invalid type: sequence, expected a string at line 1 column 0"},
      {" {}", "invalid type: map, expected a string at line 1 column 1"},
      {"nulx", "expected ident at line 1 column 4"},
      {"?", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    Reader reader(c.text);
    // For a scalar of the wrong type, the column is after the whole token ("  5" at 3). For an
    // array or object it is where the container starts, before its opening byte ("[1]" at 0, " {}"
    // at 1). Malformed tokens keep their syntax message.
    Result<std::string> s = reader.read_string();
    ASSERT_FALSE(s.ok()) << c.text;
    EXPECT_EQ(s.error(), c.error) << c.text;
  }
  // An integer beyond the i64 range is "invalid value" rather than "invalid type", reported at the
  // end of its 19 digits.
  Reader i64_reader("9223372036854775808");
  EXPECT_EQ(i64_reader.read_i64().error(),
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19");
  // read_bool does not accept a quoted "true".
  Reader bool_reader("\"true\"");
  EXPECT_EQ(bool_reader.read_bool().error(),
            "invalid type: string \"true\", expected a boolean at line 1 column 6");
}

}  // namespace
}  // namespace somarel::json
