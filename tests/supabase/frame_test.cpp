// The request frame's pure parts: encoding, folding, headers, error texts
// and the debug form of a correction's body.
#include <gtest/gtest.h>

#include "common/file_text.h"
#include "json/json_reader.h"
#include "plugins/supabase/closing_row.h"
#include "plugins/supabase/debug_form.h"
#include "plugins/supabase/request_frame.h"
#include "plugins/supabase/supabase_client.h"
#include "plugins/supabase/supabase_error.h"
#include "plugins/supabase/text_fold.h"

namespace somarel::supabase {
namespace {

struct TextCase {
  std::string in;
  std::string out;
};

// percent_encode keeps only ASCII letters, digits and "-._~" and writes every other byte as %XX
// with upper-case hex. It works byte by byte, so a two-byte UTF-8 letter becomes two escapes, and
// the empty string stays empty.
TEST(SupabaseFrame, PercentEncodeTable) {
  const TextCase cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"", ""},
      {" ", "%20"},
      {"+", "%2B"},
      {"/", "%2F"},
      {"%", "%25"},
      {"ã", "%C3%A3"},
      {"ç", "%C3%A7"},
      {"a,b.c&d=e", "a%2Cb.c%26d%3De"},
      {"lumeira_2026-06-11_operador_1", "lumeira_2026-06-11_operador_1"},
      {std::string("\x7f\x01", 2), "%7F%01"},
  };
  // Streaming c.in after the check labels a failure with the row that caused it.
  for (const auto& c : cases) EXPECT_EQ(percent_encode(c.in), c.out) << c.in;
}

// fold_accents replaces only lower-case accented Latin letters with their plain letter. As the
// rows with the capital tilde letter and the u with diaeresis show, accented capitals and letters
// outside that set pass through unchanged.
TEST(SupabaseFrame, FoldAccentsTable) {
  const TextCase cases[] = {
      {"manhã", "manha"},
      {"açaí", "acai"},
      {"ação", "acao"},
      {"Ação", "Acao"},  // the capital stays
      {"Ã", "Ã"},
      {"ü", "ü"},
      {"plain text 123", "plain text 123"},
      {"ãáàâéèêíìîõóòôúùûçñ", "aaaaeeeiiioooouuucn"},
  };
  for (const auto& c : cases) EXPECT_EQ(fold_accents(c.in), c.out) << c.in;
}

TEST(SupabaseFrame, LowerUnicodeTable) {
  const TextCase cases[] = {
      {"LUMEIRA", "lumeira"},
      {"ÁGUA ÇÃO", "água ção"},
      {"Ortelha", "ortelha"},
      {"İ", "i\xCC\x87"},
      {"ΟΔΟΣ", "οδος"},  // final sigma
      {"ΣΑ", "σα"},
      {"Ü1", "ü1"},
  };
  for (const auto& c : cases) EXPECT_EQ(lower_unicode(c.in), c.out) << c.in;
}

// The shop and shift keys of a hosted row against the table the page's own
// key form is checked against (tests/page-unit/shop-keys.test.mjs).
TEST(SupabaseFrame, ShopAndShiftKeysMatchThePageTable) {
  // SOMAREL_SOURCE_DIR is pasted before a string literal, so the table is read from the source
  // tree wherever the test binary runs.
  const auto text = read_whole_file(SOMAREL_SOURCE_DIR "/tests/data/shop-keys.json");
  ASSERT_TRUE(text.has_value());
  Result<json::Value> table = json::parse(*text);
  ASSERT_TRUE(table.ok()) << table.error();
  const json::Value& cases = (*table)["cases"];
  // An empty or missing "cases" array would let the loop below pass without checking anything, so
  // the test stops here instead.
  ASSERT_FALSE(cases.empty());
  for (const json::Value& c : cases) {
    const std::string name = c["text"].get<std::string>();
    // Each call gets an object holding only the one field it keys on, so the shop key and the
    // shift column are checked alone against the same row's "shop" and "shift" entries.
    EXPECT_EQ(loja_key(json::Value{{"loja", name}}), c["shop"].get<std::string>()) << name;
    // The shift is compared as a JSON value, so both its text and its type must match the table's
    // entry.
    EXPECT_EQ(build_web_closing_row(json::Value{{"turno", name}}).row["turno"], c["shift"]) << name;
  }
}

// The second argument of rest_headers picks the service key over the anonymous one. The chosen key
// goes into Authorization with the Bearer prefix and into apikey, followed by a fixed JSON content
// type. The expected sets are written in the order rest_headers must produce.
TEST(SupabaseFrame, HeaderSetCarriesTheChosenKeyTwice) {
  SupabaseClient client;
  client.anon_key = "anon-k";
  client.service_key = "service-k";
  HeaderSet read = rest_headers(client, false);
  HeaderSet write = rest_headers(client, true);
  EXPECT_EQ(read, (HeaderSet{{"Authorization", "Bearer anon-k"}, {"apikey", "anon-k"},
                             {"Content-Type", "application/json"}}));
  EXPECT_EQ(write, (HeaderSet{{"Authorization", "Bearer service-k"}, {"apikey", "service-k"},
                              {"Content-Type", "application/json"}}));
  HttpRequest request;
  request.headers = write;
  // with_prefer_header appends to the headers already present rather than replacing any, so the
  // request ends with four headers and Prefer last.
  with_prefer_header(request, "return=representation");
  ASSERT_EQ(request.headers.size(), 4u);
  EXPECT_EQ(request.headers.back(), (std::pair<std::string, std::string>{"Prefer", "return=representation"}));
}

