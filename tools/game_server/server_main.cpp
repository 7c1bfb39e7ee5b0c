// tavrel_server: the local game server for trying the client by hand and for
// tests.  See Usage() for its options and its own rules.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "net/net_log.h"
#include "platform/gbk.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/narration.h"
#include "tools/game_server/robot_games.h"

namespace {

// Goes through gbk::to_utf8 before printing, so the Chinese words in it must be GBK bytes in the
// program. The defaults it quotes for the robot delay and the deal pause, 600 and 4000, are set
// apart from it at the top of main; change them together.
const char kUsage[] =
    "usage: tavrel_server [options]\n"
    "\n"
    "A local game server for one table of six on 127.0.0.1.  It prints\n"
    "\"port <n>\" once it listens, then a log line per connection and per\n"
    "refused request on standard error.  Start the client through the hall\n"
    "stand-in (tavrel_hall) with this port.\n"
    "\n"
    "  --table FILE      seats, users and onlookers (the hall stand-in reads the\n"
    "                    same file); default: room 1001, table 1, users\n"
    "                    10001-10006 at chairs 0-5\n"
    "  --seed N          the seed of every deal and robot choice (default 1)\n"
    "  --flags F         room flags, 0, 0x10 (buy-three and the three rule),\n"
    "                    0x20 (tribute from the second game) or 0x30 (both;\n"
    "                    the buy-three round then takes the tribute's place);\n"
    "                    default: the table file's\n"    "  --robot-delay MS  pause between two robot actions (default 600)\n"
    "  --deal-pause MS   robots' wait after a game starts, while the clients\n"
    "                    deal (default 4000)\n"
    "  --auto-play C     the server plays for chair C from the start\n"
    "  --auto-start      with --auto-play: the server also presses start for\n"
    "                    that chair when its client enters, before game 1\n"
    "  --safe-box FILE   the users' safe boxes, one \"<user> <silver> [<password>]\"\n"
    "                    a line; transfers are written back at once (the room\n"
    "                    needs option 0x1000000 in the table file); default:\n"
    "                    empty boxes kept in memory\n"
    "  --drop-after N    close every player's connection once, after N plays\n"
    "  --hold-reply ID:MS  the replies to request ID wait MS milliseconds while\n"
    "                    the server goes on (a slow server, for tests)\n"
    "  --release-held FILE  a held reply goes as soon as FILE exists\n"
    "  --narrate         print each play and pass with its cards, and each\n"
    "                    game's settlement, on standard output\n"
    "  --robots-only N   no listener: play N games of robots alone at once,\n"
    "                    re-check every play with the referee (the card table's\n"
    "                    own play check, every card once, places and scores),\n"
    "                    print a summary and exit 1 when the referee objects\n"
    "  --help            this text\n"
    "\n"
    "The server's rules:\n"
    "  A game starts when every chair with a client has pressed start; chairs\n"
    "  without a client, in auto-play or whose client has gone, are robots.\n"
    "  Plays are judged by the card table's own play check: the cards read\n"
    "  as one play that beats the table's play, and with flag 0x10 a three\n"
    "  only from a hand of threes alone.  Robots play as the table's\n"
    "  automatic play does (a lead of the hand's lowest value, a follow by\n"
    "  the automatic answer), and let a beating play go 15 times in 100.\n"
    "  Five or more cards of one rank from the three to the ace with no two\n"
    "  or joker are a bomb; a small and a big joker alone a joker pair.\n"
    "  A seed gives the same deals, robot choices and answers every time.\n"
    "  Buy-three (flag 0x10), round from the leader: a chair holding one\n"
    "  three buys (买) another from the next chair holding three or more,\n"
    "  giving its lowest card that is no three, two or joker; a chair\n"
    "  holding none asks (要) one from the next chair holding four or more.\n"
    "  The round's first buyer asks for the deals (the clock is its); a deal\n"
    "  in which nobody buys or asks has no buy-three round.\n"
    "  Tribute (flag 0x20 without 0x10, from the second game), each payment\n"
    "  the giver's highest cards that are no twos or jokers, each receiver\n"
    "  returning as many cards, none a two or a joker:\n"
    "    点贡: when places 1 and 2 went to one team, place 5 pays place 2\n"
    "      one card (点贡), two (二级点) when it held two or three cards at\n"
    "      the end of the game, three (三级点) when it held four or more;\n"
    "    憋贡: place 4 pays place 3 one card when it still held cards;\n"
    "    烧贡: a chair that burned and did not take place 1 pays one card to\n"
    "      each chair of the other team above it;\n"
    "    落贡: place 6 pays place 1 one card.\n"
    "  宣点: every chair answers once; a robot declares holding four jokers,\n"
    "  and otherwise one time in eight.  After a 宣点 the 革命 question goes\n"
    "  round from the leader (a robot revolts one time in four); a 革命 asks\n"
    "  the chair opposite 要头 (a robot declines one time in four), a yes\n"
    "  makes it the leader, a no sends the 革命 question on.  A third 革命\n"
    "  in one round deals the game again (the same game number, a fresh\n"
    "  deck, the redeal line naming the third revolutionary).\n"
    "  Burn offers go to the chairs the rules mark; a robot burns two times\n"
    "  in three; the first 烧 makes the burner play next.\n"    "  Onlookers who ask to look at a hand are always allowed.\n"
    "  Chat lines and emoticons go to everybody at the table, the sender\n"
    "  too; a user's line within 2 s of its last is refused.  A player who\n"
    "  asks to leave a running game is let go once every other player has\n"
    "  agreed (the robots and the chairs the server plays agree at once);\n"
    "  the robots play the seat to the game's end.  The server plays a\n"
    "  chair whose client asks for it or whose clock ran out, and tells\n"
    "  everybody each time it starts or stops; it keeps doing so across\n"
    "  games.  Each user's score and silver add up over the session.\n"
    "  Requests only a real hall could serve (matches, allowances, rewards,\n"
    "  changing tables) are refused with a line in the sender's chat.\n";

// Base 0 lets strtol pick the base from the prefix: 0x10 is 16, 010 is 8 and 10 is ten. *value is
// written even when the result is false, so it must be read only after a success.
bool ParseNumber(const char* text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 0);
  // Two tests: an empty text leaves `end` at the start, and 12ms leaves it at the m, so both are
  // refused.
  return end != text && *end == 0;
}

