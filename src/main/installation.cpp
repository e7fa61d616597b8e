/*
 * Reads the installation file, works out the host the page names from its base address, and finds
 * the file beside the running executable. load_installation reads the whole file and strips a
 * leading UTF-8 byte-order mark. It then takes three text members by name and trims trailing
 * slashes from base_url. Any failure along the way leaves every field empty.
 */
#include "main/installation.h"

#include <array>
#include <cctype>
#include <string_view>

#include "common/file_text.h"
#include "json/json_text_members.h"

namespace somarel::startup {

Installation load_installation(const std::filesystem::path& file) {
  Installation installation;
  auto text = read_whole_file(file, FinalLink::follow);
  if (!text) return installation;
  // This order fixes each member's index in the result: 0 is base_url, 1 is anon_key and 2 is
  // service_key.
  constexpr std::array<std::string_view, 3> kNames = {"base_url", "anon_key", "service_key"};
  // The installer may write this file with an editor that puts a byte-order
  // mark first; that mark is no reason to lose the hosted database.
  std::string_view body = *text;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  auto members = json::read_text_members(body, kNames);
  if (!members) return installation;
  installation.base_url = std::move((*members)[0]);
  while (!installation.base_url.empty() && installation.base_url.back() == '/') {
    installation.base_url.pop_back();
  }
  installation.anon_key = std::move((*members)[1]);
  installation.service_key = std::move((*members)[2]);
  return installation;
}

std::string server_host_of(const std::string& base_url) {
  const size_t sep = base_url.find("://");
  if (sep == std::string::npos) return {};
  std::string scheme = base_url.substr(0, sep);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return {};
  std::string host = base_url.substr(sep + 3);
  // With no '/', '?' or '#' present, find_first_of returns npos and the whole remainder is kept.
  host = host.substr(0, host.find_first_of("/?#"));
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  // A bare trailing colon is dropped, so "host:" becomes "host"; a leading colon means there is no
  // host name.
  if (!host.empty() && host.back() == ':') host.pop_back();
  if (host.empty() || host.front() == ':') return {};
  // A single blank, control byte or DEL rejects the whole host.
  for (char c : host)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return {};
  return host;
}

// Relies on Linux's /proc/self/exe. If the link cannot be read, the bare name is returned and
// resolves against the working directory.
std::filesystem::path default_installation_file() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "installation.json";
  return exe.parent_path() / "installation.json";
}

}  // namespace somarel::startup
