// The line builders, the money text and the UTF-8 cut.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plugins/escpos/escpos_lines.h"
#include "plugins/escpos/money.h"
#include "plugins/escpos/utf8_text.h"

namespace somarel::escpos {
namespace {

using namespace std::literals;

const std::string kLeft = "\x1b\x61\x00"s;
const std::string kCentre = "\x1b\x61\x01"s;

std::string sp(std::size_t n) { return std::string(n, ' '); }

struct MoneyCase {
  double amount;
  const char* text;
};

TEST(PrinterMoney, RoundsTheExactValueTiesToEvenWithoutExponent) {
  const double inf = std::numeric_limits<double>::infinity();
  const MoneyCase cases[] = {
      {150.5, "R$ 150,50"},
      {-12.5, "R$ -12,50"},
      {0.0, "R$ 0,00"},
      {-0.0, "R$ -0,00"},
      {-0.004, "R$ -0,00"},
      {0.125, "R$ 0,12"},   // exact tie: to the even digit
      {0.375, "R$ 0,38"},   // exact tie: to the even digit
      {2.675, "R$ 2,67"},   // stored just below the tie
      {1.005, "R$ 1,00"},   // stored just below the tie
      {0.005, "R$ 0,01"},   // stored just above the tie
      {1234567.891, "R$ 1234567,89"},
      {1e20, "R$ 100000000000000000000,00"},
      {5e-324, "R$ 0,00"},
      {std::nan(""), "R$ NaN"},
      {inf, "R$ inf"},
      {-inf, "R$ -inf"},
  };
  for (const MoneyCase& c : cases) {
    EXPECT_EQ(format_money(c.amount), c.text) << c.amount;
  }
}

TEST(PrinterMoney, LargestDoubleIsWrittenInFull) {
  std::string text = format_money(std::numeric_limits<double>::max());
  EXPECT_EQ(text.substr(0, 8), "R$ 17976");
  EXPECT_EQ(text.size(), 3 + 309 + 3u);
  EXPECT_EQ(text.substr(text.size() - 3), ",00");
}

struct RowCase {
  std::string label;
  std::string value;
  std::string row;  // between the left justification and the line feed
};

TEST(PrinterTwoColumns, FillsByCharactersAndCutsAt48BytesOnABoundary) {
  const std::string label40(40, 'x');
  const RowCase cases[] = {
      {"Troco (+):", "R$ 150,50", "Troco (+):" + sp(4) + " " + sp(5) + "R$ 150,50"},
      {"", "", sp(29)},
      {"", "R$ 0,00", sp(22) + "R$ 0,00"},
      // 4 characters in 5 bytes: filled by characters.
      {"\xc3\x81gua", "1", "\xc3\x81gua" + sp(10) + " " + sp(13) + "1"},
      {"Alimentacao (+):", "R$ 45,00", "Alimentacao (+): " + sp(6) + "R$ 45,00"},
      {"Cancelamentos:", "R$ 10,00", "Cancelamentos: " + sp(6) + "R$ 10,00"},
      // 55 bytes cut to 48: the label, a blank, five blanks and "R$".
      {label40, "R$ 250,00", label40 + " " + sp(5) + "R$"},
      // A two-byte letter on bytes 48 and 49 is left out whole: 47 bytes.
      {std::string(47, 'a') + "\xc3\xa9" + "z", "1", std::string(47, 'a')},
      // A three-byte character on bytes 47 to 49: 46 bytes.
      {std::string(46, 'a') + "\xe2\x82\xac" + "z", "1", std::string(46, 'a')},
      // A three-byte character on bytes 46 to 48 still fits: 48 bytes.
      {std::string(45, 'a') + "\xe2\x82\xac" + "z", "1", std::string(45, 'a') + "\xe2\x82\xac"},
      // A long value widens the row to the left.
      {"Total:", std::string(20, '9'), "Total:" + sp(8) + " " + std::string(20, '9')},
  };
  for (const RowCase& c : cases) {
    EXPECT_EQ(escpos_two_columns(c.label, c.value), kLeft + c.row + "\n") << c.label;
  }
}

TEST(PrinterLineBuilders, WriteTheirBytesAroundTheTextUnchanged) {
  const std::string text = "Caf\xc3\xa9 \"x\"\x01";
  EXPECT_EQ(escpos_title(text),
            kCentre + "\x1b\x45\x01\x1b\x21\x30"s + text + "\n" + "\x1b\x21\x00\x1b\x45\x00"s);
  EXPECT_EQ(escpos_title("").size(), 16u);
  EXPECT_EQ(escpos_center_line(text), kCentre + text + "\n");
  EXPECT_EQ(escpos_heading(text), "\x1b\x45\x01"s + kLeft + text + "\n" + "\x1b\x45\x00"s);
  EXPECT_EQ(escpos_rule(), kLeft + std::string(32, '-') + "\n");
  EXPECT_EQ(escpos_rule().size(), 36u);
  // Only the two-column row shortens; the others keep any length.
  EXPECT_EQ(escpos_center_line(std::string(300, 'y')).size(), 304u);
}

TEST(PrinterUtf8Text, TrimsUnicodeWhiteSpaceOnly) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"  Faltou troco \n", "Faltou troco"},
      {" \t\r\n ", ""},
      {"\xc2\xa0\xe2\x80\x83 a b \xe3\x80\x80", "a b"},  // no-break, em and ideographic spaces
      {"\n linha 1\nlinha 2 \n", "linha 1\nlinha 2"},
      {"\xc3\xa1", "\xc3\xa1"},                    // a letter, not a space
      {"\xe2\x80\x8b" "a", "\xe2\x80\x8b" "a"},   // zero-width space is no white space
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_space(c.in), c.out) << c.in;
}

// A character is counted once and never cut through, whatever its width.
TEST(PrinterUtf8Text, CountsAndCutsWholeCharacters) {
  const struct {
    std::string in;
    std::size_t chars;
    std::size_t max_bytes;
    std::string cut;
  } cases[] = {
      {"Dinheiro", 8, 4, "Dinh"},
      {"a\xc3\xa7\xc3\xa3o", 4, 2, "a"},  // "ação": ç straddles byte 2
      {"a\xc3\xa7\xc3\xa3o", 4, 3, "a\xc3\xa7"},
      {"\xe2\x82\xac" "5", 2, 2, ""},
      {"\xf0\x9f\x98\x80!", 2, 4, "\xf0\x9f\x98\x80"},
      {"", 0, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(count_code_points(c.in), c.chars) << c.in;
    EXPECT_EQ(cut_at_char_boundary(c.in, c.max_bytes), c.cut) << c.in;
    EXPECT_EQ(cut_at_char_boundary(c.in, c.in.size()), c.in) << c.in;
  }
}

}  // namespace
}  // namespace somarel::escpos
