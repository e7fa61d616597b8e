// Cost of saving a closing through the router against bare SQLite, and the
// latency of listing a shop's closings.
//
// Run (from the repository root, after configuring the build folder):
//   cmake --build build --target bench_storage && ./build/bench/storage/bench_storage
//
// It measures, each on its own store file in a temporary folder (same
// schema, same pragmas):
//   - SaveThroughRouter: salvar_fechamento through the router with a
//     realistic closing (60 list rows), saved again and again for the same
//     shop, date, operator and shift;
//   - SaveBareStatements: the same write transaction, stored-time look,
//     upsert and id lookup as bare SQLite statements, prepared per call as
//     the store does, with the list texts written once beforehand;
//   - SaveBareCachedStatements: the same, with both statements prepared once;
//   - ListFiftyOfThousand: listar_fechamentos through the router, limite 50,
//     on a file of 1,000 closings of the shop.
// and prints the median ratios router / bare (goal: at most 1.5) and the
// median latency of the listing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/router.h"
#include "plugins/storage/db_manager.h"
#include "plugins/storage/save_closing.h"
#include "plugins/storage/save_stamps.h"
#include "plugins/storage/storage_commands.h"

namespace {

using somarel::json::Value;
namespace storage = somarel::storage;
namespace router = somarel::router;

// A folder made with mkdtemp, removed at exit.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "somarel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// A closing as the page sends it, with 60 rows over the lists.
Value realistic_estado() {
  Value e = {{"uuid", "6f1c2d4e-8a9b-4c3d-9e8f-0a1b2c3d4e5f"}, {"id_local", 12},
             {"loja", "Lumeira"}, {"data", "2024-05-01"}, {"operador", "Marina Souza"},
             {"turno", "noite"}, {"saldo_troco", 150.5}, {"saldo_esperado", 2870.35},
             {"fechamento", 2719.85}, {"vendas", 5210.4}, {"clientes", 184}, {"frango", 37},
             {"observacoes", "Fechamento conferido pela gerente."}, {"sync_status", "local"}};
  auto list = [](int n, auto make) {
    Value a = Value::array();
    for (int i = 0; i < n; ++i) a.push_back(make(i));
    return a;
  };
  e["sangrias"] = list(8, [](int i) {
    return Value{{"hora", "1" + std::to_string(i) + ":30"}, {"retirada", 200.0 + i * 12.5}, {"gerente", "Carla"}};
  });
  e["despesas"] = list(10, [](int i) {
    return Value{{"desc", "Despesa de limpeza " + std::to_string(i)}, {"obs", "nota fiscal"}, {"valor", 18.9 + i}};
  });
  e["pixcnpj"] = list(8, [](int i) { return Value{{"nome", "Cliente Pix " + std::to_string(i)}, {"valor", 45.3 + i}}; });
  e["vales"] = list(6, [](int i) {
    return Value{{"nome", "Funcionario " + std::to_string(i)}, {"obs", ""}, {"valor", 50.0 + i}};
  });
  e["receber"] = list(6, [](int i) { return Value{{"nome", "Empresa " + std::to_string(i)}, {"valor", 120.75 + i}}; });
  e["cancelamentos"] = list(4, [](int i) {
    return Value{{"numero", std::to_string(1000 + i)}, {"valor", 22.4 + i}, {"motivo", "pedido duplicado"}};
  });
  e["cartoes"] = {{"credito", list(8, [](int i) { return Value(89.9 + i * 3.1); })},
                  {"debito", list(6, [](int i) { return Value(54.2 + i * 2.7); })},
                  {"alimentacao", list(2, [](int i) { return Value(33.0 + i); })},
                  {"pix", list(2, [](int i) { return Value(71.15 + i); })}};
  for (const char* key : {"total_sangrias", "total_despesas", "total_pixcnpj", "total_vales",
                          "total_areceber", "total_cancelamentos", "total_cartao_credito",
                          "total_cartao_debito", "total_cartao_alimentacao", "total_cartao_pix",
                          "credito", "debito", "alimentacao", "fd", "fc", "fr"}) {
    e[key] = 100.0;
  }
  return e;
}

std::shared_ptr<storage::DbManager> open_or_die(const std::filesystem::path& dir) {
  auto db = storage::open_store(dir);
  if (!db.ok()) {
    std::fprintf(stderr, "cannot open store: %s\n", db.error().c_str());
    std::exit(1);
  }
  return db.value();
}

void save_through_router(benchmark::State& state) {
  TempDir dir;
  auto db = open_or_die(dir.path);
  router::ManagedStates states;
  states.db = db.get();
  router::Payload payload;
  payload.json = {{"estado", realistic_estado()}};
  router::Answer answer;
  for (auto _ : state) {
    router::invoke_handler(states, "salvar_fechamento", payload, answer);
    if (!answer.ok) state.SkipWithError(answer.text.c_str());
    benchmark::DoNotOptimize(answer.text.data());
  }
}

// The statements of one bare save.
struct BareStatements {
  sqlite3_stmt* stored = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* lookup = nullptr;

  void prepare(sqlite3* connection) {
    sqlite3_prepare_v2(connection, storage::kStoredUpdateTimeSql, -1, &stored, nullptr);
    sqlite3_prepare_v2(connection, storage::kUpsertSql, -1, &upsert, nullptr);
    sqlite3_prepare_v2(connection, storage::kIdByUuidSql, -1, &lookup, nullptr);
  }
  void finalize() {
    sqlite3_finalize(stored);
    sqlite3_finalize(upsert);
    sqlite3_finalize(lookup);
  }
};

// One bare save with the texts already written: in one write transaction,
// the stored row's time, the upsert and the lookup.
struct BareSave {
  sqlite3* connection;
  std::string uuid, loja, data, operador, turno, tabelas, cartoes;
  double saldo_troco, fechamento;

