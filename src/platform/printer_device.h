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
#include "platform/owned_fd.h"

namespace somarel::platform {

// Folder under which the device-namespace names are resolved ("" = "/").
void set_device_root(const std::filesystem::path& root);

// The device or file that a port text names (mapping above).
std::string resolve_port_path(std::string_view port);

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

// Where a port lies, resolved once: the folder that holds it, held open, and
// its name there. Every link on the way is followed to its end, a dangling
// last one included, so that what a later open or creation reaches is what
// was judged here, whatever is done to the path meanwhile.
struct PortPlace {
  OwnedFd folder;      // opened for lookups only
  std::string name;    // the entry in that folder
  std::string path;    // where that is, free of links
  bool device = false; // never to be created: see locate_port
};

// Resolves `device` (a path given by resolve_port_path for `port`). The port
// is a device when `port` is a name in the device namespace (known here or
// not) or when what it leads to lies under /dev, by its path or by the file
// system the folder is on: /dev's own or any mounted at a folder at or below
// /dev, by this thread's mount table, wherever else it is mounted too. Any
// other port is a file set by hand. A link in a folder that is sticky and
// open to all for writing (as /tmp is) is followed only when it belongs to
// the folder's owner or to this user, whatever the system's own setting for
// that rule: anyone may plant one there. Fails with the system's text when a
// folder on the way is missing or no folder, when a path ends in a folder,
// after 40 links, or at a link that may not be followed. Creates nothing.
Result<PortPlace> locate_port(std::string_view port, const std::string& device);

// What an open of a port may do when nothing stands at its name.
enum class PortOpen {
  existing_only,       // never created (every device port, and the direct write)
  create_when_missing, // a file set by hand, for the copy
};

// An open port and what it was judged to be.
struct PortFile {
  OwnedFd fd;
  bool device = false;
  bool created = false;  // made by this open
};

// Opens what stands at the place for writing, never through a link and never
// truncated; created only when `how` allows it and the place is no device.
// What was opened is checked against the judgement: a device port is no
// regular file (a file left under /dev is no printer), and a file set by
// hand is not on a device file system (a file this open created is removed
// again when it fails so). A terminal device gets its output processing
// switched off, so the bytes arrive unchanged. The error text is the
// system's.
Result<PortFile> open_port(const PortPlace& place, PortOpen how);

// Opens the port for the copy, as open_port with create_when_missing does. A
// FIFO set by hand (a print spooler's pipe) that has no reader yet is opened
// again until its reader comes or `deadline` has passed; a device is tried
// once.
Result<PortFile> open_port_for_copy(const PortPlace& place, Deadline deadline);

// Removes the port file when `port` created it and it still stands at its
// place, so that a send that failed leaves nothing behind.
void remove_created_port(const PortPlace& place, const PortFile& port);

// Writes all of `bytes` to the open port before `deadline`; a terminal device
// must also have sent them on by then, so that closing it cannot wait. On
// failure the bytes not yet sent to a terminal device are discarded; the
// error text is the system's.
Status write_to_port(const PortFile& port, std::string_view bytes, Deadline deadline);

// Copies the open file `source` from its start onto the open port with
// /bin/dd (no shell, no path opened by name: the port is its output), ended
// at `deadline` and not started when that has passed. A regular file set by
// hand is emptied first; a device is never truncated. Succeeds only when the
// copy ended with status 0 having read the whole file as it stood before the
// port was emptied, that is when all of it reached the port (a terminal
// device must have sent it on before the deadline).
Status copy_file_to_port(int source, const PortFile& port, Deadline deadline);

}  // namespace somarel::platform
