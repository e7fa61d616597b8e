// The stored entry lists of a closing: six entry lists (TableData) and four
// card lists (CartaoData), kept as JSON text in the columns tabelas_json and
// cartoes_json of the table fechamentos.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/json_reader.h"
#include "json/json_writer.h"

namespace somarel::storage {

// One entry of a list. Card rows carry valor alone.
struct TableRow {
  std::optional<double> retirada;
  std::optional<double> valor;
  std::optional<std::string> descricao;
  std::optional<std::string> motivo;
  std::optional<std::string> cliente;
  // Every other member of the row's object, as read from a stored text.
  std::map<std::string, json::Value> extra;
};

struct TableData {
  std::vector<TableRow> sangrias;
  std::vector<TableRow> despesas;
  std::vector<TableRow> pixcnpj;
  std::vector<TableRow> vales;
  std::vector<TableRow> areceber;
  std::vector<TableRow> cancelamentos;
};

struct CartaoData {
  std::vector<TableRow> credito;
  std::vector<TableRow> debito;
  std::vector<TableRow> alimentacao;
  std::vector<TableRow> voucher;
};

// Compact JSON text of the record: every member present, in field order;
// each row's five named fields first (null when absent), then its extra.
std::string write_table_data(const TableData& data);
std::string write_cartao_data(const CartaoData& data);

// Appends `"key":[rows…]` to an object being written.
void write_table_rows(json::ObjectWriter& out, std::string_view key,
                      const std::vector<TableRow>& rows);

// Strict readers of one whole stored text (object or array form). The error
// is the reader's message with its position; callers drop it.
Result<TableData> parse_table_data(std::string_view text);
Result<CartaoData> parse_cartao_data(std::string_view text);

// One JSON list of rows at the reader's position (each record reader's
// field reader).
Result<std::vector<TableRow>> read_table_rows(json::Reader& reader);

}  // namespace somarel::storage
