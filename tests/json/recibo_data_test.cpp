/*
 * Tests read_recibo_data, which reads a receipt record from JSON text into ReciboData. The record
 * is either an object with twelve required keys plus optional ones that default when absent, or an
 * array in table order (fourteen or twenty-nine values here). Its line lists hold ReciboLinha
 * entries, each an object or a positional array in which every field is optional. Unknown keys are
 * skipped at any depth, and every error is a message with a line and column, checked here byte for
 * byte.
 */
#include <string>

#include <gtest/gtest.h>

#include "plugins/escpos/recibo_data.h"

namespace somarel::escpos {
namespace {

// The twelve keys a receipt must carry, with plain values.
const std::string kRequired =
    R"("loja":"Lumeira","data":"2026-03-14","operador":"Ana","turno":"Noite",)"
    R"("saldo_troco":100,"fechamento":250.5,"saldo_esperado":300,"diferenca":-1.5,)"
    R"("credito":150,"debito":20.25,"alimentacao":0,"voucher":5)";

// Wraps the required keys and any extra text in one object; the extra text must start with a
// comma.
std::string record(const std::string& more = "") {
  return "{" + kRequired + more + "}";
}

// The page's record: 28 of the 29 keys and keys of its own.
TEST(JsonReciboData, ReadsThePagesRecord) {
  // Keys outside ReciboData, including uuid and the nested cartoes_credito, are skipped.
  // total_operado, the one key missing, reads as 0, and a line's absent valor stays empty.
  const std::string text = record(
      R"(,"sys_total":475.25,"sangrias":10,"despesas":25.5,"vales":0,)"
      R"("areceber":0,"pixcnpj":30,"cancelamentos":2,)"
      R"("sangrias_arr":[{"hora":"10:00","retirada":10,"gerente":"Rui"}],)"
      R"("despesas_arr":[{"desc":"Energia","obs":"","valor":25.5}],)"
      R"("pixcnpj_arr":[{"nome":"X","valor":30}],"vales_arr":[{"nome":"","obs":"","valor":0}],)"
      R"("receber_arr":[],"cancelamentos_arr":[{"numero":"12","valor":2,"motivo":"erro"}],)"
      R"("observacoes":"linha 1\nlinha 2","clientes":42,"frango":-3,)"
      R"("uuid":"u-1","id_local":7,"cartoes_credito":[150,[1,{"a":null}]],)"
      R"("edited_at":null,"sync_status":"local")");
  Result<ReciboData> r = read_recibo_data(text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->loja, "Lumeira");
  EXPECT_EQ(r->turno, "Noite");
  EXPECT_DOUBLE_EQ(r->credito, 150.0);
  EXPECT_DOUBLE_EQ(r->diferenca, -1.5);
  EXPECT_DOUBLE_EQ(r->sys_total, 475.25);
  EXPECT_DOUBLE_EQ(r->total_operado, 0);
  ASSERT_EQ(r->sangrias_arr.size(), 1u);
  EXPECT_EQ(r->sangrias_arr[0].hora, "10:00");
  EXPECT_EQ(r->sangrias_arr[0].retirada, 10.0);
  EXPECT_FALSE(r->sangrias_arr[0].valor.has_value());
  EXPECT_EQ(r->despesas_arr[0].obs, "");
  EXPECT_TRUE(r->receber_arr.empty());
  EXPECT_EQ(r->cancelamentos_arr[0].numero, "12");
  EXPECT_EQ(r->observacoes, "linha 1\nlinha 2");
  EXPECT_EQ(r->clientes, 42);
  EXPECT_EQ(r->frango, -3);
}

TEST(JsonReciboData, DefaultsForMissingOptionalFields) {
  // Spaces, tabs and line breaks around the record are accepted.
  Result<ReciboData> r = read_recibo_data(" \t" + record() + "\r\n ");
  ASSERT_TRUE(r.ok()) << r.error();
  // Missing numbers read as 0, missing lists as empty and a missing observacoes as no value.
  EXPECT_DOUBLE_EQ(r->sys_total, 0);
  EXPECT_DOUBLE_EQ(r->cancelamentos, 0);
  EXPECT_TRUE(r->sangrias_arr.empty());
  EXPECT_TRUE(r->cancelamentos_arr.empty());
  EXPECT_FALSE(r->observacoes.has_value());
  EXPECT_EQ(r->clientes, 0);

  Result<ReciboData> nulls = read_recibo_data(record(R"(,"observacoes":null)"));
  ASSERT_TRUE(nulls.ok()) << nulls.error();
  EXPECT_FALSE(nulls->observacoes.has_value());
  // An empty string is kept as a present empty value, unlike null, which reads as absent.
  Result<ReciboData> empty = read_recibo_data(record(R"(,"observacoes":"")"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->observacoes, "");
}

// A skipped value may nest as deep as it likes.
TEST(JsonReciboData, SkipsUnknownKeysOfAnyDepth) {
  const int depth = 200000;
  // 200000 nested arrays under an unknown key are skipped with no depth limit, and the known
  // fields around them still read.
  std::string deep = std::string(depth, '[') + R"({"a":"b"})" + std::string(depth, ']');
  Result<ReciboData> r = read_recibo_data(record(",\"extra\":" + deep));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->loja, "Lumeira");
}

TEST(JsonReciboData, LinesInEitherForm) {
  // Array lines fill fields by position (desc, hora, nome, retirada, valor, and so on), so
  // ["Café"] sets only desc and each null leaves its place empty. Object lines skip unknown keys
  // and treat null as absent.
  Result<ReciboData> r = read_recibo_data(
      record(R"(,"vales_arr":[{},["Café"],[null,"9h",null,1.5,2],{"nome":null,"x":[1]}])"));
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->vales_arr.size(), 4u);
  const ReciboLinha& blank = r->vales_arr[0];
  EXPECT_FALSE(blank.desc || blank.hora || blank.nome || blank.retirada ||
               blank.valor || blank.obs || blank.gerente || blank.numero ||
               blank.motivo);
  EXPECT_EQ(r->vales_arr[1].desc, "Café");
  EXPECT_FALSE(r->vales_arr[1].hora.has_value());
  EXPECT_EQ(r->vales_arr[2].hora, "9h");
  EXPECT_EQ(r->vales_arr[2].retirada, 1.5);
  EXPECT_EQ(r->vales_arr[2].valor, 2.0);
  EXPECT_FALSE(r->vales_arr[3].nome.has_value());
}

TEST(JsonReciboData, ArrayForm) {
  // The first 14 values in table order; the rest take their defaults.
  Result<ReciboData> r = read_recibo_data(
      R"(["L","2026-01-02","Op","T",1,2,3,4,5,6,7,8,9,10])");
  ASSERT_TRUE(r.ok()) << r.error();
  // After the four strings come ten numbers: sys_total is the fifth (5), total_operado the sixth
  // and voucher the tenth. Later fields such as frango keep 0.
  EXPECT_EQ(r->operador, "Op");
  EXPECT_DOUBLE_EQ(r->sys_total, 5);
  EXPECT_DOUBLE_EQ(r->total_operado, 6);
  EXPECT_DOUBLE_EQ(r->voucher, 10);
  EXPECT_EQ(r->frango, 0);

  // The twenty-nine values are four strings, sixteen numbers, six lists, observacoes, then the
  // integers clientes (3) and frango (4); cancelamentos_arr is the sixth list.
  std::string all29 =
      R"(["L","D","O","T",1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,)"
      R"([],[],[],[],[],[{"numero":"1"}],"obs",3,4)";
  Result<ReciboData> full = read_recibo_data(all29 + "]");
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->cancelamentos_arr[0].numero, "1");
  EXPECT_EQ(full->observacoes, "obs");
  EXPECT_EQ(full->frango, 4);

