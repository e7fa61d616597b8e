// The receipt record's reader: what it refuses, and where it says so.
#include <gtest/gtest.h>

#include <string>

#include "plugins/escpos/recibo_data.h"

namespace somarel::escpos {
namespace {

// A comma just before a closing brace or bracket is a trailing comma, in a
// skipped value as in a field the record knows, at the closing byte.
TEST(ReciboReader, TrailingCommasInSkippedValuesAreTrailingCommas) {
  const struct {
    std::string record;
    std::string message;
  } cases[] = {
      {R"({"zz":[1,]})", "trailing comma at line 1 column 10"},
      {R"({"zz":{"a":1,}})", "trailing comma at line 1 column 14"},
      {R"({"zz":[1 , ] })", "trailing comma at line 1 column 12"},
      {R"({"zz":[[1,],2]})", "trailing comma at line 1 column 11"},
      {R"({"zz":{"a":{"b":[],}}})", "trailing comma at line 1 column 20"},
      {"{\"zz\":[1,\n]}", "trailing comma at line 2 column 1"},
      {R"({"sangrias_arr":[{"zz":[1,]}]})", "trailing comma at line 1 column 27"},
      // Elsewhere the reader says the same, at the same place.
      {R"({"sangrias_arr":[{},]})", "trailing comma at line 1 column 21"},
      {R"({"loja":"a",})", "trailing comma at line 1 column 13"},
      // A comma with no value before it is still no value.
      {R"({"zz":[,1]})", "expected value at line 1 column 8"},
      {R"({"zz":{,}})", "key must be a string at line 1 column 8"},
  };
  for (const auto& c : cases) {
    Result<ReciboData> read = read_recibo_data(c.record);
    ASSERT_FALSE(read.ok()) << c.record;
    EXPECT_EQ(read.error(), c.message) << c.record;
  }
  // Well-formed skipped values still read.
  Result<ReciboData> skipped = read_recibo_data(
      R"({"zz":[1,[],{}],"yy":{"a":[{"b":null}]},"loja":"L","data":"d","operador":"o",)"
      R"("turno":"t","saldo_troco":0,"fechamento":0,"saldo_esperado":0,"diferenca":0,)"
      R"("credito":0,"debito":0,"alimentacao":0,"voucher":0})");
  EXPECT_TRUE(skipped.ok()) << skipped.error();
}

}  // namespace
}  // namespace somarel::escpos
