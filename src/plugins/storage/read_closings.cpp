/*
 * Loads closings from the fechamentos table and shapes them into the lookup commands' answers.
 * load_rows takes the connection lock through with_connection, prepares one of the fixed
 * statements, binds its parameters and maps each row with map_closing_row. The public readers then
 * turn those records into ClosingSummary items or a single ClosingView. closing_to_json derives
 * the difference, the list totals and the card values from the parsed lists. The write functions
 * give compact JSON with keys in ascending order, and pendentes_sync counts unsent rows under the
 * same lock.
 */
#include "plugins/storage/read_closings.h"

#include <utility>

#include "json/json_writer.h"
#include "plugins/storage/storage_commands.h"
#include "plugins/storage/storage_error.h"

namespace somarel::storage {

// The shared column list fixes the indexes map_closing_row reads, from 0 (id) to 13
// (atualizado_em), for every loading statement; the macro is undefined right after use.
#define SOMAREL_CLOSING_COLUMNS                                                          \
  "SELECT id, uuid, loja, data, operador, turno, saldo_troco, saldo_esperado, fechamento, " \
  "tabelas_json, cartoes_json, sync_status, criado_em, atualizado_em FROM fechamentos "

// Newest date first, and within one date the larger id first; ?2 is the caller's limit.
const char* const kListSql =
    SOMAREL_CLOSING_COLUMNS "WHERE loja = ?1 ORDER BY data DESC, id DESC LIMIT ?2";
const char* const kByIdSql = SOMAREL_CLOSING_COLUMNS "WHERE id = ?1";
// The most recently updated closing for the shop and date; the reader keeps only this one row.
const char* const kDraftSql =
    SOMAREL_CLOSING_COLUMNS "WHERE loja = ?1 AND data = ?2 ORDER BY atualizado_em DESC LIMIT 1";
// Rows with status 'local' or 'error' are the ones counted as not yet sent.
const char* const kPendingSql =
    "SELECT COUNT(*) FROM fechamentos WHERE sync_status = 'local' OR sync_status = 'error'";

#undef SOMAREL_CLOSING_COLUMNS

namespace {

// Assigns the column's value to `field`, or leaves the error in `failure`.
template <class T, class U>
bool take(Result<T>&& column, U& field, std::optional<Error>& failure) {
  // Returning false ends the && chain in map_closing_row, so no later column is read once one
  // fails.
  if (!column.ok()) {
    failure = std::move(column).take_error();
    return false;
  }
  field = std::move(column).value();
  return true;
}

// Sum of the present valor of each row, from negative zero.
double sum_valor(const std::vector<TableRow>& rows) {
  // Starting at negative zero keeps an empty list, or one with no valor, at -0.0; rows with valor
  // 10 and 2.5 give 12.5.
  double total = -0.0;
  for (const auto& row : rows) {
    if (row.valor) total += *row.valor;
  }
  return total;
}

// Later values are ignored: valores [absent, 5, 7] give 5, and a list with no valor gives 0.0.
double first_valor(const std::vector<TableRow>& rows) {
  for (const auto& row : rows) {
    if (row.valor) return *row.valor;
  }
  return 0.0;
}

// Writes a JSON array of {desc, valor} objects with commas only between items; an absent valor is
// written as null.
std::string write_rows(const std::vector<RowView>& rows) {
  std::string out = "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ',';
    json::ObjectWriter row;
    row.member("desc", rows[i].desc);
    row.member("valor", rows[i].valor ? json::Value(*rows[i].valor) : json::Value(nullptr));
    out += row.finish();
  }
  out += ']';
  return out;
}

// Takes the lock, runs `sql` with `bind`, and maps every row in the
// statement's order (only the first when `first_only`).
template <class Bind>
Result<std::vector<FechamentoData>> load_rows(DbManager& db, const char* sql, Bind bind,
                                              bool first_only) {
  // The lambda runs with the lock held. Any prepare, bind, step or mapping error returns at once
  // and drops the records read so far.
  return with_connection<std::vector<FechamentoData>>(
      db, [&](sqlite3* connection) -> Result<std::vector<FechamentoData>> {
        auto statement = Statement::prepare(connection, sql);
        if (!statement.ok()) return std::move(statement).take_error();
        if (Status bound = bind(*statement); !bound.ok()) return std::move(bound).take_error();
        std::vector<FechamentoData> records;
        while (true) {
          auto row = statement->step();
          if (!row.ok()) return std::move(row).take_error();
          // A step that reads no row means the result set is done.
          if (!*row) break;
          auto record = map_closing_row(*statement);
          if (!record.ok()) return std::move(record).take_error();
          records.push_back(std::move(record).value());
          // With first_only set, only the first matching row is mapped, even when more match.
          if (first_only) break;
        }
        return records;
      });
}

// A loading error passes through unchanged, and no row gives an empty optional, which is written
// as null. A given status_text replaces the record's own status.
Result<std::optional<ClosingView>> load_one_view(Result<std::vector<FechamentoData>>&& loaded,
                                                 std::optional<std::string_view> status_text) {
  if (!loaded.ok()) return std::move(loaded).take_error();
  if (loaded->empty()) return std::optional<ClosingView>();
  const FechamentoData& record = loaded->front();
  return std::optional<ClosingView>(closing_to_json(
      record, status_text ? *status_text : sync_status_text(record.sync_status)));
}

}  // namespace

