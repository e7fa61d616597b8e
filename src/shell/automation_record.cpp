#include "shell/automation_record.h"

#include <cstdio>

namespace somarel::shell {

AutomationRecord open_automation_record(const std::filesystem::path& app_data, bool automation) {
  AutomationRecord record;
  if (!automation) return record;
  std::error_code ec;
  std::filesystem::create_directories(app_data / "automation", ec);
  record.enabled = !ec;
  record.file = app_data / "automation" / "record.jsonl";
  return record;
}

void record_event(const AutomationRecord& record, const json::Value& entry) {
  if (!record.enabled) return;
  std::string line;
  try {
    line = entry.dump() + "\n";
  } catch (const std::exception&) {
    line = entry.dump(-1, ' ', false, json::Value::error_handler_t::replace) + "\n";
  }
  // One write per line, flushed at once, so a reader never sees half a line
  // for long.
  FILE* f = std::fopen(record.file.c_str(), "a");
  if (f == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

}  // namespace somarel::shell
