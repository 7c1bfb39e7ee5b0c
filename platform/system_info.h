// Facts about this machine and fresh identifiers from the system.
#pragma once

#include <array>
#include <cstdint>

namespace plat {

// The 16 bytes of a new random (version 4) UUID.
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

}  // namespace plat
