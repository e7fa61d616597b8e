// The six printing commands against real files, a pseudo-terminal port and
// a temporary device root; the temporary folder is the test's own (TMPDIR).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/printer_device.h"
#include "plugins/escpos/receipt.h"
#include "plugins/escpos/recibo_data.h"
#include "plugins/printer/printer_commands.h"
#include "plugins/printer/printer_state.h"
#include "plugins/printer/test_page.h"
#include "printer_test_support.h"

namespace somarel::printer {
namespace {

namespace fs = std::filesystem;
using escpos::ReciboData;
using escpos::read_recibo_data;
using printer_test::count_of;
using printer_test::kPageRecord;
using printer_test::kNoneFound;
using printer_test::RawPty;
using printer_test::read_available;
using printer_test::read_file;
using printer_test::send_failed;
using printer_test::StderrCapture;
using printer_test::TempFolder;
using printer_test::write_file;

// The exact error both printing commands give when no port is configured and test mode is off.
const std::string kNotConfigured =
    "Impressora nao configurada. Use o botao de detectar ou configure manualmente.";

// The stream of a command run between t0 and t1 is one of the two builds.
bool is_stream_of_either(const std::string& got, const std::string& at_t0, const std::string& at_t1) {
  // The page and the receipt embed the current time, and the second may change during the call, so
  // the stream must equal the build for the time read either before or after it.
  return got == at_t0 || got == at_t1;
}

class PrinterCommands : public printer_test::PrinterFolderTest {};

TEST_F(PrinterCommands, TestModeWritesTheFileAndEachPrintReplacesIt) {
  StderrCapture log(log_file());
  // With test mode on, the print goes to test_file() instead of a port.
  ativar_modo_teste_impressao();

  std::time_t t0 = std::time(nullptr);
  Result<std::size_t> page = teste_impressora();
  std::time_t t1 = std::time(nullptr);
  ASSERT_TRUE(page.ok()) << page.error();
  // The test page is 80 bytes for the time it was built with.
  EXPECT_EQ(*page, 80u);
  EXPECT_TRUE(is_stream_of_either(read_file(test_file()), build_test_page(t0), build_test_page(t1)));

  Result<ReciboData> record = read_recibo_data(kPageRecord);
  ASSERT_TRUE(record.ok()) << record.error();
  t0 = std::time(nullptr);
  Result<std::size_t> receipt = imprimir_recibo(kPageRecord);
  t1 = std::time(nullptr);
  ASSERT_TRUE(receipt.ok()) << receipt.error();
  std::string written = read_file(test_file());
  // The second print replaces the file, so the file's size equals the receipt's byte count alone,
  // not 80 plus it.
  EXPECT_EQ(*receipt, written.size());
  EXPECT_TRUE(is_stream_of_either(written, escpos::build_receipt(*record, t0),
                                  escpos::build_receipt(*record, t1)));

  std::string lines = log.text();
  EXPECT_EQ(count_of(lines, "] Printer test mode: true\n"), 1);
  EXPECT_EQ(count_of(lines, "] Teste impressora: 80 bytes\n"), 1);
  EXPECT_EQ(count_of(lines, "] Imprimindo recibo: " + std::to_string(written.size()) + " bytes ESC/POS\n"), 1);
  // Each of the two writes logs the quoted test file path once.
  EXPECT_EQ(count_of(lines, "] Bytes ESC/POS gravados em: \"" + test_file().string() + "\"\n"), 2);
  // Five info lines in all: test mode, the page, the receipt and the two file writes.
  EXPECT_EQ(count_of(lines, "INFO  somarel::plugins::printer] "), 5);
}

TEST_F(PrinterCommands, TestModeWinsOverAnyPort) {
  fs::path port = tmp() / "port.bin";
  write_file(port, "untouched");
  ASSERT_TRUE(configurar_impressora(port.string()).ok());
  ativar_modo_teste_impressao();
  ASSERT_TRUE(teste_impressora().ok());
  // Test mode is checked before the port, so the configured file keeps its content.
  EXPECT_EQ(read_file(port), "untouched");
  EXPECT_EQ(read_file(test_file()).size(), 80u);
}

TEST_F(PrinterCommands, WithoutPortOrTestModeNothingIsWritten) {
  Result<std::size_t> page = teste_impressora();
  Result<std::size_t> receipt = imprimir_recibo(kPageRecord);
  ASSERT_FALSE(page.ok());
  ASSERT_FALSE(receipt.ok());
  EXPECT_EQ(page.error(), kNotConfigured);
  EXPECT_EQ(receipt.error(), kNotConfigured);
  // A refused print leaves the temporary folder empty, because the configuration check comes
  // before any file is made.
  EXPECT_TRUE(temp_entries().empty());
}

TEST_F(PrinterCommands, ConfigurarStoresTheTextUntrimmedAndRefusesEmpty) {
  StderrCapture log(log_file());
  EXPECT_EQ(caminho_impressora(), std::nullopt);

  Status empty = configurar_impressora("");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "Caminho vazio");
  EXPECT_EQ(caminho_impressora(), std::nullopt);

