// The platform layer under the printer: device names, the time-bounded
// child processes; and the texts of the module's log and debug lines.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/printer_device.h"
#include "platform/spawn.h"
#include "printer_test_support.h"
#include "plugins/printer/printer_log_text.h"
#include "plugins/printer/printer_send.h"

namespace somarel {
namespace {

using namespace std::chrono_literals;

// Sets the process-wide device root so mapped ports land under a test folder. USB and GPR names
// map to dev/usb/lp and COM names to dev/ttyS, with the number lowered by one and case ignored.
// For example, USB010 gives lp9 and com4 gives ttyS3. Zero, leading zeros, two-digit USB numbers,
// trailing text, LPT and the bare prefix are not mapped.
TEST(PrinterPlatform, DeviceNamespaceNamesResolveUnderTheDeviceRoot) {
  platform::set_device_root("/root-for-test");
  const struct {
    std::string port;
    std::string device;
  } cases[] = {
      {"\\\\.\\USB001", "/root-for-test/dev/usb/lp0"},
      {"\\\\.\\USB002", "/root-for-test/dev/usb/lp1"},
      {"\\\\.\\usb010", "/root-for-test/dev/usb/lp9"},
      {"\\\\.\\GPR1", "/root-for-test/dev/usb/lp0"},
      {"\\\\.\\COM1", "/root-for-test/dev/ttyS0"},
      {"\\\\.\\COM3", "/root-for-test/dev/ttyS2"},
      {"\\\\.\\com4", "/root-for-test/dev/ttyS3"},
      // Anything else is a path used as given.
      {"\\\\.\\USB000", "\\\\.\\USB000"},
      {"\\\\.\\USB01", "\\\\.\\USB01"},
      {"\\\\.\\COM0", "\\\\.\\COM0"},
      {"\\\\.\\COM03", "\\\\.\\COM03"},
      {"\\\\.\\COM3x", "\\\\.\\COM3x"},
      {"\\\\.\\LPT1", "\\\\.\\LPT1"},
      {"\\\\.\\", "\\\\.\\"},
      {"USB001", "USB001"},
      {"/dev/usb/lp0", "/dev/usb/lp0"},
      {" ", " "},
  };
  // The port is streamed after a failed check so the failing row is named.
  for (const auto& c : cases) EXPECT_EQ(platform::resolve_port_path(c.port), c.device) << c.port;
  // An empty root puts mapped devices back at the plain /dev paths. The root is global, so leaving
  // it set would change later tests.
  platform::set_device_root("");
  EXPECT_EQ(platform::resolve_port_path("\\\\.\\USB001"), "/dev/usb/lp0");
}

TEST(PrinterPlatform, PortsAreLocatedByFollowingEveryLinkToItsEnd) {
  printer_test::TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  // Expected paths are built from the canonical folder, because locate_port gives fully resolved
  // paths and the temporary folder may itself lie behind a link.
  const std::filesystem::path t = std::filesystem::canonical(temp.path());
  platform::set_device_root(t / "root");
  std::filesystem::create_directories(t / "folder");
  std::filesystem::create_directories(t / "root/dev");
  printer_test::write_file(t / "file.bin", "x");
  // The two links point at each other, so following them cannot end and gives the "Too many
  // levels" error row.
  std::filesystem::create_symlink("loop2", t / "loop1");
  std::filesystem::create_symlink("loop1", t / "loop2");
  std::filesystem::create_symlink("folder/../folder/", t / "to-folder");
  std::filesystem::create_symlink("/dev/null", t / "null-link");
  const std::filesystem::path old_current = std::filesystem::current_path();
  // Relative ports such as rel.bin and ../file.bin are resolved from the current folder. The
  // folder is changed here and put back after the loop.
  std::filesystem::current_path(t / "folder");

  const struct {
    std::string port;
    std::string path;   // where it lies; empty: the error below
    bool device;
    std::string error;
  } cases[] = {
      {"/dev/null", "/dev/null", true, ""},
      {(t / "null-link").string(), "/dev/null", true, ""},
      {"\\\\.\\COM3", (t / "root/dev/ttyS2").string(), true, ""},  // missing, still a device
      {"\\\\.\\LPT1", (t / "folder/\\\\.\\LPT1").string(), true, ""},
      {"rel.bin", (t / "folder/rel.bin").string(), false, ""},
      {"../file.bin", (t / "file.bin").string(), false, ""},
      {(t / "to-folder/new.bin").string(), (t / "folder/new.bin").string(), false, ""},
      {(t / "loop1").string(), "", false, "Too many levels of symbolic links"},
      {(t / "folder/").string(), "", false, "Is a directory"},
      {(t / "to-folder").string(), "", false, "Is a directory"},
      {(t / "file.bin/x").string(), "", false, "Not a directory"},
      {(t / "missing/x").string(), "", false, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    // locate_port takes both the port as given and its resolved path.
    Result<platform::PortPlace> place =
        platform::locate_port(c.port, platform::resolve_port_path(c.port));
    // An empty expected path marks a row whose result must be the error text, which is the
    // system's message for the failing lookup.
    if (c.path.empty()) {
      ASSERT_FALSE(place.ok());
      EXPECT_EQ(place.error(), c.error);
      continue;
    }
    ASSERT_TRUE(place.ok()) << place.error();
    EXPECT_EQ(place->path, c.path);
    EXPECT_EQ(place->device, c.device);
  }
  std::filesystem::current_path(old_current);
  platform::set_device_root("");
}

TEST(PrinterPlatform, ProgramsRunDirectlyUnderATimeLimit) {
  Result<int> ok = platform::run_program({"/bin/true"}, 5s);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(*ok, 0);

  // The program's exit status comes back as a success value, so 3 here is not an error.
  Result<int> failed = platform::run_program({"/bin/sh", "-c", "exit 3"}, 5s);
  ASSERT_TRUE(failed.ok()) << failed.error();
  EXPECT_EQ(*failed, 3);

  // No shell between: the argument reaches the program as one word.
  Result<int> literal = platform::run_program({"/bin/test", "a;b", "=", "a;b"}, 5s);
  ASSERT_TRUE(literal.ok()) << literal.error();
  EXPECT_EQ(*literal, 0);

  Result<int> slow = platform::run_program({"/bin/sleep", "30"}, 100ms);
  ASSERT_FALSE(slow.ok());
  // A program still running at the limit gives an error, not a status.
  EXPECT_EQ(slow.error(), "time limit reached");

  Result<int> missing = platform::run_program({"/no/such/program"}, 5s);
  // A missing program may show as an error or as a nonzero status; only a zero success is refused.
  EXPECT_FALSE(missing.ok() && *missing == 0);
}

TEST(PrinterPlatform, ACopyThatDeliversLessThanItsSourceFails) {
  printer_test::TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  const std::filesystem::path source_file = temp.path() / "source.bin";
  printer_test::write_file(source_file, "the whole stream");
  platform::OwnedFd source(::open(source_file.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(source.valid());
  const struct {
    const char* name;
    std::filesystem::path port;
    bool copied;
  } cases[] = {
      {"another file", temp.path() / "port.bin", true},
      // Emptied before the copy starts, as a file set by hand is.
      {"the source itself", source_file, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::PortFile port{
        platform::OwnedFd(::open(c.port.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)), false};
    ASSERT_TRUE(port.fd.valid());
    // The limit is an absolute steady_clock deadline, not a duration.
    Status copied = platform::copy_file_to_port(source.get(), port, std::chrono::steady_clock::now() + 5s);
    EXPECT_EQ(copied.ok(), c.copied);
    if (c.copied) {
      EXPECT_EQ(printer_test::read_file(c.port), "the whole stream");
    }
  }
}

// plain_decimal writes the shortest digits that read back to the same double, with no exponent.
// For example, 1e20 comes out as 21 digits and 0.1+0.2 as 17 significant digits. Negative zero
// keeps its sign.
TEST(PrinterLogText, PlainDecimalIsShortestAndNeverExponent) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {8.25, "8.25"},   {150.0, "150"},        {-12.5, "-12.5"},
      {0.0, "0"},       {-0.0, "-0"},          {1e20, "100000000000000000000"},
      {1e-7, "0.0000001"}, {0.1 + 0.2, "0.30000000000000004"},

  };
  for (const auto& c : cases) EXPECT_EQ(printer::plain_decimal(c.x), c.text) << c.text;
  // The smallest subnormal: 323 zeros after the point, then its one digit.
  EXPECT_EQ(printer::plain_decimal(-5e-324), "-0." + std::string(323, '0') + "5");
  // The debug line uses the same decimal form and ends with a newline.
  EXPECT_EQ(printer::diferenca_debug_line(-3.5), "[DEBUG DIFERENCA] self.diferenca=-3.5\n");
}

TEST(PrinterLogText, QuotedFormEscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(printer::quoted_form("/tmp/fechamento_recibo_escpos.bin"),
            "\"/tmp/fechamento_recibo_escpos.bin\"");
  // Backslashes and double quotes are escaped with a backslash.
  EXPECT_EQ(printer::quoted_form("C:\\Temp\\a\"b"), "\"C:\\\\Temp\\\\a\\\"b\"");
  EXPECT_EQ(printer::quoted_form(std::string("a\nb\tc\rd\x1b" "e\0f", 11)),
            "\"a\\nb\\tc\\rd\\u{1b}e\\0f\"");
  // Non-ASCII UTF-8 bytes pass through unescaped.
  EXPECT_EQ(printer::quoted_form("S\xc3\xa3o"), "\"S\xc3\xa3o\"");
}

TEST(PrinterLogText, DebugJsonLineIsCutOnACharacterBoundary) {
  // The JSON is cut after 500 bytes. A 501-byte text keeps its first 500.
  EXPECT_EQ(printer::recibo_json_debug_line("{}"), "[DEBUG RECIBO JSON] {}\n");
  std::string exact(500, 'a');
  EXPECT_EQ(printer::recibo_json_debug_line(exact + "b"), "[DEBUG RECIBO JSON] " + exact + "\n");
  // 499 a's plus the two bytes of é is 501 bytes. A cut at 500 would split é, so the cut falls
  // back to 499.
  std::string straddling = std::string(499, 'a') + "\xc3\xa9";
  EXPECT_EQ(printer::recibo_json_debug_line(straddling),
            "[DEBUG RECIBO JSON] " + std::string(499, 'a') + "\n");
}

// Accepted: spaces, backslashes, letters and U+00A0 (C2 A0). Refused: a double quote, a percent
// sign, ASCII controls including NUL and DEL, and the C1 controls U+0080 to U+009F (C2 80 to C2
// 9F).
TEST(PrinterLogText, CopyRefusesQuotePercentAndControlCharacters) {
  const struct {
    std::string path;
    bool fits;
  } cases[] = {
      {"\\\\.\\USB001", true}, {"/dev/usb/lp0", true}, {"C:\\a b\\c.bin", true},
      {"S\xc3\xa3o", true},    {"\xc2\xa0", true},     {"a\"b", false},
      {"100%", false},         {"a\tb", false},        {std::string("a\0b", 3), false},
      {"a\x7f", false},        {"a\xc2\x80", false},   {"a\xc2\x9f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(printer::path_fits_copy(c.path), c.fits) << c.path;
}

}  // namespace
}  // namespace somarel
