// What the shell would have shown or handed to the desktop while it runs
// under automation (message boxes, file choosers, external addresses, the
// notice of a page that is not loaded again), kept as JSON lines in a file
// so tests can read it. Exists only in automation mode: a normal run
// records nothing.
#pragma once

#include <filesystem>
#include <string>

#include "json/json_writer.h"

namespace somarel::shell {

struct AutomationRecord {
  bool enabled = false;
  std::filesystem::path file;  // <app data>/automation/record.jsonl
};

// The record of an automated run under the application's data folder.
AutomationRecord open_automation_record(const std::filesystem::path& app_data, bool automation);

// Appends one entry ({"kind": ..., ...}) when the record is enabled.
void record_event(const AutomationRecord& record, const json::Value& entry);

}  // namespace somarel::shell