  // Text made only of blanks is neither refused nor trimmed.
  ASSERT_TRUE(configurar_impressora(" ").ok());
  EXPECT_EQ(caminho_impressora(), " ");
  ASSERT_TRUE(configurar_impressora("\\\\.\\COM7").ok());
  EXPECT_EQ(caminho_impressora(), "\\\\.\\COM7");
  EXPECT_FALSE(configurar_impressora("").ok());
  // A refused configuration keeps the previous port.
  EXPECT_EQ(caminho_impressora(), "\\\\.\\COM7");

  std::string lines = log.text();
  // The stored blank follows the blank after the colon, which gives two spaces before the line
  // feed.
  EXPECT_EQ(count_of(lines, "] Impressora configurada:  \n"), 1);
  EXPECT_EQ(count_of(lines, "] Impressora configurada: \\\\.\\COM7\n"), 1);
  // The refused empty text logs no configuration line.
  EXPECT_EQ(count_of(lines, "Impressora configurada"), 2);
}

TEST_F(PrinterCommands, TestModeSwitchedOnTwiceLogsTwice) {
  StderrCapture log(log_file());
  ativar_modo_teste_impressao();
  // A second switch-on is not skipped: each call logs again.
  ativar_modo_teste_impressao();
  EXPECT_TRUE(printer_test_mode());
  EXPECT_EQ(count_of(log.text(), "] Printer test mode: true\n"), 2);
}

// --- detection against a temporary device root ---

struct DetectCase {
  const char* name;
  std::vector<std::string> devices;  // files made under the device root
  const char* found;                  // nullptr: nothing found
};

TEST_F(PrinterCommands, DetectionTriesTheCandidatesInOrder) {
  // The first candidate present wins: lp0 maps to USB001, lp1 to USB002, ttyS2 to COM3 and ttyS3
  // to COM4. USB wins even when a serial file is listed first, and ttyS0 and lp2 are not tried.
  const DetectCase cases[] = {
      {"nothing there", {}, nullptr},
      {"first usb printer", {"dev/usb/lp0", "dev/ttyS2"}, "\\\\.\\USB001"},
      {"second usb printer", {"dev/usb/lp1", "dev/ttyS3"}, "\\\\.\\USB002"},
      {"serial COM3", {"dev/ttyS2", "dev/ttyS3"}, "\\\\.\\COM3"},
      {"serial COM4", {"dev/ttyS3", "dev/ttyS0", "dev/usb/lp2"}, "\\\\.\\COM4"},
  };
  for (const DetectCase& c : cases) {
    // Each case must start with no port configured, so the state is reset inside the loop.
    reset_printer_state();
    // The device root is emptied and rebuilt, so files from the previous case cannot be found.
    fs::remove_all(device_root_);
    fs::create_directories(device_root_);
    for (const std::string& device : c.devices) write_file(device_root_ / device, "");
    Result<std::string> found = detectar_impressora();
    if (c.found == nullptr) {
      ASSERT_FALSE(found.ok()) << c.name;
      EXPECT_EQ(found.error(), kNoneFound);
      EXPECT_EQ(caminho_impressora(), std::nullopt) << c.name;
    } else {
      ASSERT_TRUE(found.ok()) << c.name << ": " << found.error();
      EXPECT_EQ(*found, c.found) << c.name;
      EXPECT_EQ(caminho_impressora(), c.found) << c.name;
    }
  }
}

TEST_F(PrinterCommands, DetectionReplacesAPortSetByHandAndAFailureKeepsIt) {
  ASSERT_TRUE(configurar_impressora("/dev/manual").ok());
  // A failed detection leaves the hand-set port in place.
  EXPECT_FALSE(detectar_impressora().ok());
  EXPECT_EQ(caminho_impressora(), "/dev/manual");

  write_file(device_root_ / "dev/ttyS3", "");
  Result<std::string> found = detectar_impressora();
  ASSERT_TRUE(found.ok());
  // A successful detection overwrites it.
  EXPECT_EQ(caminho_impressora(), "\\\\.\\COM4");
}

TEST_F(PrinterCommands, ReceiptReachesAPseudoTerminalPortIntact) {
  // The port is the slave end of a pseudo-terminal, and the test reads whatever arrives at the
  // master.
  RawPty pty;
  ASSERT_GE(pty.master, 0);
  ASSERT_TRUE(configurar_impressora(pty.slave_path).ok());
  Result<ReciboData> record = read_recibo_data(kPageRecord);
  ASSERT_TRUE(record.ok()) << record.error();

  // The receipt's size does not depend on the time passed in, so a build at time 0 gives the
  // number of bytes to wait for.
  std::size_t want = escpos::build_receipt(*record, 0).size();
  std::string received;
  // The reader starts before the print, so the master is drained while the write runs.
  std::thread reader([&] { received = read_available(pty.master, want); });
  std::time_t t0 = std::time(nullptr);
  Result<std::size_t> sent = imprimir_recibo(kPageRecord);
  std::time_t t1 = std::time(nullptr);
  reader.join();

  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(*sent, want);
  EXPECT_TRUE(is_stream_of_either(received, escpos::build_receipt(*record, t0),
                                  escpos::build_receipt(*record, t1)));
  EXPECT_TRUE(temp_entries().empty());  // the direct write needs no temporary file
}

TEST_F(PrinterCommands, LineFeedsReachACookedTerminalPortUnchanged) {
  RawPty pty(false);  // as a serial port starts: line feeds become CR LF
  ASSERT_GE(pty.master, 0);
  termios mode{};
  ASSERT_EQ(tcgetattr(pty.slave, &mode), 0);
  // OPOST shows output processing is on at the slave, so receiving the exact page shows that the
  // port's line settings did not translate the bytes.
  ASSERT_NE(mode.c_oflag & OPOST, 0u);
  ASSERT_TRUE(configurar_impressora(pty.slave_path).ok());

  std::string received;
  std::thread reader([&] { received = read_available(pty.master, 80); });
  std::time_t t0 = std::time(nullptr);
  Result<std::size_t> sent = teste_impressora();
  std::time_t t1 = std::time(nullptr);
  reader.join();
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_TRUE(is_stream_of_either(received, build_test_page(t0), build_test_page(t1)));
}

TEST_F(PrinterCommands, DetectionProbesADeviceNodeAndUsesIt) {
  RawPty pty;
  ASSERT_GE(pty.master, 0);
  fs::create_directories(device_root_ / "dev");
  // The ttyS3 candidate is a symlink to the real slave, so detection has to open that device, and
  // the later print goes to it.
  fs::create_symlink(pty.slave_path, device_root_ / "dev/ttyS3");
  Result<std::string> found = detectar_impressora();
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(*found, "\\\\.\\COM4");

  std::string received;
  std::thread reader([&] { received = read_available(pty.master, 80); });
  Result<std::size_t> sent = teste_impressora();
  reader.join();
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(received.size(), 80u);
  // Only the size and the first three bytes are checked, because the page time is not pinned here.
  EXPECT_EQ(received.substr(0, 3), std::string("\x1b\x40\n"));
}

TEST_F(PrinterCommands, DetectionSkipsADeviceNodeThatCannotBeOpened) {
  // A pseudo-terminal whose slave is still locked refuses every open.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // grantpt without unlockpt leaves the slave locked.
  ASSERT_EQ(grantpt(master), 0);
  std::string locked_slave = ptsname(master);
  fs::create_directories(device_root_ / "dev");
  fs::create_symlink(locked_slave, device_root_ / "dev/ttyS2");
  Result<std::string> found = detectar_impressora();
  // The master is closed only after detection, so the slave node still exists while it is probed.
  close(master);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), kNoneFound);
}

