// Run: cmake --build build --target bench_printer && ./build/bench/printer/bench_printer
//
// build_receipt of the largest realistic record the page sends (six lists
// of 30 filled lines, notes, every amount set) next to a baseline that only
// copies the same number of bytes into a buffer; prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/escpos/receipt.h"

namespace {

using somarel::escpos::ReciboData;
using somarel::escpos::ReciboLinha;

// Each of the six lists in the record gets this many lines, and main prints the same count beside
// the receipt's size.
constexpr int kLinesPerList = 30;

// Every amount is set and each list gets kLinesPerList lines, so the receipt comes out as long as
// the page can make it. Line i carries 10.25 + i, so i = 0 gives 10.25 and i = 29 gives 39.25, and
// its texts end in i + 1, from "14:1" to "14:30". The escaped bytes are UTF-8 for non-ASCII
// letters, and observacoes keeps its leading and trailing spaces.
ReciboData largest_record() {
  ReciboData r;
  r.loja = "Lumeira";
  r.data = "2026-07-05";
  r.operador = "Operadora do Turno";
  r.turno = "Noite";
  r.saldo_troco = 150.5;
  r.saldo_esperado = 12345.67;
  r.diferenca = -3.21;
  r.sys_total = 12342.46;
  r.credito = 4567.89;
  r.debito = 2345.67;
  r.alimentacao = 987.65;
  r.voucher = 432.1;
  r.vales = 300;
  r.areceber = 450;
  r.pixcnpj = 900;
  r.cancelamentos = 75.5;
  for (int i = 0; i < kLinesPerList; ++i) {
    std::string n = std::to_string(i + 1);
    double amount = 10.25 + i;
    r.sangrias_arr.push_back({.hora = "14:" + n, .retirada = amount, .gerente = "Gerente " + n});
    r.despesas_arr.push_back({.desc = "Despesa com fornecedor " + n, .valor = amount, .obs = "Nota " + n});
    r.pixcnpj_arr.push_back({.nome = "Cliente PIX " + n, .valor = amount});
    r.vales_arr.push_back({.nome = "Funcion\xc3\xa1rio " + n, .valor = amount, .obs = ""});
    r.receber_arr.push_back({.nome = "Conta a receber " + n, .valor = amount});
    r.cancelamentos_arr.push_back({.valor = amount, .numero = "C-" + n, .motivo = "Pedido errado"});
  }
  r.observacoes = "  Conferido pelo gerente; troco separado para amanh\xc3\xa3.  ";
  r.clientes = 312;
  r.frango = 48;
  return r;
}

// The function-local static builds the record once, on first use, so the timed loop pays only for
// build_receipt and never for filling the lists.
const ReciboData& record() {
  static const ReciboData r = largest_record();
  return r;
}

// Builds one receipt with 0 as the second argument and keeps its size. This size sets the
// throughput of both benchmarks and the length of the baseline's source buffer.
std::size_t receipt_size() {
  static const std::size_t size = somarel::escpos::build_receipt(record(), 0).size();
  return size;
}

// Each iteration returns a fresh buffer. DoNotOptimize on its data keeps the compiler from
// dropping the call whose result is never read.
void BM_BuildReceipt(benchmark::State& state) {
  for (auto _ : state) {
    somarel::escpos::Bytes bytes = somarel::escpos::build_receipt(record(), 1783288890);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(receipt_size()));
}

// The floor: a fresh buffer of the receipt's size filled by one copy.
void BM_CopyBaseline(benchmark::State& state) {
  // The source is filled once outside the loop, so only the allocation and the copy are timed.
  std::string source(receipt_size(), 'x');
  for (auto _ : state) {
    // A new string each iteration makes the baseline pay for an allocation too, as build_receipt
    // does when it returns its buffer.
    std::string bytes;
    bytes.resize(source.size());
    std::memcpy(bytes.data(), source.data(), source.size());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(receipt_size()));
}

BENCHMARK(BM_BuildReceipt);
BENCHMARK(BM_CopyBaseline);

// Keeps the per-iteration times to print the ratio after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The console output goes first and is left unchanged. Only per-iteration runs are kept;
  // aggregates are skipped. The name is matched by prefix because suffixes may follow it. If a
  // benchmark reports several runs, the last one read wins.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      std::string name = run.benchmark_name();
      if (name.rfind("BM_BuildReceipt", 0) == 0) receipt_ns_ = run.GetAdjustedRealTime();
      if (name.rfind("BM_CopyBaseline", 0) == 0) copy_ns_ = run.GetAdjustedRealTime();
    }
  }
  // Both stay 0 when a benchmark was filtered out of the run, and main then prints no ratio.
  double receipt_ns_ = 0;
  double copy_ns_ = 0;
};

}  // namespace

// Initialize consumes the --benchmark_* flags before the run. For example, 2000 ns for the receipt
// against 50 ns for the copy prints 40.0.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("receipt: %zu bytes, 6 lists of %d lines\n", receipt_size(), kLinesPerList);
  if (reporter.copy_ns_ > 0 && reporter.receipt_ns_ > 0) {
    std::printf("ratio build_receipt / copy baseline: %.1f\n", reporter.receipt_ns_ / reporter.copy_ns_);
  }
  benchmark::Shutdown();
  return 0;
}
