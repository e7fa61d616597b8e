// The receipt record as the page sends it for printing, and its strict
// reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace somarel::escpos {

// One line of the six receipt lists; every field optional.
struct ReciboLinha {
  std::optional<std::string> desc;
  std::optional<std::string> hora;
  std::optional<std::string> nome;
  std::optional<double> retirada;
  std::optional<double> valor;
  std::optional<std::string> obs;
  std::optional<std::string> gerente;
  std::optional<std::string> numero;
  std::optional<std::string> motivo;
};

// The 29 fields, in the order of the positional form.
struct ReciboData {
  std::string loja;
  std::string data;
  std::string operador;
  std::string turno;
  double saldo_troco = 0;
  double fechamento = 0;
  double saldo_esperado = 0;
  double diferenca = 0;
  double sys_total = 0;
  double total_operado = 0;
  double credito = 0;
  double debito = 0;
  double alimentacao = 0;
  double voucher = 0;
  double sangrias = 0;
  double despesas = 0;
  double vales = 0;
  double areceber = 0;
  double pixcnpj = 0;
  double cancelamentos = 0;
  std::vector<ReciboLinha> sangrias_arr;
  std::vector<ReciboLinha> despesas_arr;
  std::vector<ReciboLinha> pixcnpj_arr;
  std::vector<ReciboLinha> vales_arr;
  std::vector<ReciboLinha> receber_arr;
  std::vector<ReciboLinha> cancelamentos_arr;
  std::optional<std::string> observacoes;
  int32_t clientes = 0;
  int32_t frango = 0;
};

// Reads the receipt text; the error is the reader's message followed by
// " at line L column C".
Result<ReciboData> read_recibo_data(std::string_view text);

}  // namespace somarel::escpos