// header_value_ok accepts tab and bytes at or above 0x80. It refuses NUL, the other control bytes
// below 0x20 including CR and LF, and DEL, any of which would break the framing of a header line.
TEST(SupabaseFrame, HeaderValueBytes) {
  EXPECT_TRUE(header_value_ok("a\tb"));
  EXPECT_TRUE(header_value_ok("\x80\xff ~"));
  for (char bad : {'\0', '\x08', '\n', '\r', '\x1f', '\x7f'}) {
    // int(bad) prints the refused byte as a number, since these bytes are not printable.
    EXPECT_FALSE(header_value_ok(std::string("key") + bad)) << int(bad);
  }
}

TEST(SupabaseFrame, ErrorTexts) {
  EXPECT_EQ(supabase_error_to_string({SupabaseError::Kind::Http, "x"}), "HTTP error: x");
  EXPECT_EQ(supabase_error_to_string({SupabaseError::Kind::Api, "y"}), "API error: y");
  // The third field of HttpAnswer decides whether the body appears in the text. With false, as in
  // the cut answer below, nothing follows "HTTP 500: " even though a body is present.
  HttpAnswer empty{503, "", true};
  EXPECT_EQ(api_status_error(empty).text, "API error: HTTP 503: ");
  HttpAnswer cut{500, "{\"partial", false};
  EXPECT_EQ(api_status_error(cut).text, "API error: HTTP 500: ");
  // answer_text replaces ill-formed UTF-8 rather than refusing it: the lone bad byte becomes one
  // replacement character, and the letters on either side stay.
  HttpAnswer bad_utf8{404, "a\xff" "b", true};
  EXPECT_EQ(api_status_error(bad_utf8).text, "API error: HTTP 404: a\xEF\xBF\xBD" "b");
  // One U+FFFD per maximal ill-formed piece: an overlong form is three.
  HttpAnswer overlong{400, "[\xE0\x80\x80]", true};
  EXPECT_EQ(answer_text(overlong), "[\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD]");
}

// judge_rows succeeds only for a status from 200 through 299 whose body parses as a single JSON
// array with nothing after it. Other statuses give the API error quoting the body. A 2xx whose
// body is an object, is empty, or has trailing text gives the fixed decoding error.
TEST(SupabaseFrame, JudgementOfStatusAndBody) {
  struct Case {
    long status;
    std::string body;
    std::string error;  // empty: success
  };
  const Case cases[] = {
      {200, "[]", ""},
      {299, "[1]", ""},
      {300, "[]", "API error: HTTP 300: []"},
      {404, "{\"message\":\"x\"}", "API error: HTTP 404: {\"message\":\"x\"}"},
      {200, "{\"a\":1}", "HTTP error: error decoding response body"},
      {200, "", "HTTP error: error decoding response body"},
      {200, "[] x", "HTTP error: error decoding response body"},
  };
  for (const auto& c : cases) {
    auto judged = judge_rows(HttpAnswer{c.status, c.body, true});
    // An empty expected string stands for success, so ok() is mapped to "" and both outcomes are
    // compared in one check.
    EXPECT_EQ(judged.ok() ? "" : judged.error(), c.error) << c.status << " " << c.body;
  }
  // A write needs no array: a 204 with an empty body passes, and a failing status quotes its body
  // in the same way judge_rows does.
  EXPECT_TRUE(judge_write(HttpAnswer{204, "", true}).ok());
  EXPECT_EQ(judge_write(HttpAnswer{409, "c", true}).error(), "API error: HTTP 409: c");
}

TEST(SupabaseFrame, DebugFormOfNestedFields) {
  json::Value fields = json::Value::parse(
      R"({"loja":"lumeira","dados":{"cartoes":{"pix":[]},"lista":[1.5,"a\"b"]},"ok":true,"x":null,"n":150.0,"c":12})");
  // debug_form prints object keys in sorted order, not the input's, and indents four spaces per
  // level. It tags each value with its kind, puts a comma after every entry including the last,
  // and writes an empty array on one line. 150.0 keeps its fraction while 12 prints as an integer.
  EXPECT_EQ(debug_form(fields),
            "{\n"
            "    \"c\": Number(12),\n"
            "    \"dados\": Object {\n"
            "        \"cartoes\": Object {\n"
            "            \"pix\": Array [],\n"
            "        },\n"
            "        \"lista\": Array [\n"
            "            Number(1.5),\n"
            "            String(\"a\\\"b\"),\n"
            "        ],\n"
            "    },\n"
            "    \"loja\": String(\"lumeira\"),\n"
            "    \"n\": Number(150.0),\n"
            "    \"ok\": Bool(true),\n"
            "    \"x\": Null,\n"
            "}");
}

}  // namespace
}  // namespace somarel::supabase
