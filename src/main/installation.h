// The installation's own settings: the hosted database's base address and
// its default key pair, read from "installation.json" beside the executable
// ({"base_url": …, "anon_key": …, "service_key": …}), and the host the page
// names from that address. The program holds no key of its own; only the
// page's send messages fall back on a host of their own when this file gives
// no address.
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

// Reads the installation file; a missing or unreadable file, one that is not
// a regular file or not one well-formed JSON object, or members that are not
// texts, leave the fields empty. A link at the file's name is followed: the
// file is the installer's, beside a program the installer owns.
Installation load_installation(const std::filesystem::path& file);

// "installation.json" in the folder of the running executable.
std::filesystem::path default_installation_file();

// The host of the hosted database's base address as the page names it:
// "host", or "host:port" when the address names a port; no scheme, user
// information or path. Empty when the address is no http or https address
// with a host.
std::string server_host_of(const std::string& base_url);

}  // namespace somarel::startup
