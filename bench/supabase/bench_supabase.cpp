// Run: cmake --build build --target bench_supabase && build/bench/supabase/bench_supabase
// (starts the hosted-database peer itself through tests/hosted-peer/start.sh)
//
// sb_salvar_fechamento and sb_listar_recentes (50 rows) against the peer,
// each beside the same request (address, headers, body bytes) sent on a bare
// libcurl handle in the same process; like the client, the bare handle opens
// a fresh connection for every request and closes it after the answer.
// Prints the ratio of the medians (command / bare); the goal is at most 1.2.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <string>

#include "peer_process.h"
#include "plugins/supabase/closing_row.h"
#include "plugins/supabase/request_frame.h"
#include "plugins/supabase/supabase_commands.h"

namespace {

using namespace somarel;

// The registered functions receive only the benchmark state, so the peer, the client and the bare
// handle live here. main sets all three before any benchmark runs and releases them after the run.
peer::PeerProcess g_peer;
std::shared_ptr<supabase::SupabaseClient> g_sb;
CURL* g_bare = nullptr;

// %02d pads the day, so day 1 gives "2026-05-01". The ten characters and the terminator fit in the
// 16-byte buffer. Apart from the date, every call returns the same closing.
json::Value closing(int day) {
  char date[16];
  std::snprintf(date, sizeof date, "2026-05-%02d", day);
  json::Value estado = json::Value::parse(R"({"loja":"Bench","operador":"Operador 1","turno":"Manhã",
    "saldo_troco":150,"saldo_esperado":980.5,"credito":300.25,"debito":200,"alimentacao":50,
    "vales":[{"nome":"Ana","obs":"","valor":20}],"pixcnpj":[{"nome":"Cli","valor":30}],
    "receber":[{"nome":"Bia","valor":10}],"cancelamentos":[],
    "sangrias":[{"hora":"10:00","retirada":400,"gerente":"Rui"}],
    "despesas":[{"desc":"gelo","obs":"","valor":25.5}],
    "cartoes":{"pix":[],"credito":[300.25],"debito":[200],"alimentacao":[50]},
    "fd":400,"fc":550.25,"fr":10,"total_sangrias":400,"total_despesas":25.5,
    "total_pixcnpj":30,"total_vales":20,"total_areceber":10,"total_cancelamentos":0,
    "total_cartao_credito":300.25,"total_cartao_debito":200,"total_cartao_alimentacao":50,
    "total_cartao_pix":0,"vendas":1200.75,"clientes":42,"frango":17,"observacoes":""})");
  estado["data"] = date;
  return estado;
}

