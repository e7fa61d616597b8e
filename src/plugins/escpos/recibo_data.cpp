// The receipt record's strict reader.
#include "plugins/escpos/recibo_data.h"

#include <array>

#include "json/json_reader.h"
#include "json/json_record.h"

namespace somarel::escpos {

namespace {

using json::Presence;

// A line: object or array form, every field optional.
Status read_recibo_linha(json::Reader& reader, ReciboLinha& line) {
  // All nine keys are defaulted, so even an empty object is a valid line and every field it omits
  // stays absent.
  const std::array<json::FieldRule, 9> fields = {
      json::field("desc", Presence::defaulted, line.desc),
      json::field("hora", Presence::defaulted, line.hora),
      json::field("nome", Presence::defaulted, line.nome),
      json::field("retirada", Presence::defaulted, line.retirada),
      json::field("valor", Presence::defaulted, line.valor),
      json::field("obs", Presence::defaulted, line.obs),
      json::field("gerente", Presence::defaulted, line.gerente),
      json::field("numero", Presence::defaulted, line.numero),
      json::field("motivo", Presence::defaulted, line.motivo),
  };
  return json::read_record(reader, {"struct ReciboLinha", true, {}}, fields);
}

// The value of one list key: a JSON array of lines.
json::FieldRule list_field(std::string_view key,
                           std::vector<ReciboLinha>& lines) {
  // The rule keeps a reference to `lines`, so it must not outlive the record being read; here both
  // live only within read_record_at.
  return json::FieldRule{key, Presence::defaulted, [&lines](json::Reader& r) {
                           return json::read_list(r, lines, read_recibo_linha);
                         }};
}

// `r` is filled in place through the rules' references, so it is returned only after read_record
// has finished with them.
Result<ReciboData> read_record_at(json::Reader& reader) {
  ReciboData r;
  const Presence req = Presence::required;
  const Presence def = Presence::defaulted;
  // Twelve keys are required, from `loja` to `diferenca` and the four card amounts; the other
  // seventeen are defaulted. The rules follow the record's member order, which the header gives as
  // the order of the positional form. A list key that is absent leaves its vector empty, so
  // build_receipt skips that section.
  const std::array<json::FieldRule, 29> fields = {
      json::field("loja", req, r.loja),
      json::field("data", req, r.data),
      json::field("operador", req, r.operador),
      json::field("turno", req, r.turno),
      json::field("saldo_troco", req, r.saldo_troco),
      json::field("fechamento", req, r.fechamento),
      json::field("saldo_esperado", req, r.saldo_esperado),
      json::field("diferenca", req, r.diferenca),
      json::field("sys_total", def, r.sys_total),
      json::field("total_operado", def, r.total_operado),
      json::field("credito", req, r.credito),
      json::field("debito", req, r.debito),
      json::field("alimentacao", req, r.alimentacao),
      json::field("voucher", req, r.voucher),
      json::field("sangrias", def, r.sangrias),
      json::field("despesas", def, r.despesas),
      json::field("vales", def, r.vales),
      json::field("areceber", def, r.areceber),
      json::field("pixcnpj", def, r.pixcnpj),
      json::field("cancelamentos", def, r.cancelamentos),
      list_field("sangrias_arr", r.sangrias_arr),
      list_field("despesas_arr", r.despesas_arr),
      list_field("pixcnpj_arr", r.pixcnpj_arr),
      list_field("vales_arr", r.vales_arr),
      list_field("receber_arr", r.receber_arr),
      list_field("cancelamentos_arr", r.cancelamentos_arr),
      json::field("observacoes", def, r.observacoes),
      json::field("clientes", def, r.clientes),
      json::field("frango", def, r.frango),
  };
  Status status =
      json::read_record(reader, {"struct ReciboData", true, {}}, fields);
  // On failure the partly filled record is dropped and only the error goes back.
  if (!status.ok()) return std::move(status).take_error();
  return r;
}

}  // namespace

// read_whole runs read_record_at over the whole text; per the header its error ends with the line
// and column.
Result<ReciboData> read_recibo_data(std::string_view text) {
  return json::read_whole<ReciboData>(text, read_record_at);
}

}  // namespace somarel::escpos
