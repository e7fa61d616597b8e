// The multi-line debug form of a JSON object, as the correction command's
// log line shows its body:
//   {
//       "dados": Object {
//           "a": Number(1.5),
//       },
//       "loja": String("lumeira"),
//   }
#pragma once

#include <string>

#include "json/json_writer.h"

namespace somarel::supabase {

// The form of `fields` (an object; keys in ascending order). Further levels
// are indented four more blanks; empty containers stay on one line.
std::string debug_form(const json::Value& fields);

}  // namespace somarel::supabase
