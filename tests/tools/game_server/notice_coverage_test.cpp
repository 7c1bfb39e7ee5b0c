// Which of the notifications and game messages the client dispatches the
// local games send: seeded games of robots in every kind of room, each id
// counted.  Every id the client dispatches is either sent at least once
// here or named below with the reason these games do not send it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tools/game_server/robot_games.h"

namespace gs = game_server;

namespace {

// Ids the client's game session and the framework's sessions dispatch that
// seeded table games send.
constexpr uint32_t kSentByGames[] = {
    201160,    // a chair pressed start
    211040,    // a game starts (each connection its start block)
    211080,    // a game is over
    221170,    // a play
    223100,    // a pass or a yield
    229500,    // game messages: the tribute, its return and the declarations
    19840340,  // the buy-three deals
    19840347,  // burn answers
    19840348,  // burn offers
};

// Game messages inside 229500 that the games send.
constexpr uint32_t kGameMessagesSent[] = {19840342, 19840343, 19840344, 19840345, 19840346};

// Ids not sent by a table of robots, and why.
const std::map<uint32_t, std::string> kNotSentByGames = {
    {211160, "a whole table record: the view clears the table on it and restores from it "
             "after a lost connection, so the server gives it only as the enter reply"},
    {19840344, "宣点 answers go inside 229500, where the recording feed keeps them"},
    {19840345, "革命 answers go inside 229500, where the recording feed keeps them"},
    {19840346, "要头 answers go inside 229500, where the recording feed keeps them"},
    {211240, "a chair's connection is lost: the request handler's, on a closed connection"},
    {229550, "an onlooker asks to look at a hand: the request handler's"},
    {229570, "the answer to an onlooker: the request handler's"},
    {229580, "a hand shown to an onlooker: the request handler's"},
    {211200, "chat: the request handler's"},
    {211000, "a player left: the request handler's"},
    {19840324, "a chair is back (inside 229500): sent when a client says it is present"},
    {19840329, "auto-play on (inside 229500): a client's auto-play"},
    {19840330, "auto-play off (inside 229500): a client's auto-play"},
    {221165, "bidding: this game has no bidding"},
    {221168, "bidding over: this game has no bidding"},
    {229522, "robot mode: a hall service the local server does not offer"},
    {229523, "robot start: a hall service the local server does not offer"},
    {229527, "robot close: a hall service the local server does not offer"},
    {211300, "a hall notice outside the table"},
    {60031, "server text from the hall"},
    {201200, "a call from the hall"},
    {201210, "hall notice"}, {201212, "hall notice"}, {201213, "an exit request from the hall"},
    {210530, "hall notice"}, {211010, "a player left the room (the hall)"},
    {211011, "a user record from the hall"}, {211020, "hall notice"}, {211025, "hall notice"},
    {211028, "a random table (the hall's table choice)"}, {211030, "the hall's user list"},
    {211110, "silver too low: the local table has no silver limit"},
    {211120, "not seated: every chair of the local table is seated"},
    {211130, "score too low: no score limit"}, {211132, "score over the limit: no score limit"},
    {211134, "a user's bout limit: none"}, {211136, "the table's bout limit: none"},
    {211137, "outside the opening hours: always open"}, {211138, "a hall text notice"},
    {211150, "a table snapshot of match mode: no matches"},
    {211170, "match players: no matches"}, {211190, "match notice"}, {211191, "match notice"},
    {211199, "match notice"}, {211201, "match notice"}, {211202, "match notice"},
    {211203, "match notice"}, {211204, "match notice"},
    {211205, "match sign-up failed: no matches"}, {211206, "match withdrawal failed: no matches"},
    {211210, "the room's out count is full: the hall's"}, {211220, "hall notice"},
    {211230, "a game timed out: the hall's watch"}, {211241, "hall notice"},
    {211242, "hall notice"}, {211243, "hall notice"}, {211400, "match notice"},
    {211410, "a match result: no matches"}, {211430, "match notice"}, {211440, "match notice"},
    {211510, "hall notice"}, {211600, "hall notice"}, {211700, "hall notice"},
    {211800, "a hint to change tables: one table only"}, {211900, "hall notice"},
    {211910, "hall notice"}, {211920, "hall notice"}, {214100, "platform notice"},
    {214101, "platform notice"}, {214102, "platform notice"}, {214103, "platform notice"},
};

TEST(NoticeCoverage, SeededGamesSendWhatTheClientDispatches) {
  std::map<uint32_t, int> notices, messages;
  const uint32_t flags[] = {0, 0x10, 0x20, 0x30};
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    for (uint32_t f : flags) {
      gs::TableOptions options;
      options.seed = seed;
      options.roomFlags = f;
      const gs::RobotRun run = gs::RunRobotGames(gs::DefaultTableDescription(), options, 3);
      ASSERT_TRUE(run.faults.empty()) << run.faults.front();
      for (const auto& [id, n] : run.notices) notices[id] += n;
      for (const auto& [id, n] : run.gameMessages) messages[id] += n;
    }
  }
  for (uint32_t id : kSentByGames) {
    EXPECT_GT(notices[id], 0) << id;
    EXPECT_EQ(kNotSentByGames.count(id), 0u) << id;
  }
  for (uint32_t id : kGameMessagesSent) EXPECT_GT(messages[id], 0) << id;
  // Nothing is sent that the client does not take, and nothing named as
  // unsent is sent.
  for (const auto& [id, n] : notices) {
    const bool listed = std::find(std::begin(kSentByGames), std::end(kSentByGames), id) !=
                        std::end(kSentByGames);
    EXPECT_TRUE(listed) << "sent but not listed: " << id << " (" << n << " times)";
  }
  std::string report;
  for (const auto& [id, n] : notices) report += " " + std::to_string(id) + ":" + std::to_string(n);
  RecordProperty("counts", report);
}

}  // namespace
