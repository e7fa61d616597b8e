// Reading stored closings: the list, the two lookups and the count, on rows
// written by the save and on rows that another program put or damaged.
#include <gtest/gtest.h>

#include "plugins/storage/read_closings.h"
#include "plugins/storage/save_closing.h"
#include "plugins/storage/storage_commands.h"
#include "plugins/storage/utf8_check.h"
#include "store_fixture.h"

namespace somarel::storage {
namespace {

using testing::page_estado;
using testing::StoreTest;

// Exercises listar_fechamentos, buscar_fechamento_por_id, carregar_rascunho and pendentes_sync
// against rows written either by salvar_fechamento or directly through StorageRead::insert. The
// helpers turn each command's Result into its written JSON, or into "error: " plus the error text,
// so one string comparison covers both outcomes. Other cases cover utf8_error's messages, list
// order and limit, draft choice by update time, totals over the stored JSON lists, unreadable
// JSON, infinite amounts, and damaged columns whose type error every loading command reports. In
// kExampleTabelas the sangria has no valor, so the example view's total_sangrias stays -0.0.
const std::string kExampleTabelas =
    R"({"sangrias":[{"retirada":30.0,"valor":null,"descricao":null,"motivo":null,"cliente":null}],)"
    R"("despesas":[{"retirada":null,"valor":25.5,"descricao":"Energia","motivo":null,"cliente":null}],)"
    R"("pixcnpj":[],"vales":[],"areceber":[],"cancelamentos":[]})";
// The two credito entries hold 10 and 20, yet the view reports credito 10.0: a card reads only the
// first entry that has a value, not the sum.
const std::string kExampleCartoes =
    R"({"credito":[{"retirada":null,"valor":10.0,"descricao":null,"motivo":null,"cliente":null},)"
    R"({"retirada":null,"valor":20.0,"descricao":null,"motivo":null,"cliente":null}],)"
    R"("debito":[],"alimentacao":[],"voucher":[]})";

class StorageRead : public StoreTest {
 protected:
  // Inserts a row directly, as another program (or an older version)
  // might have; `values` are SQL expressions for the columns after the key.
  void insert(int64_t id, const std::string& uuid, const std::string& loja,
              const std::string& data, const std::string& operador,
              const std::string& rest =
                  "100, 150, 50, '{}', '{}', 'local', '2024-05-01 10:00:00', "
                  "'2024-05-01T10:00:00.000Z'") {
    // Values are pasted into the SQL text, so arguments must not hold quotes. turno is always
    // 'tarde'. The default rest gives saldo_troco 100, saldo_esperado 150, fechamento 50, empty
    // JSON objects, status 'local', a creation time in SQLite's form and an update time in the
    // store's form.
    std::string sql =
        "INSERT INTO fechamentos (id, uuid, loja, data, operador, turno, saldo_troco, "
        "saldo_esperado, fechamento, tabelas_json, cartoes_json, sync_status, criado_em, "
        "atualizado_em) VALUES (" +
        std::to_string(id) + ", '" + uuid + "', '" + loja + "', '" + data + "', '" + operador +
        "', 'tarde', " + rest + ")";
    // exec answers the empty text on success and the error text otherwise.
    ASSERT_EQ(raw_->exec(sql), "") << sql;
  }
  void insert_example() {
    insert(7, "a1", "Lumeira", "2024-05-01", "op1",
           "100, 150, 50, '" + kExampleTabelas + "', '" + kExampleCartoes +
               "', 'local', '2024-05-01 10:00:00', '2024-05-01T10:00:00.000Z'");
  }
  // The default limit of 50 is the same one the router applies when limite is absent.
  std::string list_text(const std::string& loja, int64_t limite = 50) {
    auto listed = listar_fechamentos(*db_, loja, limite);
    return listed.ok() ? write_closing_summaries(*listed) : "error: " + listed.error();
  }
  std::string by_id_text(int64_t id) {
    auto found = buscar_fechamento_por_id(*db_, id);
    return found.ok() ? write_optional_closing_view(*found) : "error: " + found.error();
  }
  std::string draft_text(const std::string& loja, const std::string& data) {
    auto found = carregar_rascunho(*db_, loja, data);
    return found.ok() ? write_optional_closing_view(*found) : "error: " + found.error();
  }
  std::string pending_text() {
    auto count = pendentes_sync(*db_);
    return count.ok() ? std::to_string(*count) : "error: " + count.error();
  }
};

// The decoder's message names the valid prefix and the ill-formed piece
// after it, or the sequence the text ends inside.
TEST(StorageUtf8, ErrorNamesWhereAndHowLong) {
  // The index is the length in bytes of the valid prefix. The count is how many bytes of the bad
  // sequence were taken before it failed. "incomplete" appears only when the text ends inside a
  // sequence that was valid so far.
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"op\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xC3\xA7\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"a\xE2\x82" "b", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xF0\x9F\x98" "!", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"A\xC3", "incomplete utf-8 byte sequence from index 1"},
      {"ab\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_error(c.bytes), c.error) << c.bytes;
  // A text made only of well-formed multi-byte sequences gives no error.
  EXPECT_EQ(utf8_error("a\xC3\xA7\xF4\x8F\xBF\xBF"), std::nullopt);
}

TEST_F(StorageRead, EmptyTableAnswersEmptyListNullAndZero) {
  EXPECT_EQ(list_text("Lumeira"), "[]");
  EXPECT_EQ(by_id_text(1), "null");
  EXPECT_EQ(draft_text("Lumeira", "2024-05-01"), "null");
  // With no rows, the count answers 0, not an error.
  EXPECT_EQ(pending_text(), "0");
}

TEST_F(StorageRead, ExampleRowAnswersByteForByte) {
  insert_example();
  // Keys come out sorted. diferenca is fechamento minus saldo_esperado: 50 - 150 = -100.0. Only
  // the described despesa is listed, and total_despesas sums its valor, 25.5.
  EXPECT_EQ(by_id_text(7),
            R"({"cartoes":{"alimentacao":0.0,"cancelamentos":0.0,"credito":10.0,"debito":0.0,"voucher":0.0},)"
            R"("data":"2024-05-01","despesas":[{"desc":"Energia","valor":25.5}],"diferenca":-100.0,)"
            R"("fechamento":50.0,"id_local":7,"loja":"Lumeira","observacoes":"","operador":"op1",)"
            R"("receber":[],"saldo_esperado":150.0,"saldo_troco":100.0,"sync_status":"local",)"
            R"("total_despesas":25.5,"total_sangrias":-0.0,"turno":"tarde","uuid":"a1","vales":0.0})");
  // The list carries a summary with fewer fields than the full view, and amounts are written as
  // doubles.
  EXPECT_EQ(list_text("Lumeira"),
            R"([{"data":"2024-05-01","id":7,"operador":"op1","saldo_esperado":150.0,)"
            R"("sync_status":"local","turno":"tarde","uuid":"a1"}])");
  // The example row's status is "local", so it is counted as pending.
  EXPECT_EQ(pending_text(), "1");
}

TEST_F(StorageRead, SavedPageRecordReadsBack) {
  auto saved = salvar_fechamento(*db_, page_estado("u-1"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  const std::string view =
      R"({"cartoes":{"alimentacao":0.0,"cancelamentos":0.0,"credito":10.0,"debito":5.5,"voucher":7.0},)"
      R"("data":"2024-05-01","despesas":[{"desc":"Energia","valor":25.5}],"diferenca":-100.0,)"
      R"("fechamento":250.5,"id_local":1,"loja":"Lumeira","observacoes":"","operador":"op1",)"
      R"("receber":[{"desc":"Cliente A","valor":15.25}],"saldo_esperado":350.5,"saldo_troco":100.0,)"
      R"("sync_status":"local","total_despesas":25.5,"total_sangrias":-0.0,"turno":"tarde",)"
      R"("uuid":"u-1","vales":0.0})";
  // The saved row is also the draft for its shop and date, and both lookups write the same view.
  EXPECT_EQ(by_id_text(saved->id), view);
  EXPECT_EQ(draft_text("Lumeira", "2024-05-01"), view);
}

TEST_F(StorageRead, ListOrderLimitAndShop) {
  insert(1, "a", "Lumeira", "2024-05-01", "op1");
  insert(2, "b", "Lumeira", "2024-05-03", "op1");
  insert(3, "c", "Lumeira", "2024-05-01", "op2");
  insert(4, "d", "Ortelha", "2024-05-09", "op1");
  auto ids = [&](int64_t limite) {
    auto listed = listar_fechamentos(*db_, "Lumeira", limite);
    std::string out;
    if (!listed.ok()) return "error: " + listed.error();
    for (const auto& item : *listed) out += std::to_string(item.id);
    return out;
  };
  // Rows come newest date first, and rows on the same date come higher id first: 2 (05-03), then 3
  // and 1 (both 05-01). A limit of -1 returns every row and 0 returns none.
  EXPECT_EQ(ids(50), "231");  // newest date first, then the later row
  EXPECT_EQ(ids(2), "23");
  EXPECT_EQ(ids(-1), "231");
  EXPECT_EQ(ids(0), "");
  // The shop must match exactly, case included.
  EXPECT_EQ(list_text("lumeira"), "[]");  // exact text, case included
}

TEST_F(StorageRead, DraftIsTheLastSavedOfShopAndDateAnsweredAsLocal) {
  insert(1, "a", "Lumeira", "2024-05-01", "op1",
         "1, 1, 0, '{}', '{}', 'synced', 'x', '2024-05-01T10:00:00.000Z'");
  insert(2, "b", "Lumeira", "2024-05-01", "op2",
         "2, 2, 0, '{}', '{}', 'synced', 'x', '2024-05-01T12:00:00.000Z'");
  insert(3, "c", "Lumeira", "2024-05-01", "op3",
         "3, 3, 0, '{}', '{}', 'synced', 'x', '2024-05-01T11:00:00.000Z'");
  auto draft = carregar_rascunho(*db_, "Lumeira", "2024-05-01");
  ASSERT_TRUE(draft.ok() && draft->has_value());
  // Row "b" has the latest update time (12:00), so it wins over the higher id 3 with 11:00. The
  // stored 'synced' is still answered as "local".
  EXPECT_EQ((*draft)->uuid, "b");
  EXPECT_EQ((*draft)->sync_status, "local");
  // The date must match the stored text exactly, so another date format finds nothing.
  EXPECT_EQ(draft_text("Lumeira", "01/05/2024"), "null");
  EXPECT_EQ(draft_text("LUMEIRA", "2024-05-01"), "null");
}

TEST_F(StorageRead, StatusTextsAsListedLookedUpAndCounted) {
  const char* statuses[] = {"synced", "Error", "error", "local", "syncing", ""};
  int64_t id = 1;
  for (const char* status : statuses) {
    insert(id, "u" + std::to_string(id), "Lumeira", "2024-05-0" + std::to_string(id), "op1",
           std::string("1, 1, 1, '{}', '{}', '") + status + "', 'x', 'y'");
    ++id;
  }
  // A limit of -1 lists all six rows, stored on dates 05-01 to 05-06 with ids 1 to 6.
  auto listed = listar_fechamentos(*db_, "Lumeira", -1);
  ASSERT_TRUE(listed.ok()) << listed.error();
  std::string texts;
  for (const auto& item : *listed) texts += item.sync_status + ",";
  // Newest date first: "", syncing, local, error, Error, synced.
  EXPECT_EQ(texts, "local,syncing,local,error,local,synced,");
  // The id lookup reports the stored "synced" as it is, while the draft below answers "local" for
  // the same row.
  auto synced = buscar_fechamento_por_id(*db_, 1);
  ASSERT_TRUE(synced.ok() && synced->has_value());
  EXPECT_EQ((*synced)->sync_status, "synced");
  auto draft = carregar_rascunho(*db_, "Lumeira", "2024-05-01");
  ASSERT_TRUE(draft.ok() && draft->has_value());
  EXPECT_EQ((*draft)->sync_status, "local");
  EXPECT_EQ(pending_text(), "2");  // "error" and "local" only, as stored
}

// Worked sums: total_sangrias is 2.5 because the null valor is skipped. total_despesas is 4.5 + 1
// = 5.5, but only the two described despesas are listed, the one without valor as null. credito is
// 20.0 because the first entry with a value wins over 30. debito [{}] gives 0.0, and areceber's
// extra "hora" is dropped.
TEST_F(StorageRead, SumsFirstCardValuesAndDescribedRows) {
  const std::string tabelas =
      R"({"sangrias":[{"retirada":30,"valor":null},{"valor":2.5}],)"
      R"("despesas":[{"valor":4.5},{"descricao":"Gas","valor":1},{"descricao":"Sem valor"}],)"
      R"("pixcnpj":[],"vales":[{"descricao":"V","valor":99}],)"
      R"("areceber":[{"descricao":"Ana","cliente":"Ana","valor":3,"hora":"x"}],"cancelamentos":[]})";
  const std::string cartoes =
      R"({"credito":[{"valor":null},{"valor":20},{"valor":30}],"debito":[{}],)"
      R"("alimentacao":[{"valor":1e16}],"voucher":[]})";
  insert(1, "a", "Lumeira", "2024-05-01", "op1",
         "0, 0, 0, '" + tabelas + "', '" + cartoes + "', 'local', 'x', 'y'");
  EXPECT_EQ(by_id_text(1),
            R"({"cartoes":{"alimentacao":1e+16,"cancelamentos":0.0,"credito":20.0,"debito":0.0,"voucher":0.0},)"
            R"("data":"2024-05-01","despesas":[{"desc":"Gas","valor":1.0},{"desc":"Sem valor","valor":null}],)"
            R"("diferenca":0.0,"fechamento":0.0,"id_local":1,"loja":"Lumeira","observacoes":"",)"
            R"("operador":"op1","receber":[{"desc":"Ana","valor":3.0}],"saldo_esperado":0.0,)"
            R"("saldo_troco":0.0,"sync_status":"local","total_despesas":5.5,"total_sangrias":2.5,)"
            R"("turno":"tarde","uuid":"a","vales":0.0})");
}

// Text that is not JSON, the wrong JSON shape, a text valor and trailing bytes after valid JSON
// all read as empty lists and zero card values, not as errors. The column amounts still give
// diferenca 2 - 4 = -2.0.
TEST_F(StorageRead, UnreadableListTextsLoadAsEmptyRecords) {
  struct Case {
    const char* tabelas;
    const char* cartoes;
  } cases[] = {
      {"{}", "{}"},  // the column defaults
      {"not json", "[[],[],[]]"},
      {R"({"sangrias":[],"despesas":[{"valor":"25"}],"pixcnpj":[],"vales":[],"areceber":[],"cancelamentos":[]})",
       R"({"credito":[{"valor":10}],"debito":[],"alimentacao":[],"voucher":[]} x)"},
  };
  int64_t id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tabelas);
    insert(id, "u" + std::to_string(id), "Lumeira", "2024-05-0" + std::to_string(id), "op1",
           std::string("10, 4, 2, '") + c.tabelas + "', '" + c.cartoes + "', 'local', 'x', 'y'");
    EXPECT_EQ(by_id_text(id),
              R"({"cartoes":{"alimentacao":0.0,"cancelamentos":0.0,"credito":0.0,"debito":0.0,"voucher":0.0},)"
              R"("data":"2024-05-0)" + std::to_string(id) +
                  R"(","despesas":[],"diferenca":-2.0,"fechamento":2.0,"id_local":)" +
                  std::to_string(id) +
                  R"(,"loja":"Lumeira","observacoes":"","operador":"op1","receber":[],)"
                  R"("saldo_esperado":4.0,"saldo_troco":10.0,"sync_status":"local",)"
                  R"("total_despesas":-0.0,"total_sangrias":-0.0,"turno":"tarde","uuid":"u)" +
                  std::to_string(id) + R"(","vales":0.0})");
    ++id;
  }
}

