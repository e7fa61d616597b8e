// The stored entry lists: their compact JSON text and its strict reading.
#include "plugins/storage/table_data.h"

#include <array>

#include "json/json_reader.h"
#include "json/json_record.h"

namespace somarel::storage {

namespace {

// Overloaded by field type so that append_row writes every named field with the same call.
void append_optional(std::string& out, const std::optional<double>& v) {
  if (v) json::append_double(out, *v);
  else out += "null";
}

void append_optional(std::string& out, const std::optional<std::string>& v) {
  if (v) json::append_string(out, *v);
  else out += "null";
}

// Appends one row: the five named fields (null when absent), then extra.
// Written straight into the list's text: rows are the bulk of every save.
void append_row(std::string& out, const TableRow& row) {
  out += "{\"retirada\":";
  append_optional(out, row.retirada);
  out += ",\"valor\":";
  append_optional(out, row.valor);
  out += ",\"descricao\":";
  append_optional(out, row.descricao);
  out += ",\"motivo\":";
  append_optional(out, row.motivo);
  out += ",\"cliente\":";
  append_optional(out, row.cliente);
  // Other members follow the five named ones in the map's order, with keys escaped as strings and
  // values written back as read.
  for (const auto& [key, value] : row.extra) {
    out += ',';
    json::append_string(out, key);
    out += ':';
    json::write_to(out, value);
  }
  out += '}';
}

// A row is an object only; its five named fields take a number or a text
// (or null), every other member lands in `extra`, a later one replacing.
Status read_table_row(json::Reader& reader, TableRow& row) {
  using json::Presence;
  const std::array<json::FieldRule, 5> fields = {
      json::field("retirada", Presence::defaulted, row.retirada),
      json::field("valor", Presence::defaulted, row.valor),
      json::field("descricao", Presence::defaulted, row.descricao),
      json::field("motivo", Presence::defaulted, row.motivo),
      json::field("cliente", Presence::defaulted, row.cliente),
  };
  // The callback gets each member whose key matches none of the five rules. It reads the whole
  // value so the reader moves past it, and a value that fails to read fails the row.
  json::RecordRules rules{"struct TableRow", false,
                          [&row](json::Reader& r, std::string&& key) -> Status {
                            Result<json::Value> v = r.read_value();
                            if (!v.ok()) return std::move(v).take_error();
                            row.extra[std::move(key)] = std::move(*v);
                            return ok_status();
                          }};
  return json::read_record(reader, rules, fields);
}

// A rule for one required member holding a list. Each element goes through read_table_row into
// `rows`, which must outlive the rule.
json::FieldRule rows_field(std::string_view key, std::vector<TableRow>& rows) {
  return json::FieldRule{key, json::Presence::required,
                         [&rows](json::Reader& r) {
                           return json::read_list(r, rows, read_table_row);
                         }};
}

}  // namespace

// Reads a bare array of rows. One bad element fails the whole list, and the partly filled vector
// is dropped.
Result<std::vector<TableRow>> read_table_rows(json::Reader& reader) {
  std::vector<TableRow> rows;
  Status status = json::read_list(reader, rows, read_table_row);
  if (!status.ok()) return std::move(status).take_error();
  return rows;
}

// The array text is assembled here by hand and handed over whole through member_raw. append_row
// builds each element with the JSON writers.
void write_table_rows(json::ObjectWriter& out, std::string_view key,
                      const std::vector<TableRow>& rows) {
  std::string list = "[";
  // A capacity hint only: rows longer than it still append, and an empty list gives "[]".
  list.reserve(2 + rows.size() * 96);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) list += ',';
    append_row(list, rows[i]);
  }
  list += ']';
  out.member_raw(key, list);
}

// Writes the six lists in a fixed order under the same keys parse_table_data asks for, so this
// text reads back with it.
std::string write_table_data(const TableData& data) {
  json::ObjectWriter out;
  write_table_rows(out, "sangrias", data.sangrias);
  write_table_rows(out, "despesas", data.despesas);
  write_table_rows(out, "pixcnpj", data.pixcnpj);
  write_table_rows(out, "vales", data.vales);
  write_table_rows(out, "areceber", data.areceber);
  write_table_rows(out, "cancelamentos", data.cancelamentos);
  return out.finish();
}

// Card lists. The fourth is written under "voucher", the key parse_cartao_data expects.
std::string write_cartao_data(const CartaoData& data) {
  json::ObjectWriter out;
  write_table_rows(out, "credito", data.credito);
  write_table_rows(out, "debito", data.debito);
  write_table_rows(out, "alimentacao", data.alimentacao);
  write_table_rows(out, "voucher", data.voucher);
  return out.finish();
}

// The field rules hold references to `data`, so they are built inside the callback beside it. Each
// of the six lists is a required member.
Result<TableData> parse_table_data(std::string_view text) {
  return json::read_whole<TableData>(
      text, [](json::Reader& reader) -> Result<TableData> {
        TableData data;
        const std::array<json::FieldRule, 6> fields = {
            rows_field("sangrias", data.sangrias),
            rows_field("despesas", data.despesas),
            rows_field("pixcnpj", data.pixcnpj),
            rows_field("vales", data.vales),
            rows_field("areceber", data.areceber),
            rows_field("cancelamentos", data.cancelamentos),
        };
        // Unlike read_table_row, no callback is given for members outside the six rules.
        Status status =
            json::read_record(reader, {"struct TableData", true, {}}, fields);
        if (!status.ok()) return std::move(status).take_error();
        return data;
      });
}

// Read as parse_table_data does, with the four card lists all required.
Result<CartaoData> parse_cartao_data(std::string_view text) {
  return json::read_whole<CartaoData>(
      text, [](json::Reader& reader) -> Result<CartaoData> {
        CartaoData data;
        const std::array<json::FieldRule, 4> fields = {
            rows_field("credito", data.credito),
            rows_field("debito", data.debito),
            rows_field("alimentacao", data.alimentacao),
            rows_field("voucher", data.voucher),
        };
        Status status =
            json::read_record(reader, {"struct CartaoData", true, {}}, fields);
        if (!status.ok()) return std::move(status).take_error();
        return data;
      });
}

}  // namespace somarel::storage
