// The installation's own settings: the hosted database's base address and
// its default key pair, read from "installation.json" beside the executable
// ({"base_url": …, "anon_key": …, "service_key": …}). No host or key stands
// in the program's source.
#pragma once

#include <filesystem>
#include <string>

namespace somarel::startup {

struct Installation {
  std::string base_url;
  std::string anon_key;
  std::string service_key;
  // Whether the file supplied a usable key pair (both non-empty texts).
  bool has_key_pair() const { return !anon_key.empty() && !service_key.empty(); }
};

// Reads the installation file; a missing or unreadable file, or members that
// are not texts, leave the fields empty.
Installation load_installation(const std::filesystem::path& file);

// "installation.json" in the folder of the running executable.
std::filesystem::path default_installation_file();

}  // namespace somarel::startup