  Result<ReciboData> extra = read_recibo_data(all29 + ",5]");
  // A thirtieth value is trailing characters at its own first byte, all29.size() + 2, just after
  // the comma. A comma before the closing bracket is a trailing comma at that bracket, the same
  // column.
  EXPECT_EQ(extra.error(), "trailing characters at line 1 column " +
                               std::to_string(all29.size() + 2));
  Result<ReciboData> comma = read_recibo_data(all29 + ",]");
  EXPECT_EQ(comma.error(), "trailing comma at line 1 column " +
                               std::to_string(all29.size() + 2));
}

TEST(JsonReciboData, ErrorTexts) {
  // i32 fields take integer text only. Any fraction or exponent, even 12.0, 1e2 or -0, makes a
  // float and is refused as a type. An integer outside i32 is "invalid value". A 20-digit integer
  // beyond the unsigned 64-bit range is read as a float first, so its message names 1e20.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"{}", "missing field `loja` at line 1 column 2"},
      {"{ \"loja\":\"a\" }", "missing field `data` at line 1 column 14"},
      {"[]", "invalid length 0, expected struct ReciboData with 29 elements at line 1 column 2"},
      {R"(["a","b","c","d"])",
       "invalid length 4, expected struct ReciboData with 29 elements at line 1 column 17"},
      {R"(["a","b","c","d",1,2,3,4])",
       "invalid length 10, expected struct ReciboData with 29 elements at line 1 column 25"},
      {R"(["a","b","c","d",1,2,3,4,5,6])",
       "invalid length 10, expected struct ReciboData with 29 elements at line 1 column 29"},
      {"null", "invalid type: null, expected struct ReciboData at line 1 column 4"},
      {"\"x\"", "invalid type: string \"x\", expected struct ReciboData at line 1 column 3"},
      {"5", "invalid type: integer `5`, expected struct ReciboData at line 1 column 1"},
      {R"({"loja":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"loja": 5})", "invalid type: integer `5`, expected a string at line 1 column 10"},
      {R"({"loja":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"loja":"a","loja":"b"})", "duplicate field `loja` at line 1 column 18"},
      {R"({"Loja":"a"})", "missing field `loja` at line 1 column 12"},
      {R"({"saldo_troco":"12,50"})",
       "invalid type: string \"12,50\", expected f64 at line 1 column 22"},
      {R"({"sys_total":null})", "invalid type: null, expected f64 at line 1 column 17"},
      {R"({"sys_total":1e999})", "number out of range at line 1 column 18"},
      {R"({"sys_total":[]})", "invalid type: sequence, expected f64 at line 1 column 13"},
      {R"({"sangrias_arr":null})",
       "invalid type: null, expected a sequence at line 1 column 20"},
      {R"({"sangrias_arr":{}})", "invalid type: map, expected a sequence at line 1 column 16"},
      {R"({"sangrias_arr":[null]})",
       "invalid type: null, expected struct ReciboLinha at line 1 column 21"},
      {R"({"sangrias_arr":[5]})",
       "invalid type: integer `5`, expected struct ReciboLinha at line 1 column 18"},
      {R"({"sangrias_arr":[{"valor":"5"}]})",
       "invalid type: string \"5\", expected f64 at line 1 column 29"},
      {R"({"sangrias_arr":[{"valor":null,"valor":1}]})",
       "duplicate field `valor` at line 1 column 38"},
      {R"({"sangrias_arr":[["a","b","c",1,2,"f","g","h","i","j"]]})",
       "trailing characters at line 1 column 51"},
      {R"({"sangrias_arr":[["a","b","c","d"]]})",
       "invalid type: string \"d\", expected f64 at line 1 column 33"},
      {R"({"sangrias_arr":[{}],})", "trailing comma at line 1 column 22"},
      {R"({"clientes":12.5})",
       "invalid type: floating point `12.5`, expected i32 at line 1 column 16"},
      {R"({"clientes":12.0})",
       "invalid type: floating point `12.0`, expected i32 at line 1 column 16"},
      {R"({"clientes":1e2})",
       "invalid type: floating point `100.0`, expected i32 at line 1 column 15"},
      {R"({"clientes":-0})",
       "invalid type: floating point `-0.0`, expected i32 at line 1 column 14"},
      {R"({"clientes":2147483648})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 22"},
      {R"({"clientes":-2147483649})",
       "invalid value: integer `-2147483649`, expected i32 at line 1 column 23"},
      {R"({"clientes":99999999999999999999})",
       "invalid type: floating point `1e20`, expected i32 at line 1 column 32"},
      {R"({"frango":"3"})", "invalid type: string \"3\", expected i32 at line 1 column 13"},
      {R"({"frango":null})", "invalid type: null, expected i32 at line 1 column 14"},
      {R"({"observacoes":5})",
       "invalid type: integer `5`, expected a string at line 1 column 16"},
      {R"({"observacoes":null,"observacoes":"x"})",
       "duplicate field `observacoes` at line 1 column 33"},
      {R"({"x":[1,{"y":[]}],"loja":5})",
       "invalid type: integer `5`, expected a string at line 1 column 26"},
      {R"({"x":[1,]})", "trailing comma at line 1 column 9"},
      {R"({"x":tru})", "expected ident at line 1 column 9"},
      {R"({"loja":"a\u00zz"})", "invalid escape at line 1 column 16"},
      {R"({"loja":"a\u0"})", "EOF while parsing a string at line 1 column 15"},
      {"{\"loja\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {R"({"loja" "a"})", "expected `:` at line 1 column 9"},
      {R"({"loja":"a" "data"})", "expected `,` or `}` at line 1 column 13"},
      {R"({"loja":"a",)", "EOF while parsing a value at line 1 column 12"},
      {R"({"loja":"a")", "EOF while parsing an object at line 1 column 11"},
      {R"({"sangrias_arr":[{})", "EOF while parsing a list at line 1 column 19"},
  };
  // A missing field is reported at the closing brace (`{ "loja":"a" }` at 14). A wrong-typed value
  // is reported at its last byte (`{"loja": 5}` at 10, one more than without the space), and a
  // short record array at its closing bracket. Key names match case-sensitively, so "Loja" leaves
  // loja missing, and an unknown key before loja is skipped before loja's fault is found.
  for (const auto& c : cases) {
    Result<ReciboData> r = read_recibo_data(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

TEST(JsonReciboData, ErrorsAtTheEndOfAFullRecord) {
  std::string without_voucher = record();
  // Erasing 12 bytes removes `,"voucher":5` (comma, 9-byte key, colon, digit), and the missing
  // field is named at the closing brace, the last column.
  without_voucher.erase(without_voucher.find(",\"voucher\":5"), 12);
  EXPECT_EQ(read_recibo_data(without_voucher).error(),
            "missing field `voucher` at line 1 column " +
                std::to_string(without_voucher.size()));

  const std::string full = record();
  EXPECT_EQ(read_recibo_data(full + "  x").error(),
            "trailing characters at line 1 column " +
                std::to_string(full.size() + 3));
  EXPECT_EQ(read_recibo_data(full + "\n}").error(),
            "trailing characters at line 2 column 1");
  // A key is matched after its escapes are decoded.
  std::string escaped = full;
  escaped.replace(escaped.find("\"loja\""), 6, "\"lo\\u006aa\"");
  EXPECT_TRUE(read_recibo_data(escaped).ok());
}

TEST(JsonReciboData, IntegersAndNumbers) {
  // i32 fields accept both ends of their range, and an f64 field takes an integer too large for 64
  // bits as a double.
  Result<ReciboData> r = read_recibo_data(record(
      R"(,"clientes":-2147483648,"frango":2147483647,"sys_total":123456789012345678901234567890)"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->clientes, -2147483648);
  EXPECT_EQ(r->frango, 2147483647);
  EXPECT_DOUBLE_EQ(r->sys_total, 1.2345678901234568e29);
}

// A comma just before a closing brace or bracket is a trailing comma, in a
// skipped value as in a field the record knows, at the closing byte.
TEST(JsonReciboData, TrailingCommasInSkippedValuesAreTrailingCommas) {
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
  // Each record fails at its trailing comma before the end of the object is reached, so no
  // missing-field message replaces it.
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
  // Unknown keys may come before the required ones, with nested lists and objects, and are
  // skipped.
  EXPECT_TRUE(skipped.ok()) << skipped.error();
}

}  // namespace
}  // namespace somarel::escpos
