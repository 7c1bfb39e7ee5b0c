// After a game starts the robots hold back while the clients deal: nothing
// of theirs arrives before the pause is over, then they answer at once.
#include <gtest/gtest.h>

#include "tools/game_server/server_table.h"

namespace gs = game_server;

namespace deal_pause_test {

struct Count : gs::ITableSink {
  void Broadcast(uint32_t id, const gs::Bytes& body, int) override {
    if (id == gs::kNoticeGameMessage && gs::BodyWord(body, 2) == int32_t(gs::kMsgDeclare))
      ++declarations;
  }
  void RoundStarted() override {}
  int declarations = 0;
};

TEST(DealPause, RobotsWaitForTheDealThenAnswer) {
  Count sink;
  gs::TableOptions options;
  options.seed = 5;
  options.dealPauseMs = 4000;
  gs::CServerTable table(gs::DefaultTableDescription(), options, &sink);
  table.SetClient(0, true);
  // A tick before the start sets no pause of its own.
  EXPECT_EQ(table.Tick(100), -1);
  std::string why;
  ASSERT_EQ(table.OnReady(0, why), gs::kDone) << why;
  EXPECT_EQ(table.Tick(1000), 4000);
  EXPECT_EQ(table.Tick(4999), 1);
  EXPECT_EQ(sink.declarations, 0);
  // Over: the five robots answer 宣点 and the client's answer is awaited.
  EXPECT_EQ(table.Tick(5000), -1);
  EXPECT_EQ(sink.declarations, 5);
}

}  // namespace deal_pause_test
