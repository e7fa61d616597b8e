/*
 * Tries the fixed candidate ports in order and keeps the first whose resolved device has readable
 * metadata or opens for reading within the probe time. The candidate text, not the resolved device
 * path, is what gets stored and answered.
 */
#include "plugins/printer/printer_detect.h"

#include "platform/printer_device.h"
#include "plugins/printer/printer_state.h"

namespace somarel::printer {

Result<std::string> detect_printer() {
  // The probe limit is read once and used for every candidate.
  std::chrono::milliseconds probe_limit = platform::port_time_limits().probe;
  for (std::string_view candidate : printer_port_candidates) {
    std::string device = platform::resolve_port_path(candidate);
    if (platform::port_metadata_readable(device) ||
        platform::probe_port_readable(device, probe_limit)) {
      set_printer_path(std::string(candidate));
      return std::string(candidate);
    }
  }
  return fail("Nenhuma impressora USB encontrada. Verifique o cabo e se a impressora está ligada.");
}

}  // namespace somarel::printer