// SQLite stores 9e999 as infinity, and JSON has no infinity, so the amount is written as null.
// diferenca, which is derived from it, is null too.
TEST_F(StorageRead, InfiniteAmountsAnswerNull) {
  insert(1, "a", "Lumeira", "2024-05-01", "op1",
         "100, 9e999, 50, '{}', '{}', 'local', 'x', 'y'");
  EXPECT_EQ(list_text("Lumeira"),
            R"([{"data":"2024-05-01","id":1,"operador":"op1","saldo_esperado":null,)"
            R"("sync_status":"local","turno":"tarde","uuid":"a"}])");
  auto view = by_id_text(1);
  EXPECT_NE(view.find(R"("diferenca":null)"), std::string::npos) << view;
  EXPECT_NE(view.find(R"("saldo_esperado":null)"), std::string::npos) << view;
}

// Zero, negative, next-after and extreme ids all answer null, not an error.
TEST_F(StorageRead, LookupOfAnAbsentIdIsNull) {
  insert_example();
  for (int64_t id : {int64_t{0}, int64_t{-7}, int64_t{8}, INT64_MAX, INT64_MIN}) {
    EXPECT_EQ(by_id_text(id), "null") << id;
  }
}

// A row damaged by another program: the column-type error of the first
// column that does not read, for every command that loads the row.
struct DamageCase {
  // The name is used as the parameterised test's name suffix and in its printout.
  const char* name;
  const char* update;  // SET clause applied to the example row
  const char* error;
  const char* pending = "1";  // the count reads no damaged column but the status
};