TEST_F(PrinterCommands, DirectWriteNeitherCreatesNorTruncates) {
  fs::path port = tmp() / "existing.bin";
  write_file(port, std::string(200, 'z'));
  ASSERT_TRUE(configurar_impressora(port.string()).ok());
  Result<std::size_t> sent = teste_impressora();
  ASSERT_TRUE(sent.ok()) << sent.error();
  std::string content = read_file(port);
  ASSERT_EQ(content.size(), 200u);
  // The direct write opens the existing file without truncating it: the 80 page bytes overwrite
  // the start, and the last 120 of the 200 bytes remain.
  EXPECT_EQ(content.substr(0, 3), std::string("\x1b\x40\n"));
  EXPECT_EQ(content.substr(80), std::string(120, 'z'));
}

TEST_F(PrinterCommands, FallbackCopyDeliversTheWholeStreamAndRemovesItsFile) {
  StderrCapture log(log_file());
  fs::path port = tmp() / "new-port.bin";  // the direct write never creates it
  ASSERT_TRUE(configurar_impressora(port.string()).ok());
  Result<std::size_t> sent = teste_impressora();
  ASSERT_TRUE(sent.ok()) << sent.error();
  // The port file does not exist, so the stream goes through escpos_tmp.bin in the temporary
  // folder, which is copied to the port and then removed.
  EXPECT_EQ(*sent, 80u);
  EXPECT_EQ(read_file(port).size(), 80u);
  EXPECT_FALSE(fs::exists(tmp() / "escpos_tmp.bin"));
  EXPECT_EQ(count_of(log.text(), "] Escritos 80 bytes para " + port.string() + "\n"), 1);
}

