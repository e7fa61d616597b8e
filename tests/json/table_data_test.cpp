/*
 * Checks the JSON reading and writing of the two stored records: TableData, with six row lists,
 * and CartaoData, with four, both built from TableRow. Writing emits the list names and each row's
 * five named members in a fixed order, with absent values as null. Unknown row members are carried
 * in an extra map and written after the named ones, in key order. Reading accepts either an object
 * keyed by list name or a positional array. Each failure must give one exact error text ending in
 * its line and column.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "plugins/storage/table_data.h"

namespace somarel::storage {
namespace {

// Builds a row with only valor set; the other named members stay empty and are written as null.
TableRow valor_row(double v) {
  TableRow row;
  row.valor = v;
  return row;
}

TEST(JsonTableData, WritesTheStoredTextExactly) {
  TableData tabelas;
  TableRow energia;
  energia.valor = 25.50;
  energia.descricao = "Energia";
  tabelas.despesas.push_back(energia);
  CartaoData cartoes;
  cartoes.credito.push_back(valor_row(150));
  // The expected text fixes the list order sangrias, despesas, pixcnpj, vales, areceber,
  // cancelamentos and the member order retirada, valor, descricao, motivo, cliente. An empty list
  // still appears as [].
  EXPECT_EQ(write_table_data(tabelas),
            R"({"sangrias":[],"despesas":[{"retirada":null,"valor":25.5,"descricao":"Energia","motivo":null,"cliente":null}],"pixcnpj":[],"vales":[],"areceber":[],"cancelamentos":[]})");
  // A whole double keeps a fraction, so 150 is written as 150.0, while 25.50 comes out as 25.5.
  EXPECT_EQ(write_cartao_data(cartoes),
            R"({"credito":[{"retirada":null,"valor":150.0,"descricao":null,"motivo":null,"cliente":null}],"debito":[],"alimentacao":[],"voucher":[]})");
  EXPECT_EQ(write_table_data(TableData{}),
            R"({"sangrias":[],"despesas":[],"pixcnpj":[],"vales":[],"areceber":[],"cancelamentos":[]})");
  EXPECT_EQ(write_cartao_data(CartaoData{}),
            R"({"credito":[],"debito":[],"alimentacao":[],"voucher":[]})");
}

TEST(JsonTableData, RowNumberFormsAndExtra) {
  const struct {
    double value;
    const char* valor;
  } cases[] = {
      {150, "150.0"}, {1e16, "1e+16"}, {0.00001, "0.00001"}, {0.000001, "1e-6"},
      {std::nan(""), "null"}, {std::numeric_limits<double>::infinity(), "null"},
  };
  // Each value goes into a debito row and is searched for followed by a comma, since valor is
  // never the last member, and is then read back. Finite values must return equal, while NaN and
  // infinity, written as null, come back as an absent valor.
  for (const auto& c : cases) {
    CartaoData cartoes;
    cartoes.debito.push_back(valor_row(c.value));
    const std::string text = write_cartao_data(cartoes);
    EXPECT_NE(text.find(std::string("\"valor\":") + c.valor + ","),
              std::string::npos)
        << text;
    Result<CartaoData> back = parse_cartao_data(text);
    ASSERT_TRUE(back.ok()) << back.error();
    if (std::isfinite(c.value)) {
      EXPECT_EQ(back->debito[0].valor, c.value);
    } else {
      EXPECT_FALSE(back->debito[0].valor.has_value());
    }
  }

  TableRow row;
  row.motivo = "a\"b\n";
  row.extra["hora"] = "10:00";
  // Nested extra values are written with object keys sorted, so z:1,a:[2.0] becomes a:[2.0],z:1,
  // and 2.0 keeps its fraction.
  row.extra["n"] = json::Value::parse(R"({"z":1,"a":[2.0]})");
  json::ObjectWriter out;
  // write_table_rows appends one named array member to an ObjectWriter; the motivo text shows that
  // the quote and the line feed are escaped.
  write_table_rows(out, "k", {row});
  EXPECT_EQ(out.finish(),
            R"({"k":[{"retirada":null,"valor":null,"descricao":null,"motivo":"a\"b\n","cliente":null,"hora":"10:00","n":{"a":[2.0],"z":1}}]})");
}

TEST(JsonTableData, ReadsBothForms) {
  // The array form is positional: six arrays in the writer's list order, with blanks allowed
  // around them.
  Result<TableData> arrays = parse_table_data(" [[],[],[],[],[],[]]\n");
  ASSERT_TRUE(arrays.ok()) << arrays.error();
  EXPECT_TRUE(arrays->sangrias.empty());

  // Member order is free in the object form, and an unknown top-level member such as observacoes
  // does not make the read fail.
  Result<TableData> obj = parse_table_data(
      R"({"cancelamentos":[{"valor":2,"motivo":"erro","cliente":null}],"areceber":[],)"
      R"("vales":[],"pixcnpj":[],"observacoes":{"x":[1,2]},"despesas":[],)"
      R"("sangrias":[{"retirada":10.5,"hora":"9h","hora":"10h","Valor":3}]})");
  ASSERT_TRUE(obj.ok()) << obj.error();
  ASSERT_EQ(obj->cancelamentos.size(), 1u);
  EXPECT_EQ(obj->cancelamentos[0].valor, 2.0);
  EXPECT_EQ(obj->cancelamentos[0].motivo, "erro");
  EXPECT_FALSE(obj->cancelamentos[0].cliente.has_value());
  const TableRow& s = obj->sangrias[0];
  EXPECT_EQ(s.retirada, 10.5);
  EXPECT_FALSE(s.valor.has_value());
  // The two hora members collapse to one, and Valor lands in extra because names are matched with
  // case, which leaves two extras.
  ASSERT_EQ(s.extra.size(), 2u);
  EXPECT_EQ(s.extra.at("hora"), "10h");  // the later one replaces
  EXPECT_EQ(s.extra.at("Valor"), 3);
  // Written again, the extra members follow the five named ones.
  const std::string again = write_table_data(*obj);
  // Extras come out in byte order of their keys, so Valor precedes hora.
  EXPECT_TRUE(again.starts_with(
      R"({"sangrias":[{"retirada":10.5,"valor":null,"descricao":null,"motivo":null,"cliente":null,"Valor":3,"hora":"10h"}],)"))
      << again;

  Result<CartaoData> cartoes =
      parse_cartao_data(R"({"voucher":[{"valor":1}],"credito":[],"debito":[],"alimentacao":[]})");
  ASSERT_TRUE(cartoes.ok()) << cartoes.error();
  EXPECT_EQ(cartoes->voucher[0].valor, 1.0);

  // read_table_rows reads one array from a shared Reader and stops after it, leaving the trailing
  // comma to the caller instead of failing on it. An empty object still counts as a row.
  json::Reader reader(R"( [{"cliente":"Rui"},{}] ,)");
  Result<std::vector<TableRow>> rows = read_table_rows(reader);
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].cliente, "Rui");
}

// Columns count from 1 and point where the reader stopped. For {}, the missing field is reported
// at column 2, the closing brace, and the empty text reports column 0.
TEST(JsonTableData, ErrorTexts) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"{}", "missing field `sangrias` at line 1 column 2"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"null", "invalid type: null, expected struct TableData at line 1 column 4"},
      {"[[],[],[],[],[]]",
       "invalid length 5, expected struct TableData with 6 elements at line 1 column 16"},
      {"[[],[],[],[],[],[],[]]", "trailing characters at line 1 column 20"},
      {"[[],[],[],[],[],[]] x", "trailing characters at line 1 column 21"},
      {R"({"sangrias":null})", "invalid type: null, expected a sequence at line 1 column 16"},
      {R"({"sangrias":[[]]})",
       "invalid type: sequence, expected struct TableRow at line 1 column 13"},
      {R"({"sangrias":[null]})",
       "invalid type: null, expected struct TableRow at line 1 column 17"},
      {R"({"sangrias":[{"valor":"12"}]})",
       "invalid type: string \"12\", expected f64 at line 1 column 26"},
      {R"({"sangrias":[{"descricao":1}]})",
       "invalid type: integer `1`, expected a string at line 1 column 27"},
      {R"({"sangrias":[{"valor":1,"valor":2}]})",
       "duplicate field `valor` at line 1 column 31"},
      {R"({"sangrias":[],"sangrias":[]})", "duplicate field `sangrias` at line 1 column 25"},
      {R"({"sangrias":[{"x":[1,]}]})", "trailing comma at line 1 column 22"},
      // An extra member is kept whole, so its nesting is bounded.
      {R"({"sangrias":[{"x":)" + std::string(130, '['),
       "recursion limit exceeded at line 1 column 143"},
  };
  // In the recursion case the error lands at column 143, the 125th of the 130 brackets. With the
  // three levels already open, that bracket is the 128th nesting level.
  for (const auto& c : cases) {
    Result<TableData> r = parse_table_data(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
  // CartaoData errors use the same forms with its own name and its count of four lists.
  EXPECT_EQ(parse_cartao_data("{}").error(),
            "missing field `credito` at line 1 column 2");
  EXPECT_EQ(parse_cartao_data("[[],[],[]]").error(),
            "invalid length 3, expected struct CartaoData with 4 elements at line 1 column 10");
  EXPECT_EQ(parse_cartao_data("true").error(),
            "invalid type: boolean `true`, expected struct CartaoData at line 1 column 4");
}

}  // namespace
}  // namespace somarel::storage