// gtest calls PrintTo to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class StorageReadDamaged : public StorageRead,
                           public ::testing::WithParamInterface<DamageCase> {};

// The index in each error is the column's position in the table, from id at 0 to atualizado_em at
// 13. The cases show the load reads the JSON columns and sync_status before the amounts and the
// uuid.
TEST_P(StorageReadDamaged, EveryLoadingCommandFailsWithTheColumnError) {
  insert_example();
  ASSERT_EQ(raw_->exec(std::string("UPDATE fechamentos SET ") + GetParam().update), "");
  const std::string expected = std::string("error: SQLite error: ") + GetParam().error;
  EXPECT_EQ(list_text("Lumeira"), expected);
  EXPECT_EQ(by_id_text(7), expected);
  EXPECT_EQ(draft_text("Lumeira", "2024-05-01"), expected);
  // pendentes_sync reads only the status, so it still counts the row unless the status itself is
  // damaged. In that case it answers "0", because the blob does not equal any counted status.
  EXPECT_EQ(pending_text(), GetParam().pending);
}

INSTANTIATE_TEST_SUITE_P(
    Storage, StorageReadDamaged,
    ::testing::Values(
        DamageCase{"TextInAmount", "saldo_troco = 'abc'",
                   "Invalid column type Text at index: 6, name: saldo_troco"},
        DamageCase{"BlobInText", "uuid = X'6131'", "Invalid column type Blob at index: 1, name: uuid"},
        DamageCase{"NotUtf8", "operador = CAST(X'6F70FF' AS TEXT)",
                   "Conversion error from type Text at index: 4, invalid utf-8 sequence of 1 bytes "
                   "from index 2"},
        DamageCase{"TruncatedUtf8", "atualizado_em = CAST(X'41C3' AS TEXT)",
                   "Conversion error from type Text at index: 13, incomplete utf-8 byte sequence "
                   "from index 1"},
        DamageCase{"JsonColumnsAreReadFirst", "fechamento = 'x', cartoes_json = X'00'",
                   "Invalid column type Blob at index: 10, name: cartoes_json"},
        DamageCase{"StatusBeforeId", "sync_status = X'00', uuid = X'00'",
                   "Invalid column type Blob at index: 11, name: sync_status", "0"},
        DamageCase{"AmountsBeforeTimes", "criado_em = X'00', fechamento = 'x'",
                   "Invalid column type Text at index: 8, name: fechamento"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace somarel::storage