// "ID:MS", both numbers above 0.
bool ParseHold(const char* text, game_server::ServerConfig& config) {
  const std::string_view hold = text;
  // The first colon splits the text, so 200041:1500 holds the replies to request 200041 for 1500
  // ms, while 1:2:3 fails because 2:3 is no number.
  const size_t colon = hold.find(':');
  if (colon == std::string_view::npos) return false;
  // Each half is copied into a string because strtol needs a closing null, which the left half
  // lacks in the argument itself. The wait may be at most 600000 ms, ten minutes.
  long id = 0, ms = 0;
  if (!ParseNumber(std::string(hold.substr(0, colon)).c_str(), &id) ||
      !ParseNumber(std::string(hold.substr(colon + 1)).c_str(), &ms) || id <= 0 || ms <= 0 ||
      id > INT32_MAX || ms > 600000)
    return false;
  // Written after all checks, so a refused argument leaves config unchanged.
  config.holdRequestId = uint32_t(id);
  config.holdReplyMs = uint32_t(ms);
  return true;
}

// A line of GBK text on standard output, as UTF-8.
[[gnu::format(printf, 1, 2)]] void Say(const char* format, ...) {
  // The text is formatted in full before it is converted, since the conversion works on finished
  // GBK text and not on a format. Anything past 511 bytes is cut off.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(plat::gbk::to_utf8(line).c_str(), stdout);
}

