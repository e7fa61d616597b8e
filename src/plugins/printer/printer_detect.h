// Finding the printer port among the fixed candidates.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/result.h"

namespace somarel::printer {

// Tried in this order: "\\.\USB001", "\\.\USB002", "\\.\GPR1", "\\.\COM3",
// "\\.\COM4" (resolved to this system's devices by the platform layer).
inline constexpr std::array<std::string_view, 5> printer_port_candidates = {
    "\\\\.\\USB001", "\\\\.\\USB002", "\\\\.\\GPR1", "\\\\.\\COM3", "\\\\.\\COM4"};

// The first candidate whose device is there (its metadata can be read, or a
// probe can open it for reading within the probe limit) becomes the port and
// is answered; none: the "Nenhuma impressora USB encontrada" text, and the
// port keeps its value.
Result<std::string> detect_printer();

}  // namespace somarel::printer
