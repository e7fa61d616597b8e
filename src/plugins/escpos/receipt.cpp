/*
 * Builds the closing receipt in a fixed order: header, the six list sections (each only when its
 * list has lines), card totals, cash balance, an optional total, the expected balance, the
 * difference, counters, optional notes, then the date and closing lines. A list section prints a
 * row only for a line that qualifies, but its total sums every line of the list. Every amount
 * passes through format_money and every row through escpos_two_columns. The time is a parameter,
 * so a fixed `now` gives the same bytes every time.
 */
#include "plugins/escpos/receipt.h"

#include <vector>

#include "plugins/escpos/money.h"
#include "plugins/escpos/receipt_date.h"
#include "plugins/escpos/utf8_text.h"

namespace somarel::escpos {
namespace {

using Lines = std::vector<ReciboLinha>;

double value_or_zero(const std::optional<double>& value) { return value ? *value : 0.0; }

// Absent, zero, negative and not-a-number values all fail this test, since NaN > 0 is false.
bool positive(const std::optional<double>& value) { return value && *value > 0; }

// Sums start from negative zero, so a list whose amounts are all negative
// zero sums to negative zero.
double sum_valor(const Lines& lines) {
  // Absent amounts add a positive zero, and -0.0 + 0.0 is +0.0, so a list with no amounts at all
  // sums to zero and prints "R$ 0,00".
  double sum = -0.0;
  for (const ReciboLinha& line : lines) sum += value_or_zero(line.valor);
  return sum;
}

double sum_retirada_and_valor(const Lines& lines) {
  double sum = -0.0;
  for (const ReciboLinha& line : lines) {
    sum += value_or_zero(line.retirada) + value_or_zero(line.valor);
  }
  return sum;
}

void append_row(Bytes& out, std::string_view label, double amount) {
  out += escpos_two_columns(label, format_money(amount));
}

// A detail is a centred line of two blanks and the text, only when not empty.
void append_detail(Bytes& out, const std::string& detail) {
  if (!detail.empty()) out += escpos_center_line("  " + detail);
}

void append_total(Bytes& out, double sum, bool always) {
  // A not-a-number sum fails `sum > 0`, so it prints only where the total is always shown.
  if (always || sum > 0) append_row(out, "Total:", sum);
}

void append_sangrias(Bytes& out, const Lines& lines) {
  out += escpos_heading("SANGRIAS");
  for (const ReciboLinha& line : lines) {
    // A line qualifies when either field is positive, but the amount shown is `retirada` whenever
    // it is present: a line with retirada 0 and valor 7 prints "R$ 0,00".
    if (!positive(line.retirada) && !positive(line.valor)) continue;
    append_row(out, receipt_line_label(line), receipt_line_amount(line));
    append_detail(out, receipt_line_detail(line));
  }
  // This total adds both fields of every line, the lines that were not printed included.
  append_total(out, sum_retirada_and_valor(lines), false);
  out += escpos_rule();
}

// DESPESAS and VALES: label and detail by the line rules.
void append_labelled(Bytes& out, std::string_view heading, const Lines& lines,
                     bool total_always) {
  out += escpos_heading(heading);
  for (const ReciboLinha& line : lines) {
    if (!positive(line.valor)) continue;
    append_row(out, receipt_line_label(line), receipt_line_amount(line));
    append_detail(out, receipt_line_detail(line));
  }
  append_total(out, sum_valor(lines), total_always);
  out += escpos_rule();
}

void append_pixcnpj(Bytes& out, const Lines& lines) {
  out += escpos_heading("PIX CNPJ");
  for (const ReciboLinha& line : lines) {
    if (!positive(line.valor)) continue;
    // This label ignores `desc` and `hora`, falling back to the section's own name, and no detail
    // line follows.
    append_row(out, line.nome ? *line.nome : "PIX CNPJ", receipt_line_amount(line));
  }
  append_total(out, sum_valor(lines), false);
  out += escpos_rule();
}

void append_receber(Bytes& out, const Lines& lines) {
  out += escpos_heading("A RECEBER");
  for (const ReciboLinha& line : lines) {
    if (!positive(line.valor)) continue;
    // A RECEBER rows carry no detail line.
    append_row(out, receipt_line_label(line), receipt_line_amount(line));
  }
  append_total(out, sum_valor(lines), false);
  out += escpos_rule();
}

// A cancellation with a number prints whatever its amount; its detail is the
// reason alone.
void append_cancelamentos(Bytes& out, const Lines& lines) {
  out += escpos_heading("CANCELAMENTOS");
  for (const ReciboLinha& line : lines) {
    // A numbered line prints even at zero; an unnumbered line with a positive valor prints with an
    // empty label.
    if (!line.numero && !positive(line.valor)) continue;
    append_row(out, line.numero ? *line.numero : "", receipt_line_amount(line));
    if (line.motivo) append_detail(out, *line.motivo);
  }
  append_total(out, sum_valor(lines), false);
  out += escpos_rule();
}

}  // namespace

// Presence decides, not value: a `retirada` of 0 wins over any `valor`.
double receipt_line_amount(const ReciboLinha& line) {
  if (line.retirada) return *line.retirada;
  if (line.valor) return *line.valor;
  return 0.0;
}

std::string receipt_line_label(const ReciboLinha& line) {
  if (line.desc) return *line.desc;
  if (line.nome) return *line.nome;
  // A `hora` of "14:30" gives the label "14:30h".
  if (line.hora) return *line.hora + "h";
  return "";
}

std::string receipt_line_detail(const ReciboLinha& line) {
  if (line.gerente) return *line.gerente;
  if (line.obs) return *line.obs;
  if (line.motivo) return *line.motivo;
  return "";
}

Bytes build_receipt(const ReciboData& r, std::time_t now) {
  Bytes out;
  out.reserve(2048);
  out += "\x1b\x40\n";
  out += escpos_title(r.loja);
  out += escpos_center_line("Somarel");
  out += "\n";
  out += escpos_rule();
  out += escpos_two_columns("Data:", r.data);
  out += escpos_two_columns("Operador:", r.operador);
  out += escpos_two_columns("Turno:", r.turno);
  out += escpos_rule();

  // A list section is printed whenever its list has a line, whatever it holds.
  if (!r.sangrias_arr.empty()) append_sangrias(out, r.sangrias_arr);
  // DESPESAS is the one section whose total always prints, zero or not-a-number included.
  if (!r.despesas_arr.empty()) append_labelled(out, "DESPESAS", r.despesas_arr, true);
  if (!r.pixcnpj_arr.empty()) append_pixcnpj(out, r.pixcnpj_arr);
  if (!r.vales_arr.empty()) append_labelled(out, "VALES", r.vales_arr, false);
  if (!r.receber_arr.empty()) append_receber(out, r.receber_arr);
  if (!r.cancelamentos_arr.empty()) append_cancelamentos(out, r.cancelamentos_arr);

  // Every card row prints, zeros included.
  out += escpos_heading("CARTOES");
  append_row(out, "Credito:", r.credito);
  append_row(out, "Debito:", r.debito);
  append_row(out, "Alimentacao:", r.alimentacao);
  // The "PIX Cartao" rows take the `voucher` field.
  append_row(out, "PIX Cartao:", r.voucher);
  append_row(out, "Cancelamentos:", r.cancelamentos);
  out += escpos_rule();

  out += escpos_heading("SALDO DE CAIXA");
  append_row(out, "Troco (+):", r.saldo_troco);
  // The balance section repeats the four card amounts beside change, vales, a receber and PIX
  // CNPJ.
  append_row(out, "Credito (+):", r.credito);
  append_row(out, "Debito (+):", r.debito);
  append_row(out, "Alimentacao (+):", r.alimentacao);
  append_row(out, "PIX Cartao (+):", r.voucher);
  append_row(out, "Vales (+):", r.vales);
  append_row(out, "A Receber (+):", r.areceber);
  append_row(out, "PIX CNPJ (+):", r.pixcnpj);
  out += escpos_rule();

  // Zero, negative and not-a-number totals leave this section out.
  if (r.sys_total > 0) {
    out += escpos_heading("TOTAL");
    append_row(out, "Total:", r.sys_total);
    out += escpos_rule();
  }

  out += escpos_heading("SALDO ESPERADO");
  append_row(out, "Esperado:", r.saldo_esperado);
  out += escpos_rule();

  // Zero and negative zero take the plus sign; not-a-number takes none.
  out += escpos_heading("DIFERENCA");
  std::string difference = format_money(r.diferenca);
  // 12.5 prints "+R$ 12,50" and -3 prints "R$ -3,00", in the title's double size.
  out += escpos_title(r.diferenca >= 0 ? "+" + difference : difference);

  out += escpos_heading("CONTADORES");
  out += escpos_two_columns("Clientes:", std::to_string(r.clientes));
  out += escpos_two_columns("Frango Assado:", std::to_string(r.frango));
  out += escpos_rule();

  if (r.observacoes) {
    // Notes of only white space leave out the whole section; the text is otherwise sent whole, not
    // wrapped.
    std::string_view notes = trim_unicode_space(*r.observacoes);
    if (!notes.empty()) {
      out += escpos_heading("OBSERVACOES");
      out += escpos_center_line(notes);
      out += escpos_rule();
    }
  }

  // This follows the rule that ends the section before, so two rules print in a row.
  out += escpos_rule();
  // When the moment cannot be converted, the date text is empty and an empty centred line still
  // prints.
  out += escpos_center_line(receipt_date_text(now));
  out += escpos_center_line("Obrigado!");
  out += "\n\n\n\n\x1b\x64\x03\x1d\x56\x01";
  return out;
}

// The clock is read once, so the whole stream carries one moment.
Bytes build_receipt(const ReciboData& record) { return build_receipt(record, clock_now()); }

}  // namespace somarel::escpos
