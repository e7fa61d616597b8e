// Sending a byte stream to the printer: to the test-mode file when test mode
// is on; else to the port, directly, and when that fails through a copy of a
// temporary file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace somarel::printer {

// File names in the temporary folder.
inline constexpr std::string_view kTestModeFileName = "fechamento_recibo_escpos.bin";
inline constexpr std::string_view kCopySourceFileName = "escpos_tmp.bin";

// Sends `bytes` and gives their count (always the whole length), or the
// command's error text, within the send's time bound. A port that is one of
// the two files above is refused. Logs the test-mode line or the copy's
// line.
Result<std::size_t> send_to_printer(const std::string& bytes);

// Whether the fall-back copy takes a port text: it holds no double quote,
// no percent sign and no control character (the ports a command line of the
// shop's tills could not name).
bool path_fits_copy(std::string_view path);

}  // namespace somarel::printer