// Robots alone, refereed: a summary line per game, the referee's findings.
int RunRobotsOnly(const game_server::ServerConfig& config, int games,
                  const game_server::NoticeObserver& observe) {
  // Each game's line as it ends: the run keeps the last games only.
  auto print_game = [](const game_server::GameSummary& g) {
    std::printf("game %d: %d plays, %d passes, places", g.gameNumber, g.plays, g.passes);
    for (int c = 0; c < 6; ++c) std::printf(" %d", int(g.places[c]));
    std::printf(", scores");
    for (int c = 0; c < 6; ++c) std::printf(" %d", int(g.scores[c]));
    std::printf(", cards left");
    for (int c = 0; c < 6; ++c) {
      // The record has 49 words a chair starting at word 108, and a word of 0 or more is a card
      // still held. Chair 2's words run from 108 + 98 = 206 to 254; a negative word adds nothing.
      int left = 0;
      for (size_t i = 0; i < 49; ++i) left += game_server::BodyWord(g.record, 108 + 49 * size_t(c) + i) >= 0;
      std::printf(" %d", left);
    }
    std::printf("\n");
  };
  const game_server::RobotRun run =
      game_server::RunRobotGames(config.table, config.options, games, observe, print_game);
  const game_server::RefereeCounts& n = run.counts;
  // The four tribute counts are printed by index: 0 点贡, 1 憋贡, 2 烧贡, 3 落贡. Their order in
  // RefereeCounts must stay in step with these words.
  Say("tribute paid 点贡 %d (levels %d %d %d), 憋贡 %d, 烧贡 %d, 落贡 %d; returned %d %d %d %d\n",
              n.tributes[0], n.pointLevels[0], n.pointLevels[1], n.pointLevels[2], n.tributes[1],
              n.tributes[2], n.tributes[3], n.returns[0], n.returns[1], n.returns[2], n.returns[3]);
  Say("宣点 %d, 革命 %d, 要头 %d (declined %d), burn offers %d, burns %d, 买三 %d bought %d asked, yields %d, redeals %d\n",
              n.declared, n.revolutions, n.claims, n.claimsDeclined, n.burnOffers, n.burns, n.bought,
              n.asked, n.yields, n.redeals);
  std::printf("%d games, %d plays (%d bombs), %d passes; referee: %zu faults\n",
              run.counts.games, run.counts.plays, run.counts.bombs, run.counts.passes,
              run.faults.size());
  for (const std::string& fault : run.faults)
    std::printf("fault: %s\n", plat::gbk::to_utf8(fault).c_str());
  // Faults include games that did not start or did not end as well as the referee's own, so these
  // make the exit code 1 too.
  return run.faults.empty() ? 0 : 1;
}

}  // namespace

