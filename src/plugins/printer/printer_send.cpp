#include "plugins/printer/printer_send.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "common/utf8.h"
#include "log/logger.h"
#include "platform/printer_device.h"
#include "platform/temp_folder.h"
#include "plugins/printer/printer_log_text.h"
#include "plugins/printer/printer_state.h"

namespace somarel::printer {
namespace {

constexpr std::string_view kTarget = "somarel::plugins::printer";

std::string send_failed_text(const std::string& port) {
  return "Falha ao enviar dados para " + port +
         ". Verifique se a impressora USB está conectada e ligada. Tente configurar "
         "manualmente em Config > Impressora.";
}

Result<std::size_t> send_to_test_file(const std::string& bytes, platform::Deadline deadline) {
  Result<platform::OwnedFd> written =
      platform::write_private_temp_file(kTestModeFileName, bytes, deadline);
  if (!written.ok()) return fail("Falha ao gravar arquivo de teste: " + written.error());
  std::filesystem::path file = platform::temp_folder() / kTestModeFileName;
  log::info(kTarget, "Bytes ESC/POS gravados em: " + quoted_form(file.string()));
  return bytes.size();
}

// Whether the port is one of the printing's own files in the temporary
// folder: the copy would empty its own source before copying it, and the
// next print would replace either.
bool is_printing_file(const platform::PortPlace& place) {
  return platform::is_temp_folder_entry(place.folder.get(), place.name, kCopySourceFileName) ||
         platform::is_temp_folder_entry(place.folder.get(), place.name, kTestModeFileName);
}

// The fall-back: the stream into the temporary file, copied before
// `deadline` onto the port the direct write opened, or, when it could open
// nothing there, onto a file set by hand created at the same place or a
// FIFO whose reader comes meanwhile; the temporary file removed whatever the
// copy did, and a port file it created removed when the copy failed.
Result<std::size_t> send_by_copy(const std::string& port, const std::string& device,
                                 const Result<platform::PortPlace>& place,
                                 Result<platform::PortFile>& opened, const std::string& bytes,
                                 platform::Deadline deadline) {
  Result<platform::OwnedFd> source =
      platform::write_private_temp_file(kCopySourceFileName, bytes, deadline);
  if (!source.ok()) return fail("Falha ao criar arquivo temporario: " + source.error());

  bool copied = false;
  if (path_fits_copy(port) && path_fits_copy(device)) {
    // A device that is not there stays missing: a file made in its place
    // would take every later receipt and be found by detection.
    if (!opened.ok() && place.ok() && !place->device) {
      opened = platform::open_port_for_copy(*place, deadline);
    }
    if (opened.ok()) {
      copied = platform::copy_file_to_port(source->get(), *opened, deadline).ok();
      if (!copied) platform::remove_created_port(*place, *opened);
    }
  }
  source->reset();
  std::error_code ignored;
  std::filesystem::remove(platform::temp_folder() / kCopySourceFileName, ignored);

  if (!copied) return fail(send_failed_text(port));
  log::info(kTarget, "Escritos " + std::to_string(bytes.size()) + " bytes para " + port);
  return bytes.size();
}

}  // namespace

bool path_fits_copy(std::string_view path) {
  return path.find_first_of("\"%") == std::string_view::npos && !has_control_character(path);
}

Result<std::size_t> send_to_printer(const std::string& bytes) {
  // One bound for the whole send: the test-mode file, or the direct write
  // and the copy together.
  platform::Deadline deadline = platform::Deadline::clock::now() + platform::port_time_limits().send;
  // Test mode wins over any port; the two locks are never held together.
  if (printer_test_mode()) return send_to_test_file(bytes, deadline);

  std::optional<std::string> port = printer_path();
  if (!port) {
    return fail("Impressora nao configurada. Use o botao de detectar ou configure manualmente.");
  }
  // The system would cut a name at a NUL and write into another file; no
  // name with a control character is opened at all.
  if (has_control_character(*port)) return fail(send_failed_text(*port));

  std::string device = platform::resolve_port_path(*port);
  // The port is resolved once: what is judged a device or a file is what
  // the direct write opens and what the copy writes to.
  Result<platform::PortPlace> place = platform::locate_port(*port, device);
  if (place.ok() && is_printing_file(*place)) return fail(send_failed_text(*port));
  Result<platform::PortFile> opened =
      place.ok() ? platform::open_port(*place, platform::PortOpen::existing_only)
                 : Result<platform::PortFile>(fail(place.error()));
  // A failed direct write is not reported: it only leads to the fall-back,
  // which sends the whole stream again.
  if (opened.ok() && platform::write_to_port(*opened, bytes, deadline).ok()) return bytes.size();
  return send_by_copy(*port, device, place, opened, bytes, deadline);
}

}  // namespace somarel::printer
