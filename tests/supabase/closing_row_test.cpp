// The hosted row built from the page's closing record.
#include <gtest/gtest.h>

#include "plugins/supabase/closing_row.h"

namespace somarel::supabase {
namespace {

json::Value parse(const char* text) { return json::Value::parse(text); }

// Each case parses the record, builds the row, and checks the shop slug, the key (both in the
// struct and in the row), the shift, the column count, and that dados holds the input unchanged.
// Traced from the table: "Pão Quente" becomes "pao_quente", but operador "Gerência" keeps its
// accent and only loses case and spaces. A missing or non-text loja gives "lumeira", while an
// empty one stays "". A missing turno gives "manha", while "" and "fim de semana" pass through as
// they are.
TEST(SupabaseClosingRow, KeysFromShopDateOperatorAndShift) {
  struct Case {
    const char* estado;
    const char* loja;
    const char* id;
    const char* turno;
  };
  // The last four cases show that a non-empty text id_fechamento is used as given, even when its
  // date differs from data. An empty, numeric or null id_fechamento falls back to the built key.
  const Case cases[] = {
      {R"({"loja":"Lumeira","data":"2026-06-11","operador":"Operador 1","turno":"Manhã"})",
       "lumeira", "lumeira_2026-06-11_operador_1", "manha"},
      {R"({"loja":"Pão Quente","data":"2026-06-11","operador":"Gerência","turno":"Noite"})",
       "pao_quente", "pao_quente_2026-06-11_gerência", "noite"},
      {R"({"data":"d","operador":"o"})", "lumeira", "lumeira_d_o", "manha"},
      {R"({"loja":7,"turno":""})", "lumeira", "lumeira__", ""},
      {R"({"loja":"","turno":"fim de semana"})", "", "__", "fim de semana"},
      {R"({"loja":"ÁGUA Viva","operador":"ANA"})", "agua_viva", "agua_viva__ana", "manha"},
      {"null", "lumeira", "lumeira__", "manha"},
      {R"("texto")", "lumeira", "lumeira__", "manha"},
      // A record that carries the key of the row it was taken from is
      // written under that key; an empty or non-text key is built.
      {R"({"loja":"Lumeira","data":"2026-06-12","operador":"Ana Paula","id_fechamento":"lumeira_2026-06-11_ana"})",
       "lumeira", "lumeira_2026-06-11_ana", "manha"},
      {R"({"loja":"Lumeira","data":"d","operador":"Ana Paula","id_fechamento":""})", "lumeira", "lumeira_d_ana_paula",
       "manha"},
      {R"({"loja":"Lumeira","data":"d","operador":"o","id_fechamento":17})", "lumeira", "lumeira_d_o", "manha"},
      {R"({"loja":"Lumeira","data":"d","operador":"o","id_fechamento":null})", "lumeira", "lumeira_d_o", "manha"},
  };
  for (const auto& c : cases) {
    WebClosingRow built = build_web_closing_row(parse(c.estado));
    EXPECT_EQ(built.row["loja"], c.loja) << c.estado;
    EXPECT_EQ(built.id_fechamento, c.id) << c.estado;
    EXPECT_EQ(built.row["id_fechamento"], c.id) << c.estado;
    EXPECT_EQ(built.row["turno"], c.turno) << c.estado;
    // The row has 31 columns for every input, including null and a bare string, so missing fields
    // are filled rather than left out.
    EXPECT_EQ(built.row.size(), 31u) << c.estado;
    EXPECT_EQ(built.row["dados"], parse(c.estado));
  }
}

// Money columns come out as doubles. Text such as "12,50", null and arrays read as 0.0. The short
// keys fd, fc and fr feed fechamento_dinheiro, fechamento_cartoes and fechamento_areceber, and a
// negative value is kept. Integer columns accept only integer JSON numbers.
TEST(SupabaseClosingRow, NumberAndIntegerRules) {
  WebClosingRow built = build_web_closing_row(parse(
      R"({"saldo_troco":150,"credito":"12,50","debito":null,"alimentacao":[1],
          "clientes":12,"frango":12.0,"vendas":99.9,"saldo_esperado":321.5,
          "fd":1,"fc":2.5,"fr":-3})"));
  const json::Value& row = built.row;
  // The input 150 is an integer literal, yet the column is stored as a float number.
  EXPECT_TRUE(row["saldo_troco"].is_number_float());
  EXPECT_EQ(row["saldo_troco"].get<double>(), 150.0);
  EXPECT_EQ(row["saldo_credito"].get<double>(), 0.0);
  EXPECT_EQ(row["saldo_debito"].get<double>(), 0.0);
  EXPECT_EQ(row["saldo_alimentacao"].get<double>(), 0.0);
  EXPECT_EQ(row["saldo_esperado"].get<double>(), 321.5);
  EXPECT_EQ(row["fechamento_dinheiro"].get<double>(), 1.0);
  EXPECT_EQ(row["fechamento_cartoes"].get<double>(), 2.5);
  EXPECT_EQ(row["fechamento_areceber"].get<double>(), -3.0);
  EXPECT_TRUE(row["clientes"].is_number_integer());
  EXPECT_EQ(row["clientes"].get<int64_t>(), 12);
  // frango was sent as 12.0, which is a float JSON number, so it counts as non-integer and becomes
  // 0.
  EXPECT_EQ(row["frango"].get<int64_t>(), 0);
  EXPECT_EQ(row["observacoes"], "");
  EXPECT_EQ(build_web_closing_row(parse(R"({"clientes":12.5})")).row["clientes"], 0);
  // This is the largest unsigned 64-bit value, which does not fit int64, so it reads as 0 like any
  // other unusable count.
  EXPECT_EQ(build_web_closing_row(parse(R"({"clientes":18446744073709551615})")).row["clientes"], 0);
}

// The page puts entry lists under vales and pixcnpj and sends no areceber:
// the balances then come from the list totals.
TEST(SupabaseClosingRow, BalancesFallBackToListTotals) {
  // When vales and pixcnpj are lists and areceber is absent, the saldo columns take total_vales,
  // total_pixcnpj and total_areceber: 20, 5.5 and 7.25.
  WebClosingRow page = build_web_closing_row(parse(
      R"({"vales":[{"nome":"Ana","obs":"","valor":20}],"pixcnpj":[{"nome":"x","valor":5.5}],
          "total_vales":20,"total_pixcnpj":5.5,"total_areceber":7.25})"));
  EXPECT_EQ(page.row["saldo_vales"].get<double>(), 20.0);
  EXPECT_EQ(page.row["saldo_pixcnpj"].get<double>(), 5.5);
  EXPECT_EQ(page.row["saldo_areceber"].get<double>(), 7.25);
  EXPECT_EQ(page.row["total_vales"].get<double>(), 20.0);

  // When these fields are plain numbers, the number wins over the total, even when it is zero.
  // areceber 0 gives 0.0 although total_areceber is 7.25.
  WebClosingRow numbers = build_web_closing_row(parse(
      R"({"vales":3,"pixcnpj":4,"areceber":0,"total_vales":20,"total_pixcnpj":5.5,"total_areceber":7.25})"));
  EXPECT_EQ(numbers.row["saldo_vales"].get<double>(), 3.0);
  EXPECT_EQ(numbers.row["saldo_pixcnpj"].get<double>(), 4.0);
  EXPECT_EQ(numbers.row["saldo_areceber"].get<double>(), 0.0);

  WebClosingRow none = build_web_closing_row(parse("{}"));
  EXPECT_EQ(none.row["saldo_vales"].get<double>(), 0.0);
}

// The written bytes are the same whatever the input key order, including inside the nested cartoes
// object.
TEST(SupabaseClosingRow, BodyBytesDoNotDependOnKeyOrder) {
  auto a = build_web_closing_row(parse(R"({"loja":"Lumeira","cartoes":{"pix":[1],"credito":[2]},"data":"x"})"));
  auto b = build_web_closing_row(parse(R"({"data":"x","cartoes":{"credito":[2],"pix":[1]},"loja":"Lumeira"})"));
  EXPECT_EQ(json::write(a.row), json::write(b.row));
}

}  // namespace
}  // namespace somarel::supabase
