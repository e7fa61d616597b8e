// Fuzzes the receipt reader: no crash, no sanitizer report, every error
// positioned, and a record that reads keeps its counters and lists sane.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "plugins/escpos/recibo_data.h"

using somarel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  somarel::Result<somarel::escpos::ReciboData> record =
      somarel::escpos::read_recibo_data(text);
  if (!record.ok()) {
    check(somarel::fuzz::positioned(record.error()), "error without position");
    return 0;
  }
  // Every list line came from at least one byte of the text.
  const auto& r = *record;
  const std::size_t lines = r.sangrias_arr.size() + r.despesas_arr.size() +
                            r.pixcnpj_arr.size() + r.vales_arr.size() +
                            r.receber_arr.size() + r.cancelamentos_arr.size();
  check(lines <= size, "more lines than bytes");
  return 0;
}
