// Fuzzes the strict reader on whole values: no crash, no sanitizer report,
// errors always positioned, accepted values survive a write/read round trip
// unchanged, and skipping accepts whatever reading accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "json/json_reader.h"

using somarel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  namespace json = somarel::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  somarel::Result<json::Value> value = json::parse(text);
  json::Reader skipper(text);
  somarel::Status skipped = skipper.skip_value();
  if (skipped.ok()) skipped = skipper.finish();

  if (!value.ok()) {
    check(somarel::fuzz::positioned(value.error()), "error without position");
    if (!skipped.ok()) {
      check(somarel::fuzz::positioned(skipped.error()),
            "skip error without position");
    }
    return 0;
  }
  check(skipped.ok(), "skip refused a value that reads");

  // What the reader takes, a standard parser takes too.
  json::Value standard = json::Value::parse(text, nullptr, false);
  check(!standard.is_discarded(), "accepted text that is not JSON");

  const std::string written = json::write(*value);
  somarel::Result<json::Value> again = json::parse(written);
  check(again.ok(), "written text does not read back");
  check(json::write(*again) == written, "round trip changed the text");
  return 0;
}
