// The two command-line parsers on any bytes: the first byte picks the hall's
// '|' line or the replay argument, the rest is the line.  An accepted hall
// line keeps its texts ended and its port set, and its relaunch line parses
// back to the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/game_app_base.h"
#include "shell/hall_command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    HallCommandLine cmd{};
    if (!ParseHallCommandLine(line, 21478, cmd)) return 0;
    if (strnlen(cmd.serverAddress, sizeof cmd.serverAddress) == sizeof cmd.serverAddress ||
        strnlen(cmd.title, sizeof cmd.title) == sizeof cmd.title || cmd.port == 0)
      std::abort();
    HallCommandLine back{};
    if (!ParseHallCommandLine(BuildRelaunchLine(cmd), 21478, back)) std::abort();
    for (char* text : {cmd.serverAddress, cmd.title})
      for (char* c = text; *c; ++c)
        if (*c == '"') *c = ' ';
    if (std::memcmp(&cmd, &back, sizeof cmd) != 0) std::abort();
  } else {
    const std::string argument = ReplayArgumentOf(line, "/opt/tavrel/tavrel");
    if (argument.size() > line.size() || argument.find('"') != std::string::npos) std::abort();
    EndsWithReplayExtension(line);
  }
  return 0;
}
