/*
 * Renders a JSON value as nested debug text. append_value labels each scalar with its type name
 * and hands arrays and objects to append_entries. append_entries recurses back into append_value
 * with the indent grown by four blanks.
 */
#include "plugins/supabase/debug_form.h"

#include <cstdio>

#include "json/json_found.h"

namespace somarel::supabase {
namespace {

void append_value(std::string& out, const json::Value& v, const std::string& indent);

// The entries of a container in braces or brackets, one per line.
void append_entries(std::string& out, const json::Value& v, const std::string& indent,
                    char open, char close) {
  out += open;
  // An empty container closes on the same line, as in "Array []".
  if (v.empty()) {
    out += close;
    return;
  }
  out += '\n';
  std::string inner = indent + "    ";
  for (auto it = v.begin(); it != v.end(); ++it) {
    out += inner;
    if (v.is_object()) {
      out += json::debug_quoted(it.key());
      out += ": ";
    }
    append_value(out, *it, inner);
    // Every entry, the last one included, ends with a comma and a line break.
    out += ",\n";
  }
  out += indent;
  out += close;
}

void append_value(std::string& out, const json::Value& v, const std::string& indent) {
  if (v.is_null()) {
    out += "Null";
  } else if (v.is_boolean()) {
    out += v.get<bool>() ? "Bool(true)" : "Bool(false)";
  } else if (v.is_number()) {
    out += "Number(" + json::write(v) + ")";
  } else if (v.is_string()) {
    out += "String(";
    out += json::debug_quoted(v.get<std::string>());
    out += ")";
  } else if (v.is_array()) {
    out += "Array ";
    append_entries(out, v, indent, '[', ']');
  } else {
    out += "Object ";
    append_entries(out, v, indent, '{', '}');
  }
}

}  // namespace

std::string debug_form(const json::Value& fields) {
  std::string out;
  // The top level goes straight to append_entries, so it carries no "Object " label. An array
  // given here prints its items between braces, without keys.
  append_entries(out, fields, "", '{', '}');
  return out;
}

}  // namespace somarel::supabase
