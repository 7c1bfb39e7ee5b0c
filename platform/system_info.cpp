/*
 * Gives out UUIDs, a fixed system version and the addresses of wired network cards, with
 * repeatable answers for headless runs. new_uuid() uses the seeded generator whenever one is set,
 * and ethernet_addresses() returns the stored list when the layer is headless; otherwise both ask
 * the system. One mutex guards the generator and the list, and the reset empties the list and
 * drops the generator.
 */
#include "platform/system_info.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/stat.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include "platform/init.h"
#include "platform/layer_reset.h"
#include "platform/log.h"

namespace plat {
namespace {

std::mutex g_system_info_mutex;
// Begins as an empty list, not as nullopt, which would mean that the list cannot be read.
std::optional<std::vector<EthernetAddress>> g_headless_list{std::in_place};
std::optional<std::mt19937_64> g_uuid_generator;  // headless: seeded, repeatable

bool sys_path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A physical wired interface has a device link and no wireless folder.
bool is_physical_wired(const char* name) {
  std::string base = std::string("/sys/class/net/") + name;
  return sys_path_exists(base + "/device") && !sys_path_exists(base + "/wireless") &&
         !sys_path_exists(base + "/phy80211");
}

}  // namespace

std::array<uint8_t, 16> new_uuid() {
  {
    std::lock_guard lock(g_system_info_mutex);
    if (g_uuid_generator) {
      std::array<uint8_t, 16> bytes;
      // Two 64-bit draws fill the 16 bytes, lowest byte first: the first gives bytes 0 to 7, the
      // second bytes 8 to 15.
      for (size_t i = 0; i < bytes.size(); i += 8) {
        const uint64_t v = (*g_uuid_generator)();
        for (size_t j = 0; j < 8; ++j) bytes[i + j] = uint8_t(v >> (8 * j));
      }
      bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);  // version 4
      bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);  // the RFC variant
      return bytes;
    }
  }
  uuid_t id;
  uuid_generate_random(id);
  std::array<uint8_t, 16> bytes;
  std::memcpy(bytes.data(), id, bytes.size());
  return bytes;
}

OsVersion os_version() { return OsVersion{}; }

std::optional<std::vector<EthernetAddress>> ethernet_addresses() {
  if (is_headless()) {
    std::lock_guard lock(g_system_info_mutex);
    return g_headless_list;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    log_line("cannot read the network interfaces: %s", std::strerror(errno));
    return std::nullopt;
  }
  struct Found {
    int index;
    EthernetAddress address;
  };
  std::vector<Found> found;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_name) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    // The copy below takes exactly 6 bytes, so an address of another length is passed over.
    if (ll->sll_hatype != ARPHRD_ETHER || ll->sll_halen != 6) continue;
    if (!is_physical_wired(a->ifa_name)) continue;
    Found f{ll->sll_ifindex, {}};
    std::memcpy(f.address.data(), ll->sll_addr, 6);
    if (std::none_of(found.begin(), found.end(), [&](const Found& o) { return o.index == f.index; }))
      found.push_back(f);
  }
  freeifaddrs(list);
  // getifaddrs promises no order, so the interface index sets one.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& x, const Found& y) { return x.index < y.index; });
  std::vector<EthernetAddress> out;
  for (const Found& f : found) out.push_back(f.address);
  return out;
}

void set_ethernet_addresses(std::optional<std::vector<EthernetAddress>> list) {
  std::lock_guard lock(g_system_info_mutex);
  g_headless_list = std::move(list);
}

namespace detail {
void reset_system_info() {
  // This call locks the mutex itself, and one thread must not lock a std::mutex twice, so it comes
  // before the guard.
  set_ethernet_addresses(std::vector<EthernetAddress>{});
  std::lock_guard lock(g_system_info_mutex);
  g_uuid_generator.reset();
}

void seed_headless_uuids(uint64_t seed) {
  std::lock_guard lock(g_system_info_mutex);
  // Replaces a generator already in use, so the same seed starts the same sequence over.
  g_uuid_generator.emplace(seed ^ 0x9E3779B97F4A7C15ull);
}
}  // namespace detail

}  // namespace plat
