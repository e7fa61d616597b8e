/*
 * Turns the page's printing calls into work for the escpos builders and the printer module's
 * state, detection and sending. Printing a receipt reads the text, builds the bytes and sends
 * them, logging the length and writing two debug lines to standard error. Port, detection and test
 * mode calls go straight to printer_state and printer_detect. Send and detect results come back to
 * the page as those functions give them.
 */
#include "plugins/printer/printer_commands.h"

#include "log/logger.h"
#include "plugins/escpos/receipt.h"
#include "plugins/escpos/recibo_data.h"
#include "plugins/printer/printer_detect.h"
#include "plugins/printer/printer_log_text.h"
#include "plugins/printer/printer_send.h"
#include "plugins/printer/printer_state.h"
#include "plugins/printer/test_page.h"

namespace somarel::printer {
namespace {

constexpr std::string_view kTarget = "somarel::plugins::printer";

}  // namespace

void init_printer() {
  log::info(kTarget, "Printer plugin ready. Use detectar_impressora() ou configure manualmente.");
}

Result<std::size_t> imprimir_recibo(const std::string& data) {
  // Written before reading, so a rejected text is still seen, cut to 500 bytes on a character
  // boundary.
  write_to_stderr(recibo_json_debug_line(data));
  Result<escpos::ReciboData> record = escpos::read_recibo_data(data);
  if (!record.ok()) return fail("Erro ao analisar dados: " + record.error());
  // Only a record that was read gets this line.
  write_to_stderr(diferenca_debug_line(record->diferenca));
  escpos::Bytes receipt = escpos::build_receipt(*record);
  log::info(kTarget, "Imprimindo recibo: " + std::to_string(receipt.size()) + " bytes ESC/POS");
  return send_to_printer(receipt);
}

Result<std::size_t> teste_impressora() {
  escpos::Bytes page = build_test_page();
  log::info(kTarget, "Teste impressora: " + std::to_string(page.size()) + " bytes");
  return send_to_printer(page);
}

std::optional<std::string> caminho_impressora() { return printer_path(); }

Result<std::string> detectar_impressora() { return detect_printer(); }

Status configurar_impressora(const std::string& path) {
  // Only the empty text is refused; a path of blanks is stored as it is.
  if (path.empty()) return fail("Caminho vazio");
  set_printer_path(path);
  log::info(kTarget, "Impressora configurada: " + path);
  return ok_status();
}

void ativar_modo_teste_impressao() {
  set_printer_test_mode_on();
  log::info(kTarget, "Printer test mode: true");
}

}  // namespace somarel::printer
