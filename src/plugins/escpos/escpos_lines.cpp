/*
 * Builds each printed element as one byte string: the mode bytes, the text's UTF-8 bytes
 * unchanged, a line feed, and for title and heading the bytes that restore size and weight after
 * it. Title and centre line leave the printer centred, so heading, rule and the two-column row
 * each set left alignment first instead of trusting the state the previous element left.
 */
#include "plugins/escpos/escpos_lines.h"

#include "plugins/escpos/utf8_text.h"

namespace somarel::escpos {
namespace {

using namespace std::literals;

// Literal byte sequences keep their zero bytes as "sv" literals.

constexpr std::string_view kAlignLeft = "\x1b\x61\x00"sv;
constexpr std::string_view kAlignCentre = "\x1b\x61\x01"sv;
constexpr std::string_view kBoldOn = "\x1b\x45\x01"sv;
constexpr std::string_view kBoldOff = "\x1b\x45\x00"sv;
constexpr std::string_view kDoubleSize = "\x1b\x21\x30"sv;
constexpr std::string_view kNormalSize = "\x1b\x21\x00"sv;

constexpr std::size_t kColumnChars = 14;
constexpr std::size_t kRowMaxBytes = 48;

}  // namespace

Bytes escpos_title(std::string_view text) {
  Bytes out;
  out.reserve(16 + text.size());
  out.append(kAlignCentre).append(kBoldOn).append(kDoubleSize);
  out.append(text).append("\n");
  out.append(kNormalSize).append(kBoldOff);
  return out;
}

Bytes escpos_center_line(std::string_view text) {
  Bytes out;
  out.reserve(4 + text.size());
  out.append(kAlignCentre).append(text).append("\n");
  return out;
}

Bytes escpos_heading(std::string_view text) {
  Bytes out;
  out.reserve(10 + text.size());
  out.append(kBoldOn).append(kAlignLeft).append(text).append("\n").append(kBoldOff);
  return out;
}

Bytes escpos_rule() {
  Bytes out;
  out.append(kAlignLeft).append(32, '-').append("\n");
  return out;
}

// Padding counts code points, not bytes, so "Café" takes four columns: "Data:" (5) gets 9 blanks,
// one blank joins, and "R$ 150,50" (9) gets 5 blanks in front, making a 29-byte row.
Bytes escpos_two_columns(std::string_view label, std::string_view value) {
  std::size_t label_chars = count_code_points(label);
  std::size_t value_chars = count_code_points(value);
  std::string row(label);
  // A label of 14 characters or more gets no padding and pushes the value right.
  if (label_chars < kColumnChars) row.append(kColumnChars - label_chars, ' ');
  row += ' ';
  if (value_chars < kColumnChars) row.append(kColumnChars - value_chars, ' ');
  row.append(value);

  Bytes out;
  // The cut can eat the value: a 40-byte label, one blank, 5 blanks and "R$ 150,50" make 55 bytes,
  // so only "R$" of the value survives within 48.
  out.append(kAlignLeft).append(cut_at_char_boundary(row, kRowMaxBytes)).append("\n");
  return out;
}

}  // namespace somarel::escpos