// Options are read first, then the room flags are settled, then the log and observer are hooked
// up, and last either robots play alone or the server listens. The exit code is 0 for a finished
// run or the help, 1 when robot games had faults or the port cannot be opened, and 2 for an
// argument or file that cannot be used.
int main(int argc, char** argv) {
  game_server::ServerConfig config;
  config.options.robotDelayMs = 600;
  config.options.dealPauseMs = 4000;
  // -1 stands for no --flags given, because 0 is itself a choice.
  long flags = -1;
  bool narrate = false;
  long robotGames = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    long v = 0;
    // An option that needs a value but stands last fails its own test and drops to the usage
    // branch at the end.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(plat::gbk::to_utf8(kUsage).c_str(), stdout);
      return 0;
    } else if (arg == "--auto-start") {
      config.options.autoStart = true;
    } else if (arg == "--narrate") {
      narrate = true;
    } else if (arg == "--table" && hasValue) {
      std::string error;
      if (!game_server::LoadTableDescription(argv[++i], config.table, error)) {
        std::fprintf(stderr, "tavrel_server: %s\n", error.c_str());
        return 2;
      }
    } else if (arg == "--seed" && hasValue && ParseNumber(argv[i + 1], &v)) {
      // The number is parsed inside the condition, so --seed abc matches no branch and ends in the
      // usage text. `i` moves on only after the value is accepted. A negative seed wraps round: -1
      // becomes 4294967295.
      config.options.seed = uint32_t(v);
      ++i;
    } else if (arg == "--flags" && hasValue && ParseNumber(argv[i + 1], &v) &&
               (v == 0 || v == 0x10 || v == 0x20 || v == 0x30)) {
      // Kept aside until every option is read, so --flags wins over the table file whether it
      // comes before or after --table.
      flags = v;
      ++i;
    } else if (arg == "--robot-delay" && hasValue && ParseNumber(argv[i + 1], &v) && v >= 0) {
      config.options.robotDelayMs = uint32_t(v);
      ++i;
    } else if (arg == "--deal-pause" && hasValue && ParseNumber(argv[i + 1], &v) && v >= 0) {
      config.options.dealPauseMs = uint32_t(v);
      ++i;
    } else if (arg == "--auto-play" && hasValue && ParseNumber(argv[i + 1], &v) && v >= 0 &&
               v < 6) {
      config.options.autoPlayChair = int(v);
      ++i;
    } else if (arg == "--robots-only" && hasValue && ParseNumber(argv[i + 1], &v) && v > 0) {
      robotGames = v;
      ++i;
    } else if (arg == "--safe-box" && hasValue) {
      config.options.safeBoxFile = argv[++i];
      // A throwaway store reads the file just to check it, so a bad line stops the program here
      // with its line number, before any game or listener starts. A missing file passes, since
      // Load takes it as empty boxes.
      game_server::CSafeBoxStore check(config.options.safeBoxFile);
      std::string error;
      if (!check.Load(error)) {
        std::fprintf(stderr, "tavrel_server: %s: %s\n", config.options.safeBoxFile.c_str(),
                     error.c_str());
        return 2;
      }
    } else if (arg == "--drop-after" && hasValue && ParseNumber(argv[i + 1], &v) && v > 0) {
      config.dropAfterPlays = int(v);
      ++i;
    } else if (arg == "--hold-reply" && hasValue && ParseHold(argv[i + 1], config)) {
      ++i;
    } else if (arg == "--release-held" && hasValue && *argv[i + 1]) {
      config.releaseFile = argv[i + 1];
      ++i;
    } else {
      std::fputs(plat::gbk::to_utf8(kUsage).c_str(), stderr);
      return 2;
    }
  }
  // The flags are kept in two places, options and table, and both must agree, so the next line
  // copies the settled value back. With 0x10 in the file, --flags 0 gives 0 in both, and no
  // --flags gives 0x10 in both.
  config.options.roomFlags = flags >= 0 ? uint32_t(flags) : config.table.roomFlags;
  config.table.roomFlags = config.options.roomFlags;
  config.log = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", plat::gbk::to_utf8(line).c_str());
  };
  // Built after the flags are settled, because it is given the table. The observer below holds it
  // by reference, so it must outlive every use of config.observe; standing before the server in
  // main, it is destroyed after it.
  game_server::CGameNarrator narrator(config.table);
  if (narrate) {
    config.observe = [&narrator](uint32_t id, const game_server::Bytes& body) {
      for (const std::string& line : narrator.OnNotice(id, body))
        std::printf("%s\n", plat::gbk::to_utf8(line).c_str());
      // Output to a pipe is held in a buffer, so without the flush a reader would get the moves
      // late, in blocks.
      std::fflush(stdout);
    };
  }
  // The rules' own log lines go to the terminal too.
  SetLogCapture([](std::string_view line) {
    std::fputs(plat::gbk::to_utf8(line).c_str(), stderr);
  });

  // Robot games return here before a server is made, so no port is opened; the log capture set
  // above still applies to them.
  if (robotGames > 0) return RunRobotsOnly(config, int(robotGames), config.observe);

  game_server::CGameServer server(config);
  if (!server.Open()) {
    std::fprintf(stderr, "tavrel_server: cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("port %u\n", unsigned(server.Port()));
  // A program that reads the port from a pipe could be left waiting without this flush, as the
  // line would sit in the buffer while Run works.
  std::fflush(stdout);
  server.Run();
  return 0;
}