  bool run(const BareStatements& s, int64_t& id) const {
    auto text = [](sqlite3_stmt* st, int i, const std::string& t) {
      sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    };
    bool ok = sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    text(s.stored, 1, loja);
    text(s.stored, 2, data);
    text(s.stored, 3, operador);
    text(s.stored, 4, turno);
    std::optional<std::string> before;
    if (ok && sqlite3_step(s.stored) == SQLITE_ROW) {
      before = reinterpret_cast<const char*>(sqlite3_column_text(s.stored, 0));
    }
    sqlite3_reset(s.stored);
    const std::string stamp = storage::update_time_after(before, storage::millis_now());
    text(s.upsert, 1, uuid);
    text(s.upsert, 2, loja);
    text(s.upsert, 3, data);
    text(s.upsert, 4, operador);
    text(s.upsert, 5, turno);
    sqlite3_bind_double(s.upsert, 6, saldo_troco);
    sqlite3_bind_double(s.upsert, 7, saldo_troco + fechamento);
    sqlite3_bind_double(s.upsert, 8, fechamento);
    text(s.upsert, 9, tabelas);
    text(s.upsert, 10, cartoes);
    sqlite3_bind_text(s.upsert, 11, "local", 5, SQLITE_STATIC);
    text(s.upsert, 12, stamp);
    ok = ok && sqlite3_step(s.upsert) == SQLITE_DONE;
    sqlite3_reset(s.upsert);
    text(s.lookup, 1, uuid);
    ok = ok && sqlite3_step(s.lookup) == SQLITE_ROW;
    if (ok) id = sqlite3_column_int64(s.lookup, 0);
    sqlite3_reset(s.lookup);
    return sqlite3_exec(connection, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  }
};

BareSave bare_save_of(sqlite3* connection) {
  storage::FechamentoData record = storage::closing_from_estado(realistic_estado());
  return BareSave{connection, record.uuid, record.loja, record.data, record.operador, record.turno,
                  storage::write_table_data(record.tabelas), storage::write_cartao_data(record.cartoes),
                  record.saldo_troco, record.fechamento};
}

void save_bare_statements(benchmark::State& state) {
  TempDir dir;
  auto db = open_or_die(dir.path);
  const BareSave save = bare_save_of(db->connection);
  int64_t id = 0;
  for (auto _ : state) {
    BareStatements statements;
    statements.prepare(db->connection);
    if (!save.run(statements, id)) state.SkipWithError(sqlite3_errmsg(db->connection));
    statements.finalize();
    benchmark::DoNotOptimize(id);
  }
}

void save_bare_cached_statements(benchmark::State& state) {
  TempDir dir;
  auto db = open_or_die(dir.path);
  const BareSave save = bare_save_of(db->connection);
  BareStatements statements;
  statements.prepare(db->connection);
  int64_t id = 0;
  for (auto _ : state) {
    if (!save.run(statements, id)) state.SkipWithError(sqlite3_errmsg(db->connection));
    benchmark::DoNotOptimize(id);
  }
  statements.finalize();
}

void list_fifty_of_thousand(benchmark::State& state) {
  TempDir dir;
  auto db = open_or_die(dir.path);
  Value estado = realistic_estado();
  for (int i = 0; i < 1000; ++i) {
    estado["uuid"] = "uuid-" + std::to_string(i);
    estado["operador"] = "operador " + std::to_string(i % 7);
    estado["data"] = "2024-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-" +
                     std::to_string(10 + i % 18);
    estado["turno"] = "turno " + std::to_string(i / 84);
    auto saved = storage::salvar_fechamento(*db, estado);
    if (!saved.ok()) {
      state.SkipWithError(saved.error().c_str());
      return;
    }
  }
  router::ManagedStates states;
  states.db = db.get();
  router::Payload payload;
  payload.json = {{"loja", "Lumeira"}, {"limite", 50}};
  router::Answer answer;
  for (auto _ : state) {
    router::invoke_handler(states, "listar_fechamentos", payload, answer);
    if (!answer.ok) state.SkipWithError(answer.text.c_str());
    benchmark::DoNotOptimize(answer.text.data());
  }
}

// Keeps the console output and remembers each benchmark's median.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> median_us;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        median_us[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(save_through_router)->Name("SaveThroughRouter")->Repetitions(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(save_bare_statements)->Name("SaveBareStatements")->Repetitions(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(save_bare_cached_statements)
    ->Name("SaveBareCachedStatements")->Repetitions(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(list_fifty_of_thousand)->Name("ListFiftyOfThousand")->Repetitions(15)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // Repetitions run in random order across the benchmarks, so that a change
  // of machine load during the run touches the router and the baseline alike.
  std::string program = argc > 0 ? argv[0] : "bench_storage";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args{program.data(), interleave.data()};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& m = reporter.median_us;
  auto have = [&](const char* name) { return m.count(name) != 0 && m[name] > 0; };
  if (have("SaveThroughRouter") && have("SaveBareStatements")) {
    std::printf("salvar_fechamento median ratio, router / bare statements prepared per call: %.3f (goal <= 1.5)\n",
                m["SaveThroughRouter"] / m["SaveBareStatements"]);
  }
  if (have("SaveThroughRouter") && have("SaveBareCachedStatements")) {
    std::printf("salvar_fechamento median ratio, router / bare statements prepared once:     %.3f\n",
                m["SaveThroughRouter"] / m["SaveBareCachedStatements"]);
  }
  if (have("ListFiftyOfThousand")) {
    std::printf("listar_fechamentos median latency, 1,000 rows, limite 50: %.1f us\n",
                m["ListFiftyOfThousand"]);
  }
  return 0;
}
