// Facts about this machine and fresh identifiers from the system.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace plat {

// The 16 bytes of a new random (version 4) UUID.  Headless, the sequence
// follows the test's seed (a generator of its own, apart from random15's).
std::array<uint8_t, 16> new_uuid();

// The operating-system version the program reports: it answers as the NT
// family's 6.1 workstation, the newest system it was written for.
struct OsVersion {
  enum class Product { workstation, server, domain_controller };
  int major = 6;
  int minor = 1;
  bool nt_family = true;
  Product product = Product::workstation;
};
OsVersion os_version();

// The 6-byte addresses of the wired physical network interfaces, in interface
// order.  Bridges, container and other virtual links and wireless interfaces
// do not count, so the list (and a machine id made from it) stays the same
// from run to run.  nullopt when the list cannot be read.  Headless: the list
// a test set (empty by default).
using EthernetAddress = std::array<uint8_t, 6>;
std::optional<std::vector<EthernetAddress>> ethernet_addresses();
// Headless: what ethernet_addresses() answers (nullopt: it cannot be read).
void set_ethernet_addresses(std::optional<std::vector<EthernetAddress>> list);

}  // namespace plat
