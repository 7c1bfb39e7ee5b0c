// Writes sample replay files through the program's own replay writer:
//
//   tavrel_sample_replay [--seed N] [--games N] [--chair C] [--table FILE] --out DIR
//
// For each game (seeds N, N+1, ...) an ordinary table's file
// "sample_<seed>.tvrep" recorded from chair C (default 0), and for the first
// seed a match table's file "sample_match_<seed>.tvrep".  The table is the
// local game server's (its description file with --table).  The same seed
// always gives the same bytes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/net_log.h"
#include "platform/file_system.h"
#include "platform/gbk.h"
#include "platform/init.h"
#include "tools/sample_replay/sample_replay.h"

namespace {

bool ParseInt(const char* text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return end != text && *end == 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tavrel_sample_replay [--seed N] [--games N] [--chair C] [--table FILE] "
               "--out DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long seed = 1;
  long games = 1;
  long chair = 0;
  std::string out;
  std::string table_file;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    long n = 0;
    if (arg == "--seed" && ParseInt(value, &n) && n >= 0) {
      seed = n;
    } else if (arg == "--games" && ParseInt(value, &n) && n > 0) {
      games = n;
    } else if (arg == "--chair" && ParseInt(value, &n) && n >= 0 &&
               n < game_server::kTableChairs) {
      chair = n;
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--table") {
      table_file = value;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  if (out.back() != '/') out += '/';
  if (!plat::init({.backend = plat::Backend::headless, .seed = 1})) {
    std::fprintf(stderr, "tavrel_sample_replay: the platform layer does not start\n");
    return 1;
  }
  // The writer's log lines go to the terminal rather than a daily file.
  SetLogCapture([](std::string_view line) {
    std::fputs(plat::gbk::to_utf8(line).c_str(), stderr);
  });

  int failures = 0;
  game_server::TableDescription table = game_server::DefaultTableDescription();
  std::string error;
  if (!table_file.empty() && !game_server::LoadTableDescription(table_file, table, error)) {
    std::fprintf(stderr, "tavrel_sample_replay: %s\n", error.c_str());
    failures = 1;
  } else if (!plat::fs::create_directories(out)) {
    std::fprintf(stderr, "tavrel_sample_replay: cannot make %s\n", out.c_str());
    failures = 1;
  }
  for (long g = 0; g < games && failures == 0; ++g) {
    const uint32_t game_seed = uint32_t(seed + g);
    const std::string path = out + "sample_" + std::to_string(game_seed) + ".tvrep";
    if (sample_replay::WriteTableSample(game_seed, table, int(chair), path)) {
      std::printf("%s\n", path.c_str());
    } else {
      std::fprintf(stderr, "tavrel_sample_replay: no sample of seed %u\n", game_seed);
      ++failures;
    }
  }
  if (failures == 0) {
    const std::string path = out + "sample_match_" + std::to_string(seed) + ".tvrep";
    if (sample_replay::WriteMatchSample(uint32_t(seed), table, int(chair), path)) {
      std::printf("%s\n", path.c_str());
    } else {
      std::fprintf(stderr, "tavrel_sample_replay: no match sample of seed %ld\n", seed);
      ++failures;
    }
  }
  plat::shutdown();
  return failures == 0 ? 0 : 1;
}
