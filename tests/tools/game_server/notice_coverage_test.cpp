// Which of the notifications and game messages the client dispatches the
// local games send: seeded games of robots in every kind of room, each id
// counted at the table.  Every id the client dispatches is either sent at
// least once here or named, with the reason these games do not send it, in
// unsent_notices.h (the end-to-end coverage test counts the same through the
// client).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/tools/game_server/unsent_notices.h"
#include "tools/game_server/robot_games.h"

namespace gs = game_server;

namespace notice_coverage_test {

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
    EXPECT_EQ(test::UnsentNotifications().count(id), 0u) << id;
  }
  for (uint32_t id : kGameMessagesSent) {
    EXPECT_GT(messages[id], 0) << id;
    EXPECT_EQ(test::UnsentGameMessages().count(id), 0u) << id;
  }
  // Nothing is sent that the client does not take, and nothing named as
  // unsent is sent.
  for (const auto& [id, n] : notices) {
    const bool listed = std::find(std::begin(kSentByGames), std::end(kSentByGames), id) !=
                        std::end(kSentByGames);
    EXPECT_TRUE(listed) << "sent but not listed: " << id << " (" << n << " times)";
  }
  std::string report;
  for (const auto& [id, n] : notices) report += " " + std::to_string(id) + ":" + std::to_string(n);
  report += "; inside 229500:";
  for (const auto& [id, n] : messages) report += " " + std::to_string(id) + ":" + std::to_string(n);
  RecordProperty("counts", report);
}

}  // namespace notice_coverage_test