Result<FechamentoData> map_closing_row(const Statement& row) {
  FechamentoData record;
  std::optional<Error> failure;
  std::string tabelas_text, cartoes_text, status_text;
  int64_t id = 0;
  // The reading order decides which column a row with several faults
  // names: the JSON texts and the status first, the amounts before the
  // two times.
  bool ok = take(row.column_text(9), tabelas_text, failure) &&
            take(row.column_text(10), cartoes_text, failure) &&
            take(row.column_text(11), status_text, failure) &&
            take(row.column_integer(0), id, failure) &&
            take(row.column_text(1), record.uuid, failure) &&
            take(row.column_text(2), record.loja, failure) &&
            take(row.column_text(3), record.data, failure) &&
            take(row.column_text(4), record.operador, failure) &&
            take(row.column_text(5), record.turno, failure) &&
            take(row.column_amount(6), record.saldo_troco, failure) &&
            take(row.column_amount(7), record.saldo_esperado, failure) &&
            take(row.column_amount(8), record.fechamento, failure);
  // Whenever ok is false, take has already filled failure.
  if (!ok) return std::move(*failure);
  record.id = id;
  // The status column's text is turned into the record's SyncStatus.
  record.sync_status = parse_sync_status(status_text);
  // A list text another program damaged loses its lists, not the row.
  if (auto tabelas = parse_table_data(tabelas_text); tabelas.ok()) {
    record.tabelas = std::move(tabelas).value();
  }
  if (auto cartoes = parse_cartao_data(cartoes_text); cartoes.ok()) {
    record.cartoes = std::move(cartoes).value();
  }
  // The two times are read after the lists, so a bad time still fails the whole row.
  ok = take(row.column_text(12), record.criado_em, failure) &&
       take(row.column_text(13), record.atualizado_em, failure);
  if (!ok) return std::move(*failure);
  return record;
}

// Rows without a descricao are left out; a kept row's valor may stay absent.
std::vector<RowView> described_rows(const std::vector<TableRow>& rows) {
  std::vector<RowView> out;
  for (const auto& row : rows) {
    if (row.descricao) out.push_back({*row.descricao, row.valor});
  }
  return out;
}

ClosingView closing_to_json(const FechamentoData& record, std::string_view status_text) {
  ClosingView view;
  view.id_local = record.id.value_or(0);
  view.uuid = record.uuid;
  view.loja = record.loja;
  view.data = record.data;
  view.operador = record.operador;
  view.turno = record.turno;
  view.saldo_troco = record.saldo_troco;
  view.saldo_esperado = record.saldo_esperado;
  view.fechamento = record.fechamento;
  // Derived here, not stored: fechamento 150 and saldo_esperado 162.5 give -12.5.
  view.diferenca = record.fechamento - record.saldo_esperado;
  // valor, not retirada: the cash-withdrawal rows the page sends carry only
  // retirada, so this stays negative zero for them, as it always has.
  view.total_sangrias = sum_valor(record.tabelas.sangrias);
  view.total_despesas = sum_valor(record.tabelas.despesas);
  view.despesas = described_rows(record.tabelas.despesas);
  view.receber = described_rows(record.tabelas.areceber);
  // Each card value is the first present valor of its list only.
  view.cartoes.credito = first_valor(record.cartoes.credito);
  view.cartoes.debito = first_valor(record.cartoes.debito);
  view.cartoes.alimentacao = first_valor(record.cartoes.alimentacao);
  view.cartoes.voucher = first_valor(record.cartoes.voucher);
  // These three members are fixed: zero, zero and empty text.
  view.cartoes.cancelamentos = 0.0;
  view.vales = 0.0;
  view.observacoes.clear();
  view.sync_status = std::string(status_text);
  return view;
}

