// The closing receipt as an ESC/POS byte stream, built from the receipt
// record the page sent. Only computes bytes: no port, file, log or state.
#pragma once

#include <ctime>
#include <string>

#include "plugins/escpos/escpos_lines.h"
#include "plugins/escpos/recibo_data.h"

namespace somarel::escpos {

// The receipt of `record`, its date line taken from `now` in local time.
// Never fails: every record the reader accepts gives a receipt.
Bytes build_receipt(const ReciboData& record, std::time_t now);

// As above, reading the machine's clock once.
Bytes build_receipt(const ReciboData& record);

// The amount printed on a line: `retirada`, else `valor`, else 0.
double receipt_line_amount(const ReciboLinha& line);

// The label of a line: the first present of `desc`, `nome`, and `hora`
// followed by "h"; the empty text when none is present.
std::string receipt_line_label(const ReciboLinha& line);

// The text of a line's detail: the first present of `gerente`, `obs`,
// `motivo`; empty when none is present or the first present one is empty
// (then no detail line is printed).
std::string receipt_line_detail(const ReciboLinha& line);

}  // namespace somarel::escpos
