#include "plugins/storage/save_closing.h"

#include <exception>
#include <string_view>

#include "plugins/storage/save_stamps.h"
#include "plugins/storage/sqlite_statement.h"
#include "plugins/storage/storage_commands.h"
#include "plugins/storage/storage_error.h"
#include "plugins/storage/write_transaction.h"

namespace somarel::storage {

const char* const kUpsertSql =
    "INSERT INTO fechamentos (uuid, loja, data, operador, turno, saldo_troco, saldo_esperado, "
    "fechamento, tabelas_json, cartoes_json, sync_status, atualizado_em) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12) "
    "ON CONFLICT(loja, data, operador, turno) DO UPDATE SET "
    "uuid=excluded.uuid, saldo_troco=excluded.saldo_troco, "
    "saldo_esperado=excluded.saldo_esperado, fechamento=excluded.fechamento, "
    "tabelas_json=excluded.tabelas_json, cartoes_json=excluded.cartoes_json, "
    "sync_status=excluded.sync_status, atualizado_em=excluded.atualizado_em "
    "WHERE atualizado_em <= excluded.atualizado_em";

const char* const kIdByUuidSql = "SELECT id FROM fechamentos WHERE uuid = ?1";

const char* const kStoredUpdateTimeSql =
    "SELECT atualizado_em FROM fechamentos "
    "WHERE loja = ?1 AND data = ?2 AND operador = ?3 AND turno = ?4";

namespace {

// The member `key` of an object when it holds a value of the wanted kind.
const json::Value* member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string text_or_empty(const json::Value& object, std::string_view key) {
  const json::Value* v = member(object, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

double number_or_zero(const json::Value& object, std::string_view key) {
  const json::Value* v = member(object, key);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

std::optional<double> optional_number(const json::Value& object, std::string_view key) {
  const json::Value* v = member(object, key);
  if (v && v->is_number()) return v->get<double>();
  return std::nullopt;
}

std::optional<std::string> optional_text(const json::Value& object, std::string_view key) {
  const json::Value* v = member(object, key);
  if (v && v->is_string()) return v->get<std::string>();
  return std::nullopt;
}

std::vector<TableRow> entry_rows(const json::Value& estado, std::string_view key) {
  std::vector<TableRow> rows;
  const json::Value* list = member(estado, key);
  if (!list || !list->is_array()) return rows;
  rows.reserve(list->size());
  for (const auto& item : *list) rows.push_back(table_row_from_item(item));
  return rows;
}

// A card list: a number gives a row with that valor, anything else a row
// with every field absent.
std::vector<TableRow> card_rows(const json::Value* cartoes, std::string_view key) {
  std::vector<TableRow> rows;
  if (!cartoes) return rows;
  const json::Value* list = member(*cartoes, key);
  if (!list || !list->is_array()) return rows;
  rows.reserve(list->size());
  for (const auto& item : *list) {
    TableRow row;
    if (item.is_number()) row.valor = item.get<double>();
    rows.push_back(std::move(row));
  }
  return rows;
}

// The two JSON column texts; a writer failure becomes the store's JSON
// error rather than an abnormal end.
struct ListTexts {
  std::string tabelas;
  std::string cartoes;
};

Result<ListTexts> write_list_texts(const FechamentoData& record) {
  try {
    return ListTexts{write_table_data(record.tabelas), write_cartao_data(record.cartoes)};
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    return json_error(e.what());
  }
}

// The update time of the row stored for the record's shop, date, operator
// and shift; nothing when there is none or it is no text.
Result<std::optional<std::string>> stored_update_time(sqlite3* connection,
                                                      const FechamentoData& record) {
  auto look = Statement::prepare(connection, kStoredUpdateTimeSql);
  if (!look.ok()) return std::move(look).take_error();
  Statement& s = *look;
  for (Status b : {s.bind_text(1, record.loja), s.bind_text(2, record.data),
                   s.bind_text(3, record.operador), s.bind_text(4, record.turno)}) {
    if (!b.ok()) return std::move(b).take_error();
  }
  auto row = s.step();
  if (!row.ok()) return std::move(row).take_error();
  if (!*row) return std::optional<std::string>();
  auto text = s.column_text(0);
  if (!text.ok()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(*text));
}

// The save's statements, inside its transaction.
Result<SaveResult> save_in_transaction(sqlite3* connection, const FechamentoData& record) {
  SaveResult result;
  result.uuid = record.uuid.empty() ? new_uuid_v4() : record.uuid;
  result.sync_status = std::string(sync_status_text(SyncStatus::Local));
  auto stored = stored_update_time(connection, record);
  if (!stored.ok()) return std::move(stored).take_error();
  const std::string updated_at = update_time_after(*stored, millis_now());
  auto texts = write_list_texts(record);
  if (!texts.ok()) return std::move(texts).take_error();

  {
    auto upsert = Statement::prepare(connection, kUpsertSql);
    if (!upsert.ok()) return std::move(upsert).take_error();
    Statement& s = *upsert;
    Status bound[] = {
        s.bind_text(1, result.uuid),         s.bind_text(2, record.loja),
        s.bind_text(3, record.data),         s.bind_text(4, record.operador),
        s.bind_text(5, record.turno),        s.bind_double(6, record.saldo_troco),
        s.bind_double(7, record.saldo_esperado), s.bind_double(8, record.fechamento),
        s.bind_text(9, texts->tabelas),      s.bind_text(10, texts->cartoes),
        s.bind_text(11, result.sync_status), s.bind_text(12, updated_at),
    };
    for (auto& b : bound) {
      if (!b.ok()) return std::move(b).take_error();
    }
    auto done = s.step();
    if (!done.ok()) return std::move(done).take_error();
  }
  // The guard kept a stored row that no time of the form can pass: this
  // save wrote nothing, whatever uuid the row holds.
  if (sqlite3_changes(connection) == 0) return sqlite_error(kNoRowsMessage);

  auto lookup = Statement::prepare(connection, kIdByUuidSql);
  if (!lookup.ok()) return std::move(lookup).take_error();
  if (auto b = lookup->bind_text(1, result.uuid); !b.ok()) return std::move(b).take_error();
  auto row = lookup->step();
  if (!row.ok()) return std::move(row).take_error();
  if (!*row) return sqlite_error(kNoRowsMessage);
  auto id = lookup->column_integer(0);
  if (!id.ok()) return std::move(id).take_error();
  result.id = *id;
  return result;
}

// One save in one write transaction, from the look at the stored row to the
// look-up of the saved one: another copy of the program on the same file
// cannot change the row in between, so the answer tells what this save did;
// a save that fails leaves nothing of itself.
Result<SaveResult> save_locked(sqlite3* connection, const FechamentoData& record) {
  auto transaction = WriteTransaction::begin(connection);
  if (!transaction.ok()) return std::move(transaction).take_error();
  auto saved = save_in_transaction(connection, record);
  if (!saved.ok()) return saved;
  if (auto committed = transaction->commit(); !committed.ok()) return std::move(committed).take_error();
  return saved;
}

}  // namespace

std::string write_save_result(const SaveResult& result) {
  return json::ObjectWriter()
      .member("id", result.id)
      .member("uuid", result.uuid)
      .member("sync_status", result.sync_status)
      .finish();
}

TableRow table_row_from_item(const json::Value& item) {
  TableRow row;
  if (!item.is_object()) return row;
  row.retirada = optional_number(item, "retirada");
  row.valor = optional_number(item, "valor");
  // With a `desc` key present, `nome` is not consulted even when `desc`
  // is not a text.
  row.descricao = item.contains("desc") ? optional_text(item, "desc") : optional_text(item, "nome");
  row.motivo = optional_text(item, "motivo");
  row.cliente = optional_text(item, "nome");
  return row;
}

FechamentoData closing_from_estado(const json::Value& estado) {
  FechamentoData record;
  record.uuid = text_or_empty(estado, "uuid");
  record.loja = text_or_empty(estado, "loja");
  record.data = text_or_empty(estado, "data");
  record.operador = text_or_empty(estado, "operador");
  record.turno = text_or_empty(estado, "turno");
  record.saldo_troco = number_or_zero(estado, "saldo_troco");
  record.fechamento = number_or_zero(estado, "fechamento");
  // Kept as the stored files have always had it: the float plus the box.
  record.saldo_esperado = record.saldo_troco + record.fechamento;

  record.tabelas.sangrias = entry_rows(estado, "sangrias");
  record.tabelas.despesas = entry_rows(estado, "despesas");
  record.tabelas.pixcnpj = entry_rows(estado, "pixcnpj");
  record.tabelas.vales = entry_rows(estado, "vales");
  record.tabelas.areceber = entry_rows(estado, "receber");
  record.tabelas.cancelamentos = entry_rows(estado, "cancelamentos");

  const json::Value* cartoes = member(estado, "cartoes");
  if (cartoes && !cartoes->is_object()) cartoes = nullptr;
  record.cartoes.credito = card_rows(cartoes, "credito");
  record.cartoes.debito = card_rows(cartoes, "debito");
  record.cartoes.alimentacao = card_rows(cartoes, "alimentacao");
  record.cartoes.voucher = card_rows(cartoes, "pix");

  record.sync_status = SyncStatus::Local;
  return record;
}

Result<SaveResult> salvar_fechamento(DbManager& db, const json::Value& estado) {
  FechamentoData record = closing_from_estado(estado);
  return with_connection<SaveResult>(
      db, [&](sqlite3* connection) { return save_locked(connection, record); });
}

}  // namespace somarel::storage
