// Saving a closing: the upsert on shop, date, operator and shift, its guard,
// the uuid rules and the record built from whatever the page sends.
#include <regex>

#include <gtest/gtest.h>

#include "plugins/storage/save_closing.h"
#include "plugins/storage/save_stamps.h"
#include "plugins/storage/storage_commands.h"
#include "store_fixture.h"

namespace somarel::storage {
namespace {

using testing::page_estado;
using testing::StoreTest;

const char* const kEmptyTabelas =
    R"({"sangrias":[],"despesas":[],"pixcnpj":[],"vales":[],"areceber":[],"cancelamentos":[]})";
const char* const kEmptyCartoes = R"({"credito":[],"debito":[],"alimentacao":[],"voucher":[]})";

bool is_uuid_v4(const std::string& text) {
  static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(text, form);
}

class StorageSave : public StoreTest {
 protected:
  std::string column(const std::string& name, int64_t id) {
    return raw_->scalar("SELECT " + name + " FROM fechamentos WHERE id = " + std::to_string(id));
  }
  std::string count() { return raw_->scalar("SELECT COUNT(*) FROM fechamentos"); }
};

TEST_F(StorageSave, FirstSaveInsertsOneRowWithEveryColumn) {
  auto saved = salvar_fechamento(*db_, page_estado("u-1"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(write_save_result(*saved), R"({"id":1,"uuid":"u-1","sync_status":"local"})");
  EXPECT_EQ(count(), "1");
  EXPECT_EQ(column("uuid || '|' || loja || '|' || data || '|' || operador || '|' || turno", 1),
            "u-1|Lumeira|2024-05-01|op1|tarde");
  EXPECT_EQ(column("saldo_troco", 1), "100.0");
  // The float plus the box, never the record's own 999.
  EXPECT_EQ(column("saldo_esperado", 1), "350.5");
  EXPECT_EQ(column("fechamento", 1), "250.5");
  EXPECT_EQ(column("sync_status", 1), "local");
  EXPECT_EQ(column("typeof(saldo_troco) || typeof(saldo_esperado) || typeof(fechamento)", 1),
            "realrealreal");
  EXPECT_EQ(column("tabelas_json", 1),
            R"({"sangrias":[{"retirada":30.0,"valor":null,"descricao":null,"motivo":null,"cliente":null}],)"
            R"("despesas":[{"retirada":null,"valor":25.5,"descricao":"Energia","motivo":null,"cliente":null}],)"
            R"("pixcnpj":[{"retirada":null,"valor":12.0,"descricao":"Loja X","motivo":null,"cliente":"Loja X"}],)"
            R"("vales":[{"retirada":null,"valor":40.0,"descricao":"Rui","motivo":null,"cliente":"Rui"}],)"
            R"("areceber":[{"retirada":null,"valor":15.25,"descricao":"Cliente A","motivo":null,"cliente":"Cliente A"}],)"
            R"("cancelamentos":[{"retirada":null,"valor":8.0,"descricao":null,"motivo":"erro","cliente":null}]})");
  EXPECT_EQ(column("cartoes_json", 1),
            R"({"credito":[{"retirada":null,"valor":10.0,"descricao":null,"motivo":null,"cliente":null},)"
            R"({"retirada":null,"valor":20.0,"descricao":null,"motivo":null,"cliente":null}],)"
            R"("debito":[{"retirada":null,"valor":5.5,"descricao":null,"motivo":null,"cliente":null}],)"
            R"("alimentacao":[],)"
            R"("voucher":[{"retirada":null,"valor":7.0,"descricao":null,"motivo":null,"cliente":null}]})");
  // The database's own creation time, to the second; the save's own update
  // time, with milliseconds and the zone letter.
  EXPECT_TRUE(std::regex_match(column("criado_em", 1),
                               std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
  EXPECT_TRUE(std::regex_match(column("atualizado_em", 1),
                               std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)")));
}

TEST_F(StorageSave, LaterSaveOfSameFourValuesReplacesContentKeepsIdAndCreation) {
  ASSERT_TRUE(salvar_fechamento(*db_, page_estado("u-1")).ok());
  // Age the row so that the second save's time is visibly later.
  ASSERT_EQ(raw_->exec("UPDATE fechamentos SET criado_em = '2020-01-01 00:00:00', "
                       "atualizado_em = '2020-01-01T00:00:00.000Z'"),
            "");
  json::Value changed = page_estado("u-1");
  changed["fechamento"] = 10;
  changed["despesas"] = json::Value::array();

  auto same_uuid = salvar_fechamento(*db_, changed);
  ASSERT_TRUE(same_uuid.ok()) << same_uuid.error();
  EXPECT_EQ(same_uuid->id, 1);
  EXPECT_EQ(count(), "1");
  EXPECT_EQ(column("criado_em", 1), "2020-01-01 00:00:00");
  EXPECT_GT(column("atualizado_em", 1), std::string("2020-01-01T00:00:00.000Z"));
  EXPECT_EQ(column("saldo_esperado || '|' || fechamento", 1), "110.0|10.0");
  EXPECT_EQ(column("json_array_length(tabelas_json, '$.despesas')", 1), "0");

  // A new uuid for the same four values moves the row to that uuid.
  auto new_uuid = salvar_fechamento(*db_, page_estado("u-2"));
  ASSERT_TRUE(new_uuid.ok()) << new_uuid.error();
  EXPECT_EQ(write_save_result(*new_uuid), R"({"id":1,"uuid":"u-2","sync_status":"local"})");
  EXPECT_EQ(column("uuid", 1), "u-2");
  EXPECT_EQ(count(), "1");
}

TEST_F(StorageSave, StoredUuidOnAnotherOperatorIsRefusedAndChangesNothing) {
  ASSERT_TRUE(salvar_fechamento(*db_, page_estado("u-1", "op1")).ok());
  const std::string before = column("tabelas_json || atualizado_em", 1);
  json::Value other = page_estado("u-1", "op2");
  other["despesas"] = json::Value::array();

  auto refused = salvar_fechamento(*db_, other);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "SQLite error: UNIQUE constraint failed: fechamentos.uuid");
  EXPECT_EQ(count(), "1");
  EXPECT_EQ(column("operador", 1), "op1");
  EXPECT_EQ(column("tabelas_json || atualizado_em", 1), before);
  // The failure leaves the store usable.
  EXPECT_TRUE(salvar_fechamento(*db_, page_estado("u-3", "op2")).ok());
}

TEST_F(StorageSave, MissingOrNonTextUuidGetsAFreshOneEverySave) {
  std::string previous;
  for (json::Value uuid : {json::Value(""), json::Value(nullptr), json::Value(5)}) {
    json::Value estado = page_estado("");
    estado["uuid"] = uuid;
    auto saved = salvar_fechamento(*db_, estado);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(is_uuid_v4(saved->uuid)) << saved->uuid;
    EXPECT_NE(saved->uuid, previous);
    EXPECT_EQ(saved->id, 1);
    EXPECT_EQ(column("uuid", 1), saved->uuid);
    previous = saved->uuid;
  }
  EXPECT_EQ(count(), "1");
}

TEST_F(StorageSave, RecordOfAnyJsonTypeSavesOneRowOfDefaults) {
  for (const char* text : {"null", "\"texto\"", "[1,2]", "42", "{}", "true"}) {
    SCOPED_TRACE(text);
    auto saved = salvar_fechamento(*db_, json::Value::parse(text));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved->id, 1);  // every one of them is the same empty key
    EXPECT_EQ(column("loja || data || operador || turno", 1), "");
    EXPECT_EQ(column("saldo_troco || '|' || saldo_esperado || '|' || fechamento", 1),
              "0.0|0.0|0.0");
    EXPECT_EQ(column("tabelas_json", 1), kEmptyTabelas);
    EXPECT_EQ(column("cartoes_json", 1), kEmptyCartoes);
  }
  EXPECT_EQ(count(), "1");
}

TEST_F(StorageSave, OutsideTextsAreStoredLiterallyNeverRunAsSql) {
  json::Value estado = page_estado("x'); DROP TABLE fechamentos; --");
  estado["loja"] = "Lumeira' OR '1'='1";
  estado["operador"] = std::string("op\0zero", 7);
  auto saved = salvar_fechamento(*db_, estado);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(column("uuid", saved->id), "x'); DROP TABLE fechamentos; --");
  EXPECT_EQ(column("loja", saved->id), "Lumeira' OR '1'='1");
  EXPECT_EQ(column("length(CAST(operador AS BLOB))", saved->id), "7");
  EXPECT_EQ(count(), "1");
}

// A stored update time later than the clock (the clock was set back) holds
// no save off: the save writes one millisecond past it and lands, whichever
// uuid it carries. Only a stored time that no time of the form can pass
// keeps the row, and then the save answers that it wrote nothing.
TEST_F(StorageSave, StoredTimeAheadOfTheClock) {
  // Two saves over the stored row: troco 999 with its own uuid, then
  // troco 100 with another; each lands with the time given, or is kept out.
  struct Case {
    const char* stored;
    const char* first;   // the row's update time after the first save; nullptr: kept
    const char* second;  // after the second
  } cases[] = {
      {"2099-06-30T23:59:59.999Z", "2099-07-01T00:00:00.000Z", "2099-07-01T00:00:00.001Z"},
      {"9999-12-31T23:59:59.998Z", "9999-12-31T23:59:59.999Z", nullptr},
      {"9999-12-31T23:59:59.999Z", nullptr, nullptr},
      {"zzzz", nullptr, nullptr},  // no time, after every time as text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_EQ(raw_->exec("DELETE FROM fechamentos"), "");
    auto inserted = salvar_fechamento(*db_, page_estado("u-1"));
    ASSERT_TRUE(inserted.ok()) << inserted.error();
    const int64_t id = inserted->id;
    ASSERT_EQ(raw_->exec(std::string("UPDATE fechamentos SET atualizado_em = '") + c.stored + "'"), "");
    json::Value troco_999 = page_estado("u-1");
    troco_999["saldo_troco"] = 999;
    const struct {
      json::Value estado;
      const char* uuid;
      const char* written;
      const char* row;  // uuid and troco once written
    } saves[] = {{troco_999, "u-1", c.first, "u-1|999.0|"}, {page_estado("u-9"), "u-9", c.second, "u-9|100.0|"}};
    for (const auto& save : saves) {
      const std::string before = column("uuid || tabelas_json || saldo_troco || atualizado_em", id);
      auto saved = salvar_fechamento(*db_, save.estado);
      if (save.written != nullptr) {
        ASSERT_TRUE(saved.ok()) << save.uuid << ": " << saved.error();
        EXPECT_EQ(write_save_result(*saved),
                  R"({"id":)" + std::to_string(id) + R"(,"uuid":")" + save.uuid + R"(","sync_status":"local"})");
        EXPECT_EQ(column("uuid || '|' || saldo_troco || '|' || atualizado_em", id),
                  std::string(save.row) + save.written);
      } else {
        ASSERT_FALSE(saved.ok()) << save.uuid;
        EXPECT_EQ(saved.error(), "SQLite error: Query returned no rows") << save.uuid;
        EXPECT_EQ(column("uuid || tabelas_json || saldo_troco || atualizado_em", id), before) << save.uuid;
      }
    }
    EXPECT_EQ(count(), "1");
  }
}

// A stored update time in SQLite's own form, or that form with "T" (with
// or without "Z"), is read as the UTC time it names, like the store's own
// form; the save writes the first time of the store's form past it that
// also sorts after it as text, so the guard lets it in. A text that names
// no time is only compared as text. Each case on a fresh row, saved over
// once with the row's own uuid and once with another.
class StorageSaveOverStoredTime : public StorageSave {
 protected:
  static constexpr const char* kNow = "now";  // the clock at the save

  // Saves troco 999 under `uuid` over a row of uuid "u-1" whose update
  // time is `stored`; checks the row ends with `written` (kNow: the clock
  // during the save), or, for nullptr, is kept whole and the save refused.
  void save_over(const char* stored, const char* uuid, const char* written) {
    ASSERT_EQ(raw_->exec("DELETE FROM fechamentos"), "");
    auto inserted = salvar_fechamento(*db_, page_estado("u-1"));
    ASSERT_TRUE(inserted.ok()) << inserted.error();
    const int64_t id = inserted->id;
    ASSERT_EQ(raw_->exec(std::string("UPDATE fechamentos SET atualizado_em = '") + stored + "'"), "");
    const std::string before = column("uuid || '|' || saldo_troco || '|' || atualizado_em", id);
    json::Value estado = page_estado(uuid);
    estado["saldo_troco"] = 999;

    const std::string clock_before = utc_update_time(millis_now());
    auto saved = salvar_fechamento(*db_, estado);
    const std::string clock_after = utc_update_time(millis_now());
    EXPECT_EQ(count(), "1");
    if (written == nullptr) {
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(saved.error(), "SQLite error: Query returned no rows");
      EXPECT_EQ(column("uuid || '|' || saldo_troco || '|' || atualizado_em", id), before);
      return;
    }
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(write_save_result(*saved),
              R"({"id":)" + std::to_string(id) + R"(,"uuid":")" + uuid + R"(","sync_status":"local"})");
    EXPECT_EQ(column("uuid || '|' || saldo_troco", id), std::string(uuid) + "|999.0");
    const std::string now_written = column("atualizado_em", id);
    if (written != kNow) {
      EXPECT_EQ(now_written, written);
      return;
    }
    EXPECT_TRUE(std::regex_match(now_written, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)")))
        << now_written;
    EXPECT_GE(now_written, clock_before);
    EXPECT_LE(now_written, clock_after);
  }
};

TEST_F(StorageSaveOverStoredTime, EachFormTheDatabaseWrites) {
  struct Case {
    const char* stored;
    const char* written;  // the row's update time once saved; nullptr: kept
  } cases[] = {
      {"2099-01-01T00:00:00.000Z", "2099-01-01T00:00:00.001Z"},  // the store's own form
      {"2099-01-01 00:00:00", "2099-01-01T00:00:00.001Z"},
      {"2099-12-31 23:59:59", "2099-12-31T23:59:59.001Z"},
      {"2096-02-29 12:00:00", "2096-02-29T12:00:00.001Z"},
      {"9999-12-31 23:59:59", "9999-12-31T23:59:59.001Z"},
      {"2099-01-01T00:00:00", "2099-01-01T00:00:00.001Z"},
      // "." sorts before "Z": one millisecond past would sort before the
      // stored text, so the save takes the next whole second.
      {"2099-01-01T00:00:00Z", "2099-01-01T00:00:01.000Z"},
      {"2099-12-31T23:59:59Z", "2100-01-01T00:00:00.000Z"},
      {"9999-12-31T23:59:59Z", nullptr},  // no later second in the form
      // Past times never pull the save's time back.
      {"2020-01-01T00:00:00.000Z", kNow},
      {"2020-01-01 00:00:00", kNow},
      {"2020-01-01T00:00:00", kNow},
      {"2020-01-01T00:00:00Z", kNow},
      // No time: compared as text only, as before.
      {"2099-13-01 00:00:00", nullptr},
      {"2099-01-01 25:00:00", nullptr},
      {"2099-02-30T00:00:00Z", nullptr},
      {"2099-02-29 00:00:00", nullptr},
      {"2099-01-01 00:00:60", nullptr},
      {"2099-01-01 00:00:00.000", nullptr},
      {"2099-01-01 00:00:00Z", nullptr},
      {"2099-01-01T00:00:00+00:00", nullptr},
      {"2099-01-01 00:00:00 ", nullptr},
      {"zzzz", nullptr},
      {" 2099-01-01 00:00:00", kNow},  // before every time as text
      {"", kNow},
  };
  for (const Case& c : cases) {
    for (const char* uuid : {"u-1", "u-9"}) {
      SCOPED_TRACE(std::string("'") + c.stored + "', saved as " + uuid);
      save_over(c.stored, uuid, c.written);
    }
  }
}

// The record the save builds from odd page values.
struct EstadoCase {
  const char* name;
  const char* estado;
  const char* tabelas;  // expected tabelas_json, or nullptr for the empty one
  const char* cartoes;  // expected cartoes_json, or nullptr for the empty one
  double saldo_troco;
  double saldo_esperado;
};

void PrintTo(const EstadoCase& c, std::ostream* os) { *os << c.name; }

class StorageSaveRecord : public ::testing::TestWithParam<EstadoCase> {};

TEST_P(StorageSaveRecord, BuildsTheStoredLists) {
  const EstadoCase& c = GetParam();
  FechamentoData record = closing_from_estado(json::Value::parse(c.estado));
  EXPECT_EQ(write_table_data(record.tabelas), c.tabelas ? c.tabelas : kEmptyTabelas);
  EXPECT_EQ(write_cartao_data(record.cartoes), c.cartoes ? c.cartoes : kEmptyCartoes);
  EXPECT_EQ(record.saldo_troco, c.saldo_troco);
  EXPECT_EQ(record.saldo_esperado, c.saldo_esperado);
  EXPECT_EQ(record.sync_status, SyncStatus::Local);
  EXPECT_TRUE(record.criado_em.empty() && record.atualizado_em.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Storage, StorageSaveRecord,
    ::testing::Values(
        EstadoCase{"MoneyTextIsZero", R"({"saldo_troco":"150,50","fechamento":50})", nullptr,
                   nullptr, 0, 50},
        EstadoCase{"IntegersBecomeDoubles", R"({"saldo_troco":100,"fechamento":250.5,"saldo_esperado":1})",
                   nullptr, nullptr, 100, 350.5},
        EstadoCase{"ListKeyHoldingANumber", R"({"despesas":12.5,"cartoes":{"credito":3}})", nullptr,
                   nullptr, 0, 0},
        EstadoCase{"CartoesNotAnObject", R"({"cartoes":[[1],[2]]})", nullptr, nullptr, 0, 0},
        EstadoCase{"CardListOfObjects", R"({"cartoes":{"debito":[{"valor":5},"7",null]}})", nullptr,
                   R"({"credito":[],"debito":[)"
                   R"({"retirada":null,"valor":null,"descricao":null,"motivo":null,"cliente":null},)"
                   R"({"retirada":null,"valor":null,"descricao":null,"motivo":null,"cliente":null},)"
                   R"({"retirada":null,"valor":null,"descricao":null,"motivo":null,"cliente":null}],)"
                   R"("alimentacao":[],"voucher":[]})",
                   0, 0},
        EstadoCase{"DescNullDoesNotFallBackToNome",
                   R"({"despesas":[{"desc":null,"nome":"Ana","valor":"3"}]})",
                   R"({"sangrias":[],"despesas":[{"retirada":null,"valor":null,"descricao":null,"motivo":null,"cliente":"Ana"}],)"
                   R"("pixcnpj":[],"vales":[],"areceber":[],"cancelamentos":[]})",
                   nullptr, 0, 0},
        EstadoCase{"NomeWithoutDescFillsBoth",
                   R"({"receber":[{"nome":"Bia","valor":-0.0,"extra":1},"solto",[1]]})",
                   R"({"sangrias":[],"despesas":[],"pixcnpj":[],"vales":[],"areceber":[)"
                   R"({"retirada":null,"valor":-0.0,"descricao":"Bia","motivo":null,"cliente":"Bia"},)"
                   R"({"retirada":null,"valor":null,"descricao":null,"motivo":null,"cliente":null},)"
                   R"({"retirada":null,"valor":null,"descricao":null,"motivo":null,"cliente":null}],)"
                   R"("cancelamentos":[]})",
                   nullptr, 0, 0},
        EstadoCase{"AreceberKeyIsNotRead", R"({"areceber":[{"nome":"X","valor":1}]})", nullptr,
                   nullptr, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(StorageSaveStamps, UpdateTimeHasThreeFractionDigitsTruncated) {
  EXPECT_EQ(utc_update_time(1714588205123), "2024-05-01T18:30:05.123Z");
  EXPECT_EQ(utc_update_time(1714588205000), "2024-05-01T18:30:05.000Z");
  EXPECT_EQ(utc_update_time(1714588205999), "2024-05-01T18:30:05.999Z");
  EXPECT_EQ(utc_update_time(0), "1970-01-01T00:00:00.000Z");
}

// The time a save writes over a stored one: the later of the clock and one
// millisecond past the stored time, when that is a time of the form.
TEST(StorageSaveStamps, UpdateTimeAfterTheStoredOne) {
  const int64_t now = 1714588205123;  // 2024-05-01T18:30:05.123Z
  struct Case {
    std::optional<std::string_view> stored;
    const char* written;
  } cases[] = {
      {std::nullopt, "2024-05-01T18:30:05.123Z"},
      {"2024-05-01T18:30:05.122Z", "2024-05-01T18:30:05.123Z"},  // the usual save
      {"2024-05-01T18:30:05.123Z", "2024-05-01T18:30:05.124Z"},  // two saves in one millisecond
      {"2099-12-31T23:59:59.999Z", "2100-01-01T00:00:00.000Z"},
      {"2028-02-28T23:59:59.999Z", "2028-02-29T00:00:00.000Z"},
      {"9999-12-31T23:59:59.998Z", "9999-12-31T23:59:59.999Z"},
      {"9999-12-31T23:59:59.999Z", "2024-05-01T18:30:05.123Z"},  // no later time in the form
      {"2099-02-30T00:00:00.000Z", "2024-05-01T18:30:05.123Z"},  // no such day
      {"2099-01-01T24:00:00.000Z", "2024-05-01T18:30:05.123Z"},
      // SQLite's own form, and that form with "T", with or without "Z".
      {"2099-01-01 00:00:00", "2099-01-01T00:00:00.001Z"},
      {"2099-01-01T00:00:00", "2099-01-01T00:00:00.001Z"},
      {"2099-01-01T00:00:00Z", "2099-01-01T00:00:01.000Z"},   // ".001Z" would sort before it
      {"2024-05-01T18:30:05Z", "2024-05-01T18:30:06.000Z"},   // the same second as the clock
      {"2024-05-01T18:30:04Z", "2024-05-01T18:30:05.123Z"},
      {"2024-05-01 18:30:05", "2024-05-01T18:30:05.123Z"},
      {"9999-12-31 23:59:59", "9999-12-31T23:59:59.001Z"},
      {"9999-12-31T23:59:59Z", "2024-05-01T18:30:05.123Z"},   // no later second in the form
      {"2099-02-30 00:00:00", "2024-05-01T18:30:05.123Z"},
      {"2099-01-01T24:00:00Z", "2024-05-01T18:30:05.123Z"},
      {"2099-01-01 00:00:00.000", "2024-05-01T18:30:05.123Z"},
      {"2099-01-01T00:00:00.000", "2024-05-01T18:30:05.123Z"},
      {"+099-01-01T00:00:00.000Z", "2024-05-01T18:30:05.123Z"},
      {"", "2024-05-01T18:30:05.123Z"},
  };
  for (const Case& c : cases) {
    const std::string written = update_time_after(c.stored, now);
    EXPECT_EQ(written, c.written) << c.stored.value_or("(none)");
    // The guard compares texts: a time read from the stored text must also
    // sort after it.
    if (c.stored && written != utc_update_time(now)) {
      EXPECT_GT(written, *c.stored);
    }
  }
}

}  // namespace
}  // namespace somarel::storage
