// A stored closing in memory: built by the save from the page's record, and
// by the readers from a row of `fechamentos`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugins/storage/sync_status.h"
#include "plugins/storage/table_data.h"

namespace somarel::storage {

struct FechamentoData {
  std::optional<int64_t> id;  // the row id of a record read from a row
  std::string uuid;
  std::string loja;
  std::string data;
  std::string operador;
  std::string turno;
  TableData tabelas;
  CartaoData cartoes;
  std::string criado_em;      // empty in a record built from the page
  std::string atualizado_em;  // empty in a record built from the page
  double saldo_troco = 0;
  double saldo_esperado = 0;
  double fechamento = 0;
  SyncStatus sync_status = SyncStatus::Local;
};

}  // namespace somarel::storage
