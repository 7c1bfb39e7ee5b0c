/*
 * Gives the shell its in-place text parsing, shared ini settings, wealth titles, colours and
 * sounds. The hall folder and the test for a usable program both go through one cached program
 * path, and the advert file's name is built on that folder. Sounds go from the compiled-in
 * resources to a device that must be set beforehand. The state shared between calls is the path
 * cache under its mutex and two atomics, the logged-once flag and the device pointer.
 */
#include "shell/platform_helpers.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "net/game_app_services.h"
#include "net/net_utils.h"
#include "platform/audio_device.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/system_info.h"
#include "shell/program_resources.h"

namespace {

constexpr size_t kAdapterBufferBytes = 128;
constexpr size_t kExePathBytes = 260;

std::atomic<bool> g_hall_folder_logged{false};

// The hall's program path as last read, with the shared ini it came from and
// the process's profile write count at the time.  The hall names its program
// before it starts this one, so the file is read again only when this
// process writes a profile or the shared ini's folder changes (a test's
// platform has folders of its own).  Every turn change looks up character
// pictures in the hall's folder.
struct HallExePathCache {
  std::mutex mutex;
  bool valid = false;
  std::string ini;
  uint64_t writes = 0;
  std::string path;
};
HallExePathCache g_hall_exe_path;
std::atomic<plat::AudioDevice*> g_sound_output{nullptr};

struct WealthRow {
  int threshold;
  const char* title;
};
// Richest first; the thresholds double from 100.
constexpr WealthRow kWealthTitles[] = {
    {26214400, "世界首富"}, {13107200, "超级大富豪"}, {6553600, "超级富豪"},
    {3276800, "大富豪"},    {1638400, "富豪"},        {819200, "董事长"},
    {409600, "副董事长"},   {204800, "董事"},         {102400, "总裁"},
    {51200, "副总裁"},      {25600, "总经理"},        {12800, "副总经理"},
    {6400, "经理"},         {3200, "副经理"},         {1600, "主管"},
    {800, "副主管"},        {400, "正式工"},          {200, "合同工"},
    {100, "临时工"},
};

}  // namespace

char* TrimBlanks(char* text) {
  if (!text) return text;
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  size_t start = 0;
  while (start < length && text[start] == ' ') ++start;
  // Source and target may overlap, hence memmove. "  ab " is first cut to length 4, then start 2
  // leaves "ab"; a text of blanks alone ends with start equal to length and becomes empty.
  std::memmove(text, text + start, length - start);
  text[length - start] = '\0';
  return text;
}

int SplitAtBar(char* text, char** parts, int max, char** rest) {
  if (rest) *rest = nullptr;
  if (!text || !parts || max < 1) return 0;
  int count = 0;
  char* p = text;
  for (;;) {
    parts[count++] = p;
    char* bar = std::strchr(p, '|');
    if (!bar) return count;
    *bar = '\0';
    // With max 2, "a|b|c" gives "a" and "b", and rest points at "c". With max 3 the last field has
    // no bar after it, so the function returns above and rest stays null.
    if (count >= max) {
      if (rest) *rest = bar + 1;
      return count;
    }
    p = bar + 1;
  }
}

int ReadEthernetAddresses(uint8_t* buffer, size_t size) {
  auto list = plat::ethernet_addresses();
  if (!list) return -1;
  int written = 0;
  size_t offset = 0;
  for (const plat::EthernetAddress& a : *list) {
    if (offset + a.size() > size) break;
    std::memcpy(buffer + offset, a.data(), a.size());
    offset += a.size();
    ++written;
  }
  return written;
}

void GetMachineUniqueID(char* out) {
  uint8_t adapters[kAdapterBufferBytes] = {};
  // No adapters (0) and an unreadable list (-1) both lead to the ini.
  if (ReadEthernetAddresses(adapters, sizeof adapters) > 0) {
    std::string hex;
    // The whole buffer is converted, zero padding included, because the digits of a single address
    // would fall short of the 31 characters copied below.
    BytesToHex(adapters, sizeof adapters, hex);
    std::memset(out, 0, kMachineIdBytes);
    std::memcpy(out, hex.data(), kMachineIdBytes - 1);
  } else {
    plat::profile_string(kSharedIniSection, "UniqueID", "", out, kMachineIdBytes, kSharedIniFile);
  }
  TrimBlanks(out);
  // Reached when the ini held no id or only blanks. Storing the new id lets a later call that
  // finds no adapters read the same one again.
  if (out[0] == '\0') {
    EnsureUuidString(out);
    out[kMachineIdBytes - 1] = '\0';
    if (!plat::write_profile_string(kSharedIniSection, "UniqueID", out, kSharedIniFile))
      plat::log_line("cannot store the machine id in %s", kSharedIniFile);
  }
}

