// Reading stored closings: the list of one shop, one closing by row id, the
// latest closing of a shop and date, and the count of unsent rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "plugins/storage/db_manager.h"
#include "plugins/storage/fechamento_data.h"
#include "plugins/storage/sqlite_statement.h"

namespace somarel::storage {

// One item of listar_fechamentos (written with its keys in this, ascending,
// order).
struct ClosingSummary {
  std::string data;
  int64_t id = 0;
  std::string operador;
  double saldo_esperado = 0;
  std::string sync_status;
  std::string turno;
  std::string uuid;
};

// A list row as the lookups answer it.
struct RowView {
  std::string desc;
  std::optional<double> valor;
};

// The first present valor of each card list.
struct CardValues {
  double alimentacao = 0;
  double cancelamentos = 0;  // always 0
  double credito = 0;
  double debito = 0;
  double voucher = 0;
};

// One stored closing as buscar_fechamento_por_id and carregar_rascunho
// answer it (written with its keys in this, ascending, order).
struct ClosingView {
  CardValues cartoes;
  std::string data;
  std::vector<RowView> despesas;
  double diferenca = 0;
  double fechamento = 0;
  int64_t id_local = 0;
  std::string loja;
  std::string observacoes;  // always empty
  std::string operador;
  std::vector<RowView> receber;
  double saldo_esperado = 0;
  double saldo_troco = 0;
  std::string sync_status;
  double total_despesas = 0;
  double total_sangrias = 0;
  std::string turno;
  std::string uuid;
  double vales = 0;  // always 0
};

// The fourteen columns every loading statement selects, in reading order.
extern const char* const kListSql;
extern const char* const kByIdSql;
extern const char* const kDraftSql;
extern const char* const kPendingSql;

// A result row of a loading statement as a FechamentoData, or the error of
// the first column (in reading order) that does not read. A JSON column
// that does not parse gives the empty record.
Result<FechamentoData> map_closing_row(const Statement& row);

// The rows of `rows` that have a descricao, as {desc, valor}.
std::vector<RowView> described_rows(const std::vector<TableRow>& rows);

// The view of a record, answered with `status_text` as its sync_status.
ClosingView closing_to_json(const FechamentoData& record, std::string_view status_text);

ClosingSummary closing_summary(const FechamentoData& record);

// Compact JSON of the answers; amounts in the writer's double form (null
// when not finite).
std::string write_closing_view(const ClosingView& view);
std::string write_optional_closing_view(const std::optional<ClosingView>& view);
std::string write_closing_summaries(const std::vector<ClosingSummary>& items);

}  // namespace somarel::storage