TEST_F(PrinterCommands, FailedCopyNamesThePortAndRemovesItsFile) {
  // One port cannot be created because its folder is missing; the other names a USB device absent
  // from the device root. Both must fail naming the port and leave no temporary file.
  const std::string ports[] = {
      (tmp() / "no-such-folder" / "port.bin").string(),
      "\\\\.\\USB001",  // no such device under the device root
  };
  for (const std::string& port : ports) {
    ASSERT_TRUE(configurar_impressora(port).ok());
    Result<std::size_t> sent = teste_impressora();
    ASSERT_FALSE(sent.ok()) << port;
    EXPECT_EQ(sent.error(), send_failed(port));
    EXPECT_FALSE(fs::exists(tmp() / "escpos_tmp.bin")) << port;
  }
}

TEST_F(PrinterCommands, PathsWithQuotePercentOrControlNeverReachTheCopy) {
  // Each would be created by the copy (compare the fall-back test above).
  const std::string names[] = {"a\"b.bin", "a%b.bin", "a%TEMP%.bin", "a\nb.bin",
                               "a\x01" "b.bin", "a\x7f" "b.bin", "a\xc2\x85" "b.bin"};
  for (const std::string& name : names) {
    fs::path port = tmp() / name;
    ASSERT_TRUE(configurar_impressora(port.string()).ok());
    Result<std::size_t> sent = teste_impressora();
    ASSERT_FALSE(sent.ok()) << name;
    EXPECT_EQ(sent.error(), send_failed(port.string()));
    EXPECT_FALSE(fs::exists(port)) << name;
    EXPECT_FALSE(fs::exists(tmp() / "escpos_tmp.bin"));
  }
}