// This is libcurl's write callback, which appends each chunk to the std::string passed as user
// data. Returning size * count tells libcurl every byte was taken; any other value would abort the
// transfer.
size_t keep(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The request on the bare handle, on a connection of its own: the frame's
// headers, the body if any.
long bare_request(const std::string& url, bool service, const char* prefer, const std::string* body,
                  std::string& answer) {
  // The headers come from the same rest_headers the client uses, with `service` passed through.
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : supabase::rest_headers(*g_sb, service)) {
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  if (prefer != nullptr) headers = curl_slist_append(headers, (std::string("Prefer: ") + prefer).c_str());
  // An empty Expect header stops libcurl from sending "Expect: 100-continue" with a body and
  // waiting for the peer's interim answer.
  headers = curl_slist_append(headers, "Expect:");
  // The reset clears the options of the previous request. Without it, the POSTFIELDS left by a
  // send would turn the next list request into a POST.
  curl_easy_reset(g_bare);
  curl_easy_setopt(g_bare, CURLOPT_URL, url.c_str());
  curl_easy_setopt(g_bare, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(g_bare, CURLOPT_TIMEOUT, 15L);
  curl_easy_setopt(g_bare, CURLOPT_WRITEFUNCTION, keep);
  curl_easy_setopt(g_bare, CURLOPT_WRITEDATA, &answer);
  // These two options force a new connection for every request and close it afterwards, matching
  // what the client does.
  curl_easy_setopt(g_bare, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(g_bare, CURLOPT_FORBID_REUSE, 1L);
  if (body != nullptr) {
    curl_easy_setopt(g_bare, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(g_bare, CURLOPT_POSTFIELDS, body->data());
  }
  // The status stays 0 when the transfer itself fails, which the callers treat as a refusal.
  long status = 0;
  if (curl_easy_perform(g_bare) == CURLE_OK) curl_easy_getinfo(g_bare, CURLINFO_RESPONSE_CODE, &status);
  // The header list is freed only after perform, because libcurl reads it during the transfer.
  curl_slist_free_all(headers);
  return status;
}

// The body and the address are built once, outside the timing. The on_conflict parameter and
// merge-duplicates make each repeated send of the same row an upsert. Dividing the status by 100
// accepts any 2xx answer, for example 201.
void BM_BareSend(benchmark::State& state) {
  std::string body = json::write(supabase::build_web_closing_row(closing(1)).row);
  std::string url = g_sb->base_url + "/rest/v1/fechamentos_web?on_conflict=id_fechamento";
  for (auto _ : state) {
    std::string answer;
    if (bare_request(url, true, "resolution=merge-duplicates", &body, answer) / 100 != 2) {
      state.SkipWithError("bare send refused");
      break;
    }
  }
}

// The same day-1 closing is saved on every iteration, as in BM_BareSend, so both benchmarks write
// the same row.
void BM_SbSalvarFechamento(benchmark::State& state) {
  json::Value estado = closing(1);
  for (auto _ : state) {
    auto sent = supabase::sb_salvar_fechamento(*g_sb, estado);
    if (!sent.ok()) {
      state.SkipWithError(sent.error().c_str());
      break;
    }
  }
}

// The query asks for the latest 50 rows of the shop, ordered by date and then by update time, with
// these columns.
std::string recent_url() {
  return g_sb->base_url +
         "/rest/v1/fechamentos_web?loja=eq.bench&order=data.desc,atualizado_em.desc&limit=50&select="
         "id,id_fechamento,data,operador,turno,saldo_troco,saldo_credito,saldo_debito,"
         "saldo_alimentacao,saldo_vales,saldo_areceber,saldo_esperado,total_pixcnpj,"
         "total_cartao_credito,total_cartao_debito,total_cartao_alimentacao,total_cartao_pix,"
         "total_cancelamentos,fechamento_dinheiro,fechamento_cartoes,fechamento_areceber,"
         "diferenca,status_diferenca,observacoes,atualizado_em,dados";
}

// Only a 200 answer counts. A failed transfer gives status 0 and stops the benchmark.
void BM_BareList50(benchmark::State& state) {
  std::string url = recent_url();
  for (auto _ : state) {
    std::string answer;
    if (bare_request(url, false, nullptr, nullptr, answer) != 200) {
      state.SkipWithError("bare list refused");
      break;
    }
    benchmark::DoNotOptimize(answer.data());
  }
}

// Fewer than 50 rows also counts as a failure, so this benchmark relies on main having saved days
// 1 to 50 beforehand.
void BM_SbListarRecentes50(benchmark::State& state) {
  for (auto _ : state) {
    auto listed = supabase::sb_listar_recentes(*g_sb, "Bench", 50);
    if (!listed.ok() || listed.value().size() != 50) {
      state.SkipWithError("list failed or short");
      break;
    }
    benchmark::DoNotOptimize(listed.value());
  }
}

// Keeps the median of every benchmark for the ratios printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // The medians are keyed by function name, which leaves out any repetition suffix.
  std::map<std::string, double> medians;
  // Only the aggregate name is tested, since per-iteration runs carry an empty one.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // When the peer cannot start, the program stops here with nothing else yet made.
  auto started = peer::start_peer(SOMAREL_SOURCE_DIR);
  if (!started.ok()) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return 1;
  }
  g_peer = started.value();
  auto made = supabase::make_supabase_client(g_peer.base_url, g_peer.anon_key, g_peer.service_key);
  g_sb = made.value();
  g_bare = curl_easy_init();
  // Saving fifty distinct days fills the peer before any timing starts. On failure, the peer is
  // stopped before exiting.
  for (int day = 1; day <= 50; ++day) {
    if (!supabase::sb_salvar_fechamento(*g_sb, closing(day)).ok()) {
      std::fprintf(stderr, "could not fill the peer\n");
      peer::stop_peer(g_peer);
      return 1;
    }
  }

  // Each function is registered under its own name, found by comparing pointers. Seven repetitions
  // give each benchmark the median that the reporter collects.
  for (auto* fn : {&BM_BareSend, &BM_SbSalvarFechamento, &BM_BareList50, &BM_SbListarRecentes50}) {
    const char* name = fn == &BM_BareSend ? "BM_BareSend"
                       : fn == &BM_SbSalvarFechamento ? "BM_SbSalvarFechamento"
                       : fn == &BM_BareList50 ? "BM_BareList50" : "BM_SbListarRecentes50";
    benchmark::RegisterBenchmark(name, fn)->Repetitions(7)->Unit(benchmark::kMicrosecond);
  }
  // Initialize runs after registration, so its --benchmark_filter flag applies to these four
  // benchmarks.
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // The ratio is printed only when both medians exist and the bare one is above zero. For example,
  // 1200 us against 1000 us prints 1.200.
  auto ratio = [&](const char* sb, const char* bare) {
    if (reporter.medians.count(sb) && reporter.medians.count(bare) && reporter.medians[bare] > 0) {
      std::printf("median ratio %s / %s = %.3f (goal <= 1.2)\n", sb, bare,
                  reporter.medians[sb] / reporter.medians[bare]);
    }
  };
  ratio("BM_SbSalvarFechamento", "BM_BareSend");
  ratio("BM_SbListarRecentes50", "BM_BareList50");

  // The handle and the client are released first and the peer is stopped last.
  curl_easy_cleanup(g_bare);
  g_sb.reset();
  peer::stop_peer(g_peer);
  return 0;
}
