// The installation's own settings: the hosted database's base address and
// its default key pair, read from "installation.json" beside the executable
// ({"base_url": …, "anon_key": …, "service_key": …}). No host or key stands
// in the program's source.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace somarel::startup {

struct Installation {
  std::string base_url;
  std::string anon_key;
  std::string service_key;
  // Whether the file supplied a usable key pair (both non-empty texts).
  bool has_key_pair() const { return !anon_key.empty() && !service_key.empty(); }
};

// Reads the installation file; a missing or unreadable file, one that is not
// a regular file or not one well-formed JSON object, or members that are not
// texts, leave the fields empty. A link at the file's name is followed: the
// file is the installer's, beside a program the installer owns.
Installation load_installation(const std::filesystem::path& file);

// "installation.json" in the folder of the running executable.
std::filesystem::path default_installation_file();

// The members `names` of a settings text that must be one JSON object in
// UTF-8, read by the program's strict reader (only blanks around it): one
// text per name, empty where the member is missing or not a text (a repeated
// name counts by its last occurrence). Nothing when the text is not that.
std::optional<std::vector<std::string>> read_text_members(std::string_view text,
                                                          std::span<const std::string_view> names);

}  // namespace somarel::startup