TEST_F(PrinterCommands, PathsThatLookLikeOptionsAreStillPaths) {
  fs::path old_folder = fs::current_path();
  // The working folder is switched to the temporary one, so the relative path -v is created there;
  // it is restored right after the print, before the result is asserted.
  fs::current_path(tmp());
  ASSERT_TRUE(configurar_impressora("-v").ok());
  Result<std::size_t> sent = teste_impressora();
  fs::current_path(old_folder);
  ASSERT_TRUE(sent.ok()) << sent.error();
  // Taken as a file name rather than an option, -v receives the full 80-byte page.
  EXPECT_EQ(read_file(tmp() / "-v").size(), 80u);
}

TEST_F(PrinterCommands, FileFailuresCarryTheSystemText) {
  // A folder where a file is due makes the write fail, even for root.
  fs::create_directories(tmp() / "escpos_tmp.bin");
  ASSERT_TRUE(configurar_impressora((tmp() / "absent" / "port").string()).ok());
  Result<std::size_t> fallback = teste_impressora();
  ASSERT_FALSE(fallback.ok());
  // The message joins a fixed prefix with the system's error text and number.
  EXPECT_EQ(fallback.error(), "Falha ao criar arquivo temporario: Is a directory (os error 21)");

  // A folder at the test file path makes the test-mode write fail in the same way.
  fs::create_directories(test_file());
  ativar_modo_teste_impressao();
  Result<std::size_t> test_mode = teste_impressora();
  ASSERT_FALSE(test_mode.ok());
  EXPECT_EQ(test_mode.error(), "Falha ao gravar arquivo de teste: Is a directory (os error 21)");
}

TEST_F(PrinterCommands, APortThatTakesNoDataFailsWithinOneBoundForTheWholeSend) {
  RawPty pty;
  ASSERT_GE(pty.master, 0);
  ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0);  // output suspended: writes cannot finish
  // The direct write and the copy would each wait out the bound; together
  // they get it once, so the answer comes well before twice the bound.
  const auto bound = std::chrono::milliseconds(2000);
  // The whole send gets the 2000 ms bound.
  platform::set_port_time_limits({bound, std::chrono::milliseconds(300)});
  ASSERT_TRUE(configurar_impressora(pty.slave_path).ok());
  auto start = std::chrono::steady_clock::now();
  Result<std::size_t> sent = teste_impressora();
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), send_failed(pty.slave_path));
  EXPECT_GE(took, bound);
  // The upper limit of 1.75 times the bound, 3500 ms, would be missed if the direct write and the
  // copy each waited 2000 ms, 4000 ms in all.
  EXPECT_LT(took, bound * 7 / 4);
  EXPECT_FALSE(fs::exists(tmp() / "escpos_tmp.bin"));
}

// --- the receipt text and the debug lines ---

