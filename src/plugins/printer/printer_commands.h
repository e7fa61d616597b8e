// The six printing commands and the module's start. The router runs each on
// the thread that delivers the page's call; none takes a managed state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/result.h"

namespace somarel::printer {

// Start-up's call: logs the ready line, builds nothing.
void init_printer();

// imprimir_recibo: reads `data` as the receipt record, builds the receipt
// and sends it; gives the count of bytes sent. A text that is no record:
// "Erro ao analisar dados: " and the reader's text, and nothing is sent.
// Writes the two debug lines to standard error.
Result<std::size_t> imprimir_recibo(const std::string& data);

// teste_impressora: builds and sends the test page; gives its length.
Result<std::size_t> teste_impressora();

// caminho_impressora: the port set in this run, or nothing.
std::optional<std::string> caminho_impressora();

// detectar_impressora: the first candidate found, now the port.
Result<std::string> detectar_impressora();

// configurar_impressora: stores `path` untrimmed as the port; an empty text
// is refused with "Caminho vazio".
Status configurar_impressora(const std::string& path);

// ativar_modo_teste_impressao: turns test mode on (again) and logs it.
void ativar_modo_teste_impressao();

}  // namespace somarel::printer
