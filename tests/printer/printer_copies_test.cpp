// Two and three copies of the program printing at the same moment on one
// data folder and one temporary folder: processes of somarel-invoke, each
// printing receipts of its own in a loop, in test mode and through the
// fall-back copy. Every print succeeds, and each answer's count is what its
// port or file received, its own whole stream.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "json/json_writer.h"
#include "printer_test_support.h"

namespace somarel::printer {
namespace {

namespace fs = std::filesystem;
using printer_test::count_of;
using printer_test::kPageRecord;
using printer_test::read_file;
using printer_test::TempFolder;
using printer_test::write_file;

// The operator's name on copy `copy`'s receipts, of a length of its own, so
// that each copy's stream differs from the others' in content and length.
std::string operator_of(int copy) { return "Copia" + std::string(static_cast<std::size_t>(copy), '#'); }

// The page's record with copy `copy`'s operator.
std::string record_of(int copy) {
  std::string record = kPageRecord;
  const std::string ana = R"("operador":"Ana")";
  record.replace(record.find(ana), ana.size(), R"("operador":")" + operator_of(copy) + "\"");
  return record;
}

// The operator's receipt line marks its copy: the name ends where the line does.
std::string mark_of(int copy) { return operator_of(copy) + "\n"; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The count of bytes an "ok N" line answers; 0 for any other line.
std::size_t count_answered(const std::string& line) {
  if (!line.starts_with("ok ") || line == "ok null") return 0;
  return static_cast<std::size_t>(std::stoull(line.substr(3)));
}

// watch.sh IN OUT COMMAND...: runs COMMAND with IN as its input and OUT as
// its output, and ends it once OUT has not grown for 60 seconds; answers its
// exit status (that of the kill, when it was ended).
constexpr const char* kWatchScript = R"(in=$1; out=$2; shift 2
"$@" <"$in" >"$out" & pid=$!
last=-1; still=0
while kill -0 "$pid" 2>/dev/null; do
  size=$(wc -c <"$out")
  if [ "$size" = "$last" ]; then still=$((still + 1)); else still=0; last=$size; fi
  if [ "$still" -ge 60 ]; then echo "watch.sh: no answer for 60 s" >&2; kill -9 "$pid"; fi
  sleep 1
done
wait "$pid"
)";

struct CopiesCase {
  const char* name;
  int copies;
  bool test_mode;  // else each print goes to a missing port, so through the copy
  int rounds;      // prints per copy
};

void PrintTo(const CopiesCase& c, std::ostream* out) { *out << c.name; }

class PrinterCopies : public ::testing::TestWithParam<CopiesCase> {};

TEST_P(PrinterCopies, EachCopysPrintsSucceedWithTheirOwnWholeStream) {
  const CopiesCase& c = GetParam();
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const fs::path tmp = folder.path() / "tmp";
  const fs::path ports = folder.path() / "ports";
  fs::create_directories(tmp);
  fs::create_directories(ports);
  write_file(folder.path() / "installation.json",
             R"({"base_url":"http://127.0.0.1:9","anon_key":"anon","service_key":"service"})");

  const std::string program = "env TMPDIR='" + tmp.string() + "' '" SOMAREL_INVOKE
                              "' --data-dir data --installation installation.json";
  // A copy is stuck once it has answered nothing for a minute, six times
  // what one print may take; a busy machine only makes its prints slower.
  write_file(folder.path() / "watch.sh", kWatchScript);
  // The data folder is made first, as a till's is there from its first run.
  std::string command = "cd '" + folder.path().string() + "' && timeout -k 5 300 " + program +
                        " caminho_impressora >/dev/null 2>&1 && (";
  for (int copy = 1; copy <= c.copies; ++copy) {
    const std::string print =
        "imprimir_recibo {\"data\":" + json::write_string(record_of(copy)) + "}\n";
    std::string input = c.test_mode ? "ativar_modo_teste_impressao\n" : "";
    for (int round = 0; round < c.rounds; ++round) {
      if (!c.test_mode) {
        const fs::path port = ports / (std::to_string(copy) + "-" + std::to_string(round) + ".bin");
        input += "configurar_impressora {\"path\":" + json::write_string(port.string()) + "}\n";
      }
      input += print;
    }
    const std::string in = "in" + std::to_string(copy);
    write_file(folder.path() / in, input);
    const std::string n = std::to_string(copy);
    command += " sh watch.sh " + in + " out" + n + " " + program + " --stdin 2>err" + n + " & p" + n + "=$!;";
  }
  command += " s=0;";
  for (int copy = 1; copy <= c.copies; ++copy) command += " wait $p" + std::to_string(copy) + " || s=1;";
  command += " exit $s)";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << command << "\n" << read_file(folder.path() / "err1").substr(0, 2000);

  // The last answer in test mode of each copy: the file holds one of them.
  std::vector<std::size_t> last_count(static_cast<std::size_t>(c.copies) + 1, 0);
  int failures = 0;
  std::string first_failure;
  for (int copy = 1; copy <= c.copies; ++copy) {
    SCOPED_TRACE("copy " + std::to_string(copy));
    const std::vector<std::string> answers =
        lines_of(read_file(folder.path() / ("out" + std::to_string(copy))));
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(c.rounds + (c.test_mode ? 1 : c.rounds)));
    std::size_t at = 0;
    if (c.test_mode) {
      EXPECT_EQ(answers[at++], "ok null");
    }
    for (int round = 0; round < c.rounds; ++round) {
      if (!c.test_mode) {
        EXPECT_EQ(answers[at++], "ok null");
      }
      const std::string& answer = answers[at++];
      const std::size_t count = count_answered(answer);
      if (count == 0) {
        if (failures++ == 0) first_failure = answer;
        continue;
      }
      last_count[static_cast<std::size_t>(copy)] = count;
      if (c.test_mode) continue;
      const std::string got =
          read_file(ports / (std::to_string(copy) + "-" + std::to_string(round) + ".bin"));
      EXPECT_EQ(got.size(), count) << "round " << round;
      EXPECT_EQ(count_of(got, mark_of(copy)), 1) << "round " << round;
    }
  }
  EXPECT_EQ(failures, 0) << "the first: " << first_failure;

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp)) left.push_back(entry.path().filename());
  if (!c.test_mode) {
    EXPECT_EQ(left, std::vector<std::string>{});
    return;
  }
  // The test-mode file holds one copy's whole stream, its last print's.
  ASSERT_EQ(left, std::vector<std::string>{"fechamento_recibo_escpos.bin"});
  const std::string file = read_file(tmp / "fechamento_recibo_escpos.bin");
  int holders = 0;
  for (int copy = 1; copy <= c.copies; ++copy) {
    if (count_of(file, mark_of(copy)) == 0) continue;
    ++holders;
    EXPECT_EQ(count_of(file, mark_of(copy)), 1);
    EXPECT_EQ(file.size(), last_count[static_cast<std::size_t>(copy)]);
  }
  EXPECT_EQ(holders, 1);
}

// The fall-back's name is taken and freed in a far shorter part of each
// print than test mode's, so it needs more prints to meet the other copies
// there; two copies seldom meet there at all.
INSTANTIATE_TEST_SUITE_P(
    OneTemporaryFolder, PrinterCopies,
    ::testing::Values(CopiesCase{"TwoInTestMode", 2, true, 1000},
                      CopiesCase{"ThreeInTestMode", 3, true, 1000},
                      CopiesCase{"TwoThroughTheCopy", 2, false, 600},
                      CopiesCase{"ThreeThroughTheCopy", 3, false, 2000}),
    [](const ::testing::TestParamInfo<CopiesCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace somarel::printer
