// Printer ports on this system.
//
// Ports are named as on the shop's Windows tills, in the device namespace;
// those names are resolved to this system's devices, while the names
// themselves are what the printer module answers and logs:
//   "\\.\USB00n" (n = 1..999) -> <root>/dev/usb/lp(n-1)   USB printer class
//   "\\.\GPR1"                -> <root>/dev/usb/lp0        same first printer
//   "\\.\COMn"   (n = 1..256) -> <root>/dev/ttyS(n-1)      serial port
// The prefix and the device name are matched without regard to case, as the
// Windows device namespace does. Any other path (one set by hand) is used
// exactly as given. <root> is empty on the real system; tests set it to a
// folder of their own with set_device_root.
//
// Every operation that touches a port is bounded in time, so a printer that
// hangs cannot hold the caller for ever; running out of time is a failure.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace somarel::platform {

// Folder under which the device-namespace names are resolved ("" = "/").
void set_device_root(const std::filesystem::path& root);

// The device or file that a port text names (mapping above).
std::string resolve_port_path(std::string_view port);

// Whether the port is a device that must never be created as a file: a
// name in the device namespace (anything after "\\.\", known here or not)
// or a path that lies under /dev once made absolute (links followed as far
// as they lead). Any other path is a file set by hand.
bool port_names_device(std::string_view port);

// Time bounds of the port operations.
struct PortTimeLimits {
  std::chrono::milliseconds send{10000};  // one send: direct write and copy together
  std::chrono::milliseconds probe{3000};  // each detection probe
};

PortTimeLimits port_time_limits();
void set_port_time_limits(const PortTimeLimits& limits);

using Deadline = std::chrono::steady_clock::time_point;

// Whether the file information of `device` can be read (links followed) and
// it is not a character device. Device nodes of serial ports exist here
// whether or not a port stands behind them, so a character device is only
// known to be there when probe_port_readable opens it. Creates nothing.
bool port_metadata_readable(const std::string& device);

// Whether `device` can be opened for reading, tried in a child process that
// is killed after `limit` (a stuck open counts as unreadable). Creates
// nothing.
bool probe_port_readable(const std::string& device, std::chrono::milliseconds limit);

// Opens `device` for writing as an existing file or device (never created,
// never truncated) and writes all of `bytes` before `deadline`; a terminal
// device must also have sent them on by then, so that closing it cannot
// wait. A terminal device gets its output processing switched off first, so
// the bytes arrive unchanged. On failure the bytes not yet sent to a
// terminal device are discarded; the error text is the system's.
Status write_to_port(const std::string& device, std::string_view bytes, Deadline deadline);

// What the copy may do when its destination is missing.
enum class CopyDestination {
  created_when_missing,  // a file set by hand: created, or emptied and rewritten
  existing_only,         // a device: never created, never truncated
};

// Copies `file` byte for byte onto `device` with /bin/dd (no shell), ended
// at `deadline` and not started when that has passed. The source is read
// without following a link and without waiting on it. Succeeds only when the
// copy ended with status 0, that is when the whole file reached the
// destination.
Status copy_file_to_port(const std::filesystem::path& file, const std::string& device,
                         CopyDestination destination, Deadline deadline);

}  // namespace somarel::platform
