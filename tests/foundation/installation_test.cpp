// The host the page names, taken from the installation's base address; and
// the strict reader of a settings object's text members, which both the
// installation file and "config.json" go through.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_text_members.h"
#include "main/installation.h"

namespace somarel::startup {
namespace {

TEST(ServerHost, AddressesAndTheHostNamed) {
  struct Case {
    const char* base_url;
    const char* host;
  };
  const Case cases[] = {
      {"https://ortelha.example.com", "ortelha.example.com"},
      {"http://127.0.0.1:9", "127.0.0.1:9"},
      {"HTTPS://Ortelha.example.com/rest/v1", "Ortelha.example.com"},
      {"https://ana:segredo@127.0.0.1:9/rest/", "127.0.0.1:9"},
      {"https://a@b@host.example/", "host.example"},
      {"http://[::1]:9", "[::1]:9"},
      {"http://host.example:", "host.example"},
      {"http://host.example?x=1", "host.example"},
      {"http://host.example#top", "host.example"},
      {"ftp://127.0.0.1:9", ""},
      {"127.0.0.1:9", ""},
      {"", ""},
      {"http://", ""},
      {"http:///path", ""},
      {"http://:9", ""},
      {"http://user@/path", ""},
      {"http://host .example", ""},
      {"http://host\x7f.example", ""},
      {"http://host\t.example", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(server_host_of(c.base_url), c.host) << c.base_url;
}

TEST(TextMembers, ReadsTheNamedTextsStrictly) {
  constexpr std::array<std::string_view, 2> kNames = {"a", "b"};
  using Texts = std::optional<std::vector<std::string>>;
  struct Case {
    const char* text;
    Texts members;
  };
  const Case cases[] = {
      {R"({"a":"x","b":"y"})", std::vector<std::string>{"x", "y"}},
      {" \r\n{\"b\":\"y\",\"c\":[1,{\"d\":2}]}\t", std::vector<std::string>{"", "y"}},
      {R"({"a":5,"b":null})", std::vector<std::string>{"", ""}},
      {R"({"a":"x","a":7})", std::vector<std::string>{"", ""}},
      {R"({"a":7,"a":"x"})", std::vector<std::string>{"x", ""}},
      {R"({"a":"\u00e9"})", std::vector<std::string>{"\xC3\xA9", ""}},
      {R"({})", std::vector<std::string>{"", ""}},
      {R"([])", std::nullopt},
      {R"({"a":"x",})", std::nullopt},
      {R"({"a":"x"} x)", std::nullopt},
      {R"({"a":"x"}{})", std::nullopt},
      {"{\"a\":\"\xFF\"}", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json::read_text_members(c.text, kNames), c.members) << c.text;
  }
}

// Every member with its value's bytes as written: what a settings save
// keeps of the members it does not own.
TEST(TextMembers, RawMembersKeepEachValueAsWritten) {
  using Members = std::optional<std::vector<json::RawMember>>;
  struct Case {
    const char* text;
    Members members;
  };
  const Case cases[] = {
      {" {\"a\" :  [1, 2.50] ,\"b\":\"x\\u00e9\",\n \"a\":null}\n",
       std::vector<json::RawMember>{{"a", "[1, 2.50]"}, {"b", R"("x\u00e9")"}, {"a", "null"}}},
      {R"({"\u0041":{"n":{}}})", std::vector<json::RawMember>{{"A", R"({"n":{}})"}}},
      {"{}", std::vector<json::RawMember>{}},
      {R"(["a",1])", std::nullopt},
      {R"({"a":1} x)", std::nullopt},
      {R"({"a":01})", std::nullopt},
      {"{\"a\":\"\xFF\"}", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(json::read_raw_members(c.text), c.members) << c.text;
}

}  // namespace
}  // namespace somarel::startup