TEST_F(PrinterCommands, DebugLinesGoStraightToStandardError) {
  StderrCapture log(log_file());
  ativar_modo_teste_impressao();
  // A three-byte letter on bytes 499 to 501 (counted from 1): the first
  // debug line keeps only the 498 bytes before it.
  std::string prefix = R"({"extra":")" + std::string(488, 'p');
  // The opening {"extra":" is 10 bytes and the letters are 488, giving 498.
  ASSERT_EQ(prefix.size(), 498u);
  // The three-byte character then falls on bytes 499 to 501, and the record goes on with
  // kPageRecord after its opening brace, so extra is just one more member and the print succeeds.
  std::string record = prefix + "\xe2\x82\xac" + "\"," + kPageRecord.substr(1);

  ASSERT_TRUE(imprimir_recibo(record).ok());
  std::string lines = log.text();
  std::size_t at = lines.find("[DEBUG RECIBO JSON] ");
  ASSERT_NE(at, std::string::npos);
  // The debug line is taken up to its line feed and compared whole.
  EXPECT_EQ(lines.substr(at, lines.find('\n', at) + 1 - at), "[DEBUG RECIBO JSON] " + prefix + "\n");
  // For kPageRecord the diferenca comes out as 8.25 and is logged on its own raw line.
  EXPECT_EQ(count_of(lines, "\n[DEBUG DIFERENCA] self.diferenca=8.25\n"), 1);
  // Raw lines: no time, level or target before them.
  EXPECT_EQ(count_of(lines, "] [DEBUG"), 0);
}

struct BadText {
  std::string text;
  std::string message;  // the reader's text; empty: take it from the reader
};

TEST_F(PrinterCommands, MalformedReceiptTextsAnswerTheReadersTextAndPrintNothing) {
  // Cases with an empty message are only checked to fail; the print error must still wrap whatever
  // the reader said.
  const BadText cases[] = {
      {"{}", "missing field `loja` at line 1 column 2"},
      {"[]", "invalid length 0, expected struct ReciboData with 29 elements at line 1 column 2"},
      {kPageRecord + " x", "trailing characters at line 1 column " +
                               std::to_string(kPageRecord.size() + 2)},
      {"", ""},
      {"   ", ""},
      {"nul", ""},
      {"{\"loja\":5}", ""},
      {"{\"loja\":\"a\",\"loja\":\"b\"}", ""},
      {"{\"clientes\":12.5}", ""},
      {"[\"a\",\"b\",\"c\",\"d\",1,2,3,4]", ""},
      {"\"texto\"", ""},
      {"{\"sangrias_arr\":[null]", ""},
      {std::string("{\"loja\":\"a\x01\"}"), ""},
      {"\xff\xfe", ""},
  };
  StderrCapture log(log_file());
  ativar_modo_teste_impressao();
  for (const BadText& c : cases) {
    Result<ReciboData> read = read_recibo_data(c.text);
    ASSERT_FALSE(read.ok()) << c.text;
    if (!c.message.empty()) {
      EXPECT_EQ(read.error(), c.message) << c.text;
    }
    Result<std::size_t> printed = imprimir_recibo(c.text);
    ASSERT_FALSE(printed.ok()) << c.text;
    // imprimir_recibo puts a fixed prefix before the reader's error text, which it leaves
    // unchanged.
    EXPECT_EQ(printed.error(), "Erro ao analisar dados: " + read.error());
  }
  // No test file is written for any of the bad texts.
  EXPECT_FALSE(fs::exists(test_file()));
  std::string lines = log.text();
  // The raw JSON debug line is logged once for each text even though reading fails, while the
  // diferenca line and the print log never appear.
  EXPECT_EQ(count_of(lines, "[DEBUG RECIBO JSON] "), static_cast<int>(std::size(cases)));
  EXPECT_EQ(count_of(lines, "[DEBUG DIFERENCA]"), 0);
  EXPECT_EQ(count_of(lines, "Imprimindo recibo"), 0);
}

TEST_F(PrinterCommands, BlanksAfterTheRecordArePrinted) {
  ativar_modo_teste_impressao();
  // Blanks after the record do not make the print fail, unlike the trailing x refused above.
  Result<std::size_t> printed = imprimir_recibo(kPageRecord + " \t\r\n ");
  ASSERT_TRUE(printed.ok()) << printed.error();
  // The returned count matches the bytes actually written to the test file.
  EXPECT_EQ(*printed, read_file(test_file()).size());
}

}  // namespace
}  // namespace somarel::printer