std::string GetHallExePath() {
  const std::string ini = plat::system_folder() + kSharedIniFile;
  // Taken before the file is read: a profile write in between leaves the cache with an old count,
  // so the next call reads the file again.
  const uint64_t writes = plat::profile_writes();
  HallExePathCache& cache = g_hall_exe_path;
  {
    // The lock is not held while the file is read. Two threads may both miss and read it, and the
    // one that locks last fills the cache.
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.valid && cache.writes == writes && cache.ini == ini) return cache.path;
  }
  char path[kExePathBytes] = {};
  plat::profile_string(kSharedIniSection, "ExePath", "", path, sizeof path, ini);
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.valid = true;
  cache.ini = ini;
  cache.writes = writes;
  cache.path = path;
  return path;
}

bool HallExePathUsable() {
  std::string exe = GetHallExePath();
  // Stricter than GetHallFolder, which asks for no file name: a folder alone is enough to find
  // files but not to start a program.
  return !plat::path::is_refused(exe) && !plat::path::parent_folder(exe).empty() &&
         !plat::path::file_name(exe).empty();
}

std::string GetHallFolder() {
  std::string exe = GetHallExePath();
  if (plat::path::is_refused(exe) || plat::path::parent_folder(exe).empty()) {
    // exchange sets the flag and returns its former value in one step, so even with several
    // threads a single one logs.
    if (!g_hall_folder_logged.exchange(true))
      plat::log_line("the hall's program path \"%s\" is not usable; using the program folder",
                     exe.c_str());
    return plat::folders().program;
  }
  return std::string(plat::path::parent_folder(exe));
}

std::string GetAdvertDomainFile() { return GetHallFolder() + "Share\\advert\\domain.dat"; }

char* GetWealthTitle(int silver, char* out) {
  // These stand when no row matches: the first for debts, the second for 0 to 99.
  const char* title = silver < 0 ? "负债" : "待业";
  for (const WealthRow& row : kWealthTitles) {
    // The first row not above the amount wins, so the table must stay in falling order: 250 fails
    // at 400 and takes the title of the 200 row.
    if (silver >= row.threshold) {
      title = row.title;
      break;
    }
  }
  // The longest title has five characters of two GBK bytes, 11 bytes with its NUL. A longer one in
  // the table would overrun a buffer of the promised size.
  std::strcpy(out, title);
  return out;
}

uint32_t ParseRgbText(const char* text, uint32_t default_colour) {
  if (!text || !*text) return default_colour;
  auto number = [](const char* p) {
    // Just the low 8 bits are kept, so 256 becomes 0 and -1 becomes 255.
    return static_cast<uint32_t>(std::strtoll(p, nullptr, 10)) & 0xFFu;
  };
  // After the next blank, without the blanks that follow it; the same text
  // when there is no blank.
  auto next = [](const char* p) {
    const char* blank = std::strchr(p, ' ');
    if (!blank) return p;
    while (*blank == ' ') ++blank;
    return blank;
  };
  const char* p = text;
  uint32_t red = number(p);
  p = next(p);
  uint32_t green = number(p);
  p = next(p);
  uint32_t blue = number(p);
  // "255 128 0" gives 255 + 128 * 256 = 33023. "10" has no blank to move past, so 10 is read three
  // times and gives a grey.
  return red | green << 8 | blue << 16;
}

std::string IntToText(int n) { return std::to_string(n); }

// The device is borrowed, so its owner has to pass null here before destroying it.
void SetSoundOutput(plat::AudioDevice* device) { g_sound_output = device; }

int PlaySoundResource(int id, uint32_t /*flags*/) {
  std::span<const uint8_t> wav = FindProgramResource("sound", id);
  // Read into a local once, so that the null test and the call below use the same pointer.
  plat::AudioDevice* device = g_sound_output;
  if (wav.empty() || !device) return 0;
  return device->play_wave_once(wav) ? 1 : 0;
}
