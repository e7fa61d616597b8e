// The closing receipt and the test page, byte for byte.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <ctime>
#include <string>

#include "plugins/escpos/receipt.h"
#include "plugins/printer/test_page.h"

namespace somarel::escpos {
namespace {

using namespace std::literals;

// The alignment prefixes that open every printed line: row and heading start with kLeft, while
// title and centre start with kCentre.
const std::string kLeft = "\x1b\x61\x00"s;
const std::string kCentre = "\x1b\x61\x01"s;
const std::time_t k2026_07_05_2201_utc = 1783288890;  // 22:01:30 UTC

// Padding between a label and its value. Most rows come to 29 columns; for example, "Data:" (5) +
// 14 + "2026-07-05" (10) = 29. So the padding shrinks by one for each extra character in the
// value.
std::string sp(std::size_t n) { return std::string(n, ' '); }
std::string row(const std::string& text) { return kLeft + text + "\n"; }
// The first three bytes of a heading mark where a section begins.
// ListSectionsFollowTheirPrintConditions searches for them to find where the next section starts.
std::string heading(const std::string& text) {
  return "\x1b\x45\x01"s + kLeft + text + "\n" + "\x1b\x45\x00"s;
}
// The text sits between two three-byte sequences on each side, and the closing ones come in the
// reverse order of the opening ones.
std::string title(const std::string& text) {
  return kCentre + "\x1b\x45\x01\x1b\x21\x30"s + text + "\n" + "\x1b\x21\x00\x1b\x45\x00"s;
}
std::string centre(const std::string& text) { return kCentre + text + "\n"; }
// A rule of 32 dashes, left-aligned, that closes each section. A second rule comes before the date
// line.
const std::string kRule = kLeft + std::string(32, '-') + "\n";

// Local time is UTC for every test here.
class PrinterReceipt : public ::testing::Test {
 protected:
  // Runs before every test, so each test starts in UTC. DateLineIsLocalTime can change TZ, and
  // that change lasts only for its own test. tzset makes localtime see the new variable.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// A record as the page builds it, one filled line in each list.
ReciboData page_record() {
  // Every section prints with this record: each list has one line with a positive amount, and
  // sys_total is positive. The -0.0, NaN and empty-list cases come from editing a copy.
  ReciboData r;
  r.loja = "Lumeira";
  r.data = "2026-07-05";
  r.operador = "Ana";
  r.turno = "Noite";
  // Amounts print with a comma and two decimals, so 150.5 prints as "R$ 150,50".
  r.saldo_troco = 150.5;
  r.fechamento = 999;  // not printed
  r.saldo_esperado = 700;
  r.diferenca = 8.25;
  r.sys_total = 718.25;
  r.credito = 320;
  r.debito = 80.25;
  r.alimentacao = 45;
  // voucher prints as "PIX Cartao" in both the card and cash-balance sections.
  r.voucher = 12.5;
  r.sangrias = 777;  // flat totals of the lists are not printed
  r.despesas = 777;
  r.vales = 20;
  r.areceber = 30;
  r.pixcnpj = 60;
  r.cancelamentos = 10;
  r.sangrias_arr = {{.hora = "14:30", .retirada = 50.0, .gerente = "Carla"}};
  r.despesas_arr = {{.desc = "Gelo", .valor = 15.0, .obs = ""}};
  r.pixcnpj_arr = {{.nome = "Bruno", .valor = 60.0}};
  r.vales_arr = {{.nome = "Davi", .valor = 20.0, .obs = ""}};
  r.receber_arr = {{.nome = "Eva", .valor = 30.0}};
  r.cancelamentos_arr = {{.valor = 10.0, .numero = "123", .motivo = "Erro"}};
  // Trimmed to "Faltou troco" and centred under OBSERVACOES.
  r.observacoes = "  Faltou troco \n";
  r.clientes = 42;
  r.frango = 7;
  return r;
}

TEST_F(PrinterReceipt, PageRecordGivesTheWholeStream) {
  // The stream opens with three bytes and a newline and ends with four newlines and a six-byte
  // tail. Neither 999 nor 777 appears anywhere in it.
  std::string expected = "\x1b\x40\n"s + title("Lumeira") + centre("Somarel") + "\n" + kRule +
      row("Data:" + sp(14) + "2026-07-05") + row("Operador:" + sp(17) + "Ana") +
      row("Turno:" + sp(18) + "Noite") + kRule +
      heading("SANGRIAS") + row("14:30h" + sp(15) + "R$ 50,00") + centre("  Carla") +
      row("Total:" + sp(15) + "R$ 50,00") + kRule +
      heading("DESPESAS") + row("Gelo" + sp(17) + "R$ 15,00") +
      row("Total:" + sp(15) + "R$ 15,00") + kRule +
      heading("PIX CNPJ") + row("Bruno" + sp(16) + "R$ 60,00") +
      row("Total:" + sp(15) + "R$ 60,00") + kRule +
      heading("VALES") + row("Davi" + sp(17) + "R$ 20,00") +
      row("Total:" + sp(15) + "R$ 20,00") + kRule +
      heading("A RECEBER") + row("Eva" + sp(18) + "R$ 30,00") +
      row("Total:" + sp(15) + "R$ 30,00") + kRule +
      heading("CANCELAMENTOS") + row("123" + sp(18) + "R$ 10,00") + centre("  Erro") +
      row("Total:" + sp(15) + "R$ 10,00") + kRule +
      heading("CARTOES") + row("Credito:" + sp(12) + "R$ 320,00") +
      row("Debito:" + sp(14) + "R$ 80,25") + row("Alimentacao:" + sp(9) + "R$ 45,00") +
      row("PIX Cartao:" + sp(10) + "R$ 12,50") + row("Cancelamentos:" + sp(7) + "R$ 10,00") +
      kRule +
      heading("SALDO DE CAIXA") + row("Troco (+):" + sp(10) + "R$ 150,50") +
      row("Credito (+):" + sp(8) + "R$ 320,00") + row("Debito (+):" + sp(10) + "R$ 80,25") +
      row("Alimentacao (+):" + sp(7) + "R$ 45,00") + row("PIX Cartao (+):" + sp(7) + "R$ 12,50") +
      row("Vales (+):" + sp(11) + "R$ 20,00") + row("A Receber (+):" + sp(7) + "R$ 30,00") +
      row("PIX CNPJ (+):" + sp(8) + "R$ 60,00") + kRule +
      heading("TOTAL") + row("Total:" + sp(14) + "R$ 718,25") + kRule +
      heading("SALDO ESPERADO") + row("Esperado:" + sp(11) + "R$ 700,00") + kRule +
      heading("DIFERENCA") + title("+R$ 8,25") +
      heading("CONTADORES") + row("Clientes:" + sp(18) + "42") +
      row("Frango Assado:" + sp(14) + "7") + kRule +
      heading("OBSERVACOES") + centre("Faltou troco") + kRule +
      kRule + centre("05/07/2026 22:01") + centre("Obrigado!") +
      "\n\n\n\n\x1b\x64\x03\x1d\x56\x01";
  EXPECT_EQ(build_receipt(page_record(), k2026_07_05_2201_utc), expected);
}

// With every list empty, no list heading is printed. CARTOES follows straight after the header's
// closing rule.
TEST_F(PrinterReceipt, EmptyListsGoStraightToCartoes) {
  ReciboData r = page_record();
  r.sangrias_arr.clear();
  r.despesas_arr.clear();
  r.pixcnpj_arr.clear();
  r.vales_arr.clear();
  r.receber_arr.clear();
  r.cancelamentos_arr.clear();
  std::string stream = build_receipt(r, k2026_07_05_2201_utc);
  EXPECT_NE(stream.find(row("Turno:" + sp(18) + "Noite") + kRule + heading("CARTOES")),
            std::string::npos);
}

// Each case edits a fresh page_record and compares the stream from its heading up to the opening
// bytes of the next heading.
struct SectionCase {
  const char* name;
  void (*edit)(ReciboData&);
  std::string heading;  // the section's heading
  std::string expected; // from the heading up to the next heading
};

TEST_F(PrinterReceipt, ListSectionsFollowTheirPrintConditions) {
  const SectionCase cases[] = {
      {"blank lines keep heading and rule; despesas shows its zero total",
       [](ReciboData& r) { r.despesas_arr = {ReciboLinha{}}; },
       "DESPESAS", heading("DESPESAS") + row("Total:" + sp(16) + "R$ 0,00") + kRule},
      {"blank pix line: heading and rule only",
       [](ReciboData& r) { r.pixcnpj_arr = {{.nome = "", .valor = 0.0}}; },
       "PIX CNPJ", heading("PIX CNPJ") + kRule},
      {"blank cancellation line is printed: 22 blanks and the amount",
       [](ReciboData& r) { r.cancelamentos_arr = {{.valor = 0.0, .numero = "", .motivo = ""}}; },
       "CANCELAMENTOS", heading("CANCELAMENTOS") + row(sp(22) + "R$ 0,00") + kRule},
      {"cancellation without numero prints only with a positive amount",
       [](ReciboData& r) {
         // The first line has neither numero nor a positive amount, so it is dropped. The second
         // prints with 22 blanks for a label, because there is no numero and gerente is ignored in
         // this list.
         r.cancelamentos_arr = {{.valor = 0.0}, {.valor = 5.0, .gerente = "G", .motivo = ""}};
       },
       "CANCELAMENTOS",
       heading("CANCELAMENTOS") + row(sp(22) + "R$ 5,00") + row("Total:" + sp(16) + "R$ 5,00") + kRule},
      {"pix without nome is labelled PIX CNPJ, with an empty nome it is unlabelled",
       [](ReciboData& r) { r.pixcnpj_arr = {{.valor = 1.0}, {.nome = "", .valor = 2.0}}; },
       "PIX CNPJ",
       heading("PIX CNPJ") + row("PIX CNPJ" + sp(14) + "R$ 1,00") + row(sp(22) + "R$ 2,00") +
           row("Total:" + sp(16) + "R$ 3,00") + kRule},
      {"empty desc hides nome; empty hora gives h; empty gerente hides obs",
       [](ReciboData& r) {
         // The first line's desc is empty, so its label is blank even though nome is set. The
         // second line's hora is empty, so its label is just "h". The total is 1 + 2 = 3.
         r.vales_arr = {{.desc = "", .nome = "Davi", .valor = 1.0},
                        {.hora = "", .valor = 2.0, .obs = "x", .gerente = ""}};
       },
       "VALES",
       heading("VALES") + row(sp(22) + "R$ 1,00") + row("h" + sp(21) + "R$ 2,00") +
           row("Total:" + sp(16) + "R$ 3,00") + kRule},
      {"detail falls back to obs, then motivo",
       [](ReciboData& r) {
         // The detail line below an entry is centred after two spaces. It uses obs when present,
         // and motivo otherwise.
         r.despesas_arr = {{.desc = "a", .valor = 1.0, .obs = "nota"},
                           {.desc = "b", .valor = 2.0, .motivo = "porque"}};
       },
       "DESPESAS",
       heading("DESPESAS") + row("a" + sp(21) + "R$ 1,00") + centre("  nota") +
           row("b" + sp(21) + "R$ 2,00") + centre("  porque") +
           row("Total:" + sp(16) + "R$ 3,00") + kRule},
      {"sangria printed for a positive valor still shows retirada; total adds both",
       [](ReciboData& r) {
         // Each line adds retirada plus valor to the total: 5 + 8 + (-3) = 10. The last line is
         // not printed but still counts, and the first prints its retirada of 0.
         r.sangrias_arr = {{.hora = "10:00", .retirada = 0.0, .valor = 5.0},
                           {.hora = "11:00", .retirada = 7.0, .valor = 1.0},
                           {.hora = "12:00", .retirada = -3.0}};
       },
       "SANGRIAS",
       heading("SANGRIAS") + row("10:00h" + sp(16) + "R$ 0,00") + row("11:00h" + sp(16) + "R$ 7,00") +
           row("Total:" + sp(15) + "R$ 10,00") + kRule},
      {"totals sum lines that are not printed, and only show when positive",
       [](ReciboData& r) { r.receber_arr = {{.nome = "a", .valor = 5.0}, {.nome = "b", .valor = -9.0}}; },
       "A RECEBER", heading("A RECEBER") + row("a" + sp(21) + "R$ 5,00") + kRule},
      {"despesas total is printed when negative too",
       [](ReciboData& r) { r.despesas_arr = {{.desc = "a", .valor = -2.5}}; },
       "DESPESAS", heading("DESPESAS") + row("Total:" + sp(15) + "R$ -2,50") + kRule},
      {"despesas of one line of negative zero totals negative zero",
       [](ReciboData& r) { r.despesas_arr = {{.valor = -0.0}}; },
       "DESPESAS", heading("DESPESAS") + row("Total:" + sp(15) + "R$ -0,00") + kRule},
  };
  // Each case starts from a new record, so edits from one case never reach the next.
  for (const SectionCase& c : cases) {
    ReciboData r = page_record();
    c.edit(r);
    std::string stream = build_receipt(r, k2026_07_05_2201_utc);
    std::string start = heading(c.heading);
    std::size_t begin = stream.find(start);
    // ASSERT stops the whole loop at the first missing heading, so later cases are not run.
    ASSERT_NE(begin, std::string::npos) << c.name;
    // When no later heading exists, end is npos, and substr takes the rest of the stream.
    std::size_t end = stream.find("\x1b\x45\x01"s, begin + start.size());
    EXPECT_EQ(stream.substr(begin, end - begin), c.expected) << c.name;
  }
}

TEST_F(PrinterReceipt, SangriaRowWithManager) {
  ReciboData r = page_record();
  // Non-ASCII bytes in gerente are passed through unchanged into the centred line.
  r.sangrias_arr = {{.hora = "14:30", .retirada = 50.0, .gerente = "Jo\xc3\xa3o"}};
  std::string stream = build_receipt(r, k2026_07_05_2201_utc);
  EXPECT_NE(stream.find(row("14:30h" + sp(15) + "R$ 50,00") + centre("  Jo\xc3\xa3o")),
            std::string::npos);
}

TEST_F(PrinterReceipt, TotalSectionOnlyForPositiveSystemTotal) {
  // The TOTAL section needs a strictly positive value. Zero, negative zero and negatives fail that
  // test, and so does NaN, because any comparison with NaN is false.
  for (double sys_total : {0.0, -0.0, -5.0, std::nan("")}) {
    ReciboData r = page_record();
    r.sys_total = sys_total;
    EXPECT_EQ(build_receipt(r, k2026_07_05_2201_utc).find(heading("TOTAL")), std::string::npos)
        << sys_total;
  }
  ReciboData r = page_record();
  // One cent is enough to print the section.
  r.sys_total = 0.01;
  EXPECT_NE(build_receipt(r, k2026_07_05_2201_utc).find(heading("TOTAL") + row("Total:" + sp(16) + "R$ 0,01")),
            std::string::npos);
}

// A '+' prefix appears only when diferenca >= 0. -0.0 passes that test but still formats as
// "-0,00". -0.004 fails it and rounds to "-0,00". NaN fails it and prints as "NaN".
TEST_F(PrinterReceipt, DifferenceTitleSign) {
  const struct {
    double diferenca;
    const char* shown;
  } cases[] = {
      {0.0, "+R$ 0,00"},   {12.5, "+R$ 12,50"},  {-12.5, "R$ -12,50"},
      {-0.0, "+R$ -0,00"}, {-0.004, "R$ -0,00"}, {std::nan(""), "R$ NaN"},
  };
  for (const auto& c : cases) {
    ReciboData r = page_record();
    r.diferenca = c.diferenca;
    std::string stream = build_receipt(r, k2026_07_05_2201_utc);
    EXPECT_NE(stream.find(heading("DIFERENCA") + title(c.shown) + heading("CONTADORES")),
              std::string::npos)
        << c.shown;
  }
}

// Counters print as signed whole numbers, zero included: "Clientes:" (9) + 18 + "-3" (2) = 29.
TEST_F(PrinterReceipt, CountersAsSignedIntegers) {
  ReciboData r = page_record();
  r.clientes = -3;
  r.frango = 0;
  std::string stream = build_receipt(r, k2026_07_05_2201_utc);
  EXPECT_NE(stream.find(row("Clientes:" + sp(18) + "-3") + row("Frango Assado:" + sp(14) + "0")),
            std::string::npos);
}

// The section is left out when the notes are absent, empty, or empty once trimmed. The fourth
// case's multi-byte sequence also trims to nothing.
TEST_F(PrinterReceipt, NotesSectionOnlyWithTextLeftAfterTrimming) {
  const struct {
    std::optional<std::string> notes;
    std::optional<std::string> printed;  // nothing: no section
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {" \n\t \r\n", std::nullopt},
      {"\xc2\xa0\xe2\x80\x83", std::nullopt},
      {"  uma\nduas  ", "uma\nduas"},
  };
  for (const auto& c : cases) {
    ReciboData r = page_record();
    r.observacoes = c.notes;
    std::string stream = build_receipt(r, k2026_07_05_2201_utc);
    // Without notes, the counters' rule is followed directly by the closing rule.
    std::string tail = kRule + (c.printed ? heading("OBSERVACOES") + centre(*c.printed) + kRule : "") +
                       kRule + centre("05/07/2026 22:01");
    EXPECT_NE(stream.find(row("Frango Assado:" + sp(14) + "7") + tail), std::string::npos)
        << c.notes.value_or("<absent>");
  }
}

TEST_F(PrinterReceipt, TextsAreWrittenAsReceived) {
  ReciboData r = page_record();
  r.loja = "Ortelha \xc3\xa7\x1b\x40";  // bytes are never filtered
  std::string stream = build_receipt(r, k2026_07_05_2201_utc);
  // The stream's first three bytes are skipped. The shop name, including its escape bytes, must
  // appear inside the title exactly as given.
  EXPECT_EQ(stream.substr(3, title(r.loja).size()), title(r.loja));
}

TEST_F(PrinterReceipt, ReceiptsOfDifferentMinutesDifferOnlyInTheDateLine) {
  std::string first = build_receipt(page_record(), k2026_07_05_2201_utc);
  // Sixty seconds later only the minute changes, from 01 to 02. The length stays the same, so
  // every other byte must match.
  std::string second = build_receipt(page_record(), k2026_07_05_2201_utc + 60);
  ASSERT_EQ(first.size(), second.size());
  std::size_t at = first.find("05/07/2026 22:01");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(second.substr(at, 16), "05/07/2026 22:02");
  EXPECT_EQ(first.substr(0, at), second.substr(0, at));
  EXPECT_EQ(first.substr(at + 16), second.substr(at + 16));
}

TEST_F(PrinterReceipt, DateLineIsLocalTime) {
  // BRT3 is a POSIX zone three hours west of UTC, so 22:01 UTC prints as 19:01.
  setenv("TZ", "BRT3", 1);  // three hours behind UTC, no summer time
  tzset();
  std::string stream = build_receipt(page_record(), k2026_07_05_2201_utc);
  EXPECT_NE(stream.find(centre("05/07/2026 19:01") + centre("Obrigado!")), std::string::npos);
}

// The page is 80 bytes: 3 + 1 opening bytes, 35 for the title, 14 for the name line, 20 for the
// 16-character date line, 2 newlines and a 6-byte tail.
TEST_F(PrinterReceipt, TestPageIsEightyBytes) {
  std::string expected = "\x1b\x40\n"s + title("TESTE DE IMPRESSORA") + centre("O Vellamor") +
                         centre("05/07/2026 22:01") + "\n\n\x1b\x64\x03\x1d\x56\x01";
  std::string page = printer::build_test_page(k2026_07_05_2201_utc);
  EXPECT_EQ(page, expected);
  EXPECT_EQ(page.size(), 80u);
}

}  // namespace
}  // namespace somarel::escpos
