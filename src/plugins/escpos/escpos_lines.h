// The line builders of the ESC/POS receipt: each gives the bytes of one
// printed element, ended by a line feed. Texts are written as their UTF-8
// bytes, unfiltered; only the two-column row ever shortens its text.
#pragma once

#include <string>
#include <string_view>

namespace somarel::escpos {

// A byte stream for the printer (std::string as a plain byte buffer).
using Bytes = std::string;

// Centred, bold, double width and height; back to normal size and weight
// after the line. Leaves the printer centred.
Bytes escpos_title(std::string_view text);

// Centred line. Leaves the printer centred.
Bytes escpos_center_line(std::string_view text);

// Bold, left-aligned line.
Bytes escpos_heading(std::string_view text);

// Left-aligned rule of 32 dashes.
Bytes escpos_rule();

// The label filled on the right and the value filled on the left to 14
// characters (code points), joined by one blank, cut to at most 48 bytes on a
// character boundary; left-aligned.
Bytes escpos_two_columns(std::string_view label, std::string_view value);

}  // namespace somarel::escpos