ClosingSummary closing_summary(const FechamentoData& record) {
  ClosingSummary item;
  item.data = record.data;
  // A record without a row id is listed with id 0.
  item.id = record.id.value_or(0);
  item.operador = record.operador;
  item.saldo_esperado = record.saldo_esperado;
  item.sync_status = std::string(sync_status_text(record.sync_status));
  item.turno = record.turno;
  item.uuid = record.uuid;
  return item;
}

std::string write_closing_view(const ClosingView& v) {
  // The card object is written first and then placed raw inside the outer object.
  std::string cartoes = json::ObjectWriter()
                            .member("alimentacao", v.cartoes.alimentacao)
                            .member("cancelamentos", v.cartoes.cancelamentos)
                            .member("credito", v.cartoes.credito)
                            .member("debito", v.cartoes.debito)
                            .member("voucher", v.cartoes.voucher)
                            .finish();
  return json::ObjectWriter()
      .member_raw("cartoes", cartoes)
      .member("data", v.data)
      .member_raw("despesas", write_rows(v.despesas))
      .member("diferenca", v.diferenca)
      .member("fechamento", v.fechamento)
      .member("id_local", v.id_local)
      .member("loja", v.loja)
      .member("observacoes", v.observacoes)
      .member("operador", v.operador)
      .member_raw("receber", write_rows(v.receber))
      .member("saldo_esperado", v.saldo_esperado)
      .member("saldo_troco", v.saldo_troco)
      .member("sync_status", v.sync_status)
      .member("total_despesas", v.total_despesas)
      .member("total_sangrias", v.total_sangrias)
      .member("turno", v.turno)
      .member("uuid", v.uuid)
      .member("vales", v.vales)
      .finish();
}

std::string write_optional_closing_view(const std::optional<ClosingView>& view) {
  // No closing is answered as the JSON literal null.
  return view ? write_closing_view(*view) : std::string("null");
}

// An empty list gives "[]".
std::string write_closing_summaries(const std::vector<ClosingSummary>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    const ClosingSummary& s = items[i];
    out += json::ObjectWriter()
               .member("data", s.data)
               .member("id", s.id)
               .member("operador", s.operador)
               .member("saldo_esperado", s.saldo_esperado)
               .member("sync_status", s.sync_status)
               .member("turno", s.turno)
               .member("uuid", s.uuid)
               .finish();
  }
  out += ']';
  return out;
}

Result<std::vector<ClosingSummary>> listar_fechamentos(DbManager& db, std::string_view loja,
                                                       int64_t limite) {
  auto loaded = load_rows(
      db, kListSql,
      [&](Statement& s) -> Status {
        // The shop text goes to ?1 and the limit to ?2; the first bind that fails is returned.
        if (auto b = s.bind_text(1, loja); !b.ok()) return b;
        return s.bind_int64(2, limite);
      },
      false);
  if (!loaded.ok()) return std::move(loaded).take_error();
  std::vector<ClosingSummary> items;
  // One summary per loaded record, in the statement's order.
  items.reserve(loaded->size());
  for (const auto& record : *loaded) items.push_back(closing_summary(record));
  return items;
}

Result<std::optional<ClosingView>> buscar_fechamento_por_id(DbManager& db, int64_t id) {
  // The row id is unique, so only the first row is read.
  auto loaded = load_rows(
      db, kByIdSql, [&](Statement& s) { return s.bind_int64(1, id); }, true);
  return load_one_view(std::move(loaded), std::nullopt);
}

Result<std::optional<ClosingView>> carregar_rascunho(DbManager& db, std::string_view loja,
                                                     std::string_view data) {
  auto loaded = load_rows(
      db, kDraftSql,
      [&](Statement& s) -> Status {
        if (auto b = s.bind_text(1, loja); !b.ok()) return b;
        return s.bind_text(2, data);
      },
      true);
  // The draft is always answered as "local", whatever the row holds.
  return load_one_view(std::move(loaded), sync_status_text(SyncStatus::Local));
}

// Counts under the same lock as the other readers. A step that yields no row is reported with
// kNoRowsMessage.
Result<int64_t> pendentes_sync(DbManager& db) {
  return with_connection<int64_t>(db, [](sqlite3* connection) -> Result<int64_t> {
    auto statement = Statement::prepare(connection, kPendingSql);
    if (!statement.ok()) return std::move(statement).take_error();
    auto row = statement->step();
    if (!row.ok()) return std::move(row).take_error();
    if (!*row) return sqlite_error(kNoRowsMessage);
    // The column read's own error, when it has one, is passed to the caller.
    return statement->column_integer(0);
  });
}

}  // namespace somarel::storage
