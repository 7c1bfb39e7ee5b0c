// The sample replays: a seed always gives the same file, every file loads
// through the replay reader of its format, and a table sample replayed
// through the card-table session to a view that writes down what it is
// handed gives back the plays and passes of the simulated game.
#include "tools/sample_replay/sample_replay.h"

#include <gtest/gtest.h>

#include <set>

#include <cstring>
#include <string>
#include <vector>

#include "net/game_client_session.h"
#include "platform/file_system.h"
#include "shell/replay_stream.h"
#include "tests/support/headless_platform.h"
#include "tests/support/records_app.h"
#include "tests/support/temp_folder.h"

namespace sample_replay_test {

// What a game view is handed, in the simulator's words: "chair 2 plays 5 9
// 61", "chair 3 passes".
class RecordingView : public CGameViewServices {
 public:
  void OnPlayerThrow(const uint8_t* body, uint32_t length) override {
    ASSERT_GE(length, 80u * 4);
    std::string line = "chair " + std::to_string(Word(body, 3)) + " plays";
    for (int i = 0; i < Word(body, 15) && i < 64; ++i) line += " " + std::to_string(Word(body, 16 + i));
    lines.push_back(line);
  }
  void OnPlayerPass(const uint8_t* body, uint32_t length) override {
    ASSERT_GE(length, 3u * 4);
    lines.push_back("chair " + std::to_string(Word(body, 2)) + " passes");
  }
  std::vector<std::string> lines;

 private:
  static int32_t Word(const uint8_t* body, int i) {
    int32_t v;
    std::memcpy(&v, body + 4 * i, 4);
    return v;
  }
};

class ViewApp : public test::RecordsApp {
 public:
  CGameViewServices* GetGameView() override { return &view; }
  RecordingView view;
};

std::vector<std::string> LinesOf(const std::vector<SimulatedAction>& actions) {
  std::vector<std::string> lines;
  for (const SimulatedAction& a : actions) {
    std::string line = "chair " + std::to_string(a.chair) + (a.pass ? " passes" : " plays");
    for (int i = 0; !a.pass && i < a.combo.count; ++i) line += " " + std::to_string(a.combo.cards[i]);
    lines.push_back(line);
  }
  return lines;
}

// The timed records of a loaded stream, in order.
std::vector<ReplayRecordView> RecordsOf(const CReplayStream& stream) {
  std::vector<ReplayRecordView> records;
  size_t at = stream.GetFirstRecordOffset();
  while (auto r = stream.ReadRecord(at)) {
    records.push_back(*r);
    at = r->next;
  }
  return records;
}

std::vector<uint8_t> Read(const std::string& path) {
  return plat::fs::read_file(path).value_or(std::vector<uint8_t>{});
}

class SampleReplayTest : public ::testing::Test {
 protected:
  test::HeadlessPlatform platform;
  test::TempFolder files;
  game_server::TableDescription table = game_server::DefaultTableDescription();
};

TEST_F(SampleReplayTest, SameSeedSameBytes) {
  for (uint32_t seed : {1u, 7u}) {
    SCOPED_TRACE(seed);
    const std::string a = files / ("a" + std::to_string(seed)), b = files / ("b" + std::to_string(seed));
    ASSERT_TRUE(sample_replay::WriteTableSample(seed, table, 0, a + ".tvrep"));
    ASSERT_TRUE(sample_replay::WriteTableSample(seed, table, 0, b + ".tvrep"));
    ASSERT_TRUE(sample_replay::WriteMatchSample(seed, table, 0, a + "m.tvrep"));
    ASSERT_TRUE(sample_replay::WriteMatchSample(seed, table, 0, b + "m.tvrep"));
    EXPECT_EQ(Read(a + ".tvrep"), Read(b + ".tvrep"));
    EXPECT_EQ(Read(a + "m.tvrep"), Read(b + "m.tvrep"));
  }
  ASSERT_TRUE(sample_replay::WriteTableSample(2, table, 0, files / "c.tvrep"));
  EXPECT_NE(Read(files / "a1.tvrep"), Read(files / "c.tvrep"));
}

// Each format's file loads, recorded from the own seat, and holds the
// records its feed keeps: the game's start first, its end last.
TEST_F(SampleReplayTest, EverySampleLoadsThroughItsReader) {
  struct Case {
    ReplayFormat format;
    int chair;
  };
  for (const Case& c : {Case{ReplayFormat::kTable, 0}, Case{ReplayFormat::kTable, 4},
                        Case{ReplayFormat::kMatch, 2}}) {
    SCOPED_TRACE(c.chair);
    const std::string path = files / ("s" + std::to_string(c.chair) + ".tvrep");
    ASSERT_TRUE(c.format == ReplayFormat::kTable
                    ? sample_replay::WriteTableSample(3, table, c.chair, path)
                    : sample_replay::WriteMatchSample(3, table, c.chair, path));
    const std::vector<uint8_t> bytes = Read(path);
    test::RecordsApp app;
    CReplayStream stream(app, c.format);
    ASSERT_TRUE(stream.Load(bytes.data(), bytes.size()));
    EXPECT_EQ(app.GetMyChair(), uint32_t(c.chair));
    EXPECT_EQ(app.GetUserId(), uint32_t(table.seats[size_t(c.chair)].userId));
    EXPECT_EQ(stream.GetPlayerCount(), 6);
    EXPECT_EQ(stream.GetBlockOffset(), kReplayNoBlock);
    std::vector<int32_t> types;
    for (const ReplayRecordView& r : RecordsOf(stream)) types.push_back(r.type);
    ASSERT_EQ(types.size(), size_t(stream.GetRecordCount()));
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), int32_t(game_server::kNoticeRoundStart));
    EXPECT_EQ(types.back(), int32_t(game_server::kNoticeRoundOver));
    // A table file keeps every notification of the game, one a pace apart.
    if (c.format == ReplayFormat::kTable) {
      EXPECT_EQ(stream.GetLastTime(),
                int32_t((types.size() - 2) * sample_replay::kActionPaceMs +
                        sample_replay::kGameOverPaceMs));
    }
  }
}

TEST_F(SampleReplayTest, DispatchedSampleGivesTheTablesPlaysAndPhases) {
  for (int chair : {0, 3}) {
    SCOPED_TRACE(chair);
    const std::string path = files / "d.tvrep";
    sample_replay::SampleGame game;
    ASSERT_TRUE(sample_replay::WriteTableSample(5, table, chair, path, &game));

    const std::vector<uint8_t> bytes = Read(path);
    ViewApp app;
    CReplayStream stream(app, ReplayFormat::kTable);
    ASSERT_TRUE(stream.Load(bytes.data(), bytes.size()));
    CGameClientSession session;
    session.SetGameApp(&app);
    std::set<uint32_t> messages;
    for (const ReplayRecordView& r : RecordsOf(stream)) {
      session.Dispatch(uint32_t(r.type), r.payload, r.length);
      if (r.type == int32_t(kNotifyGameMessage) && r.length >= 20) {
        int32_t id;
        std::memcpy(&id, r.payload + 8, 4);
        messages.insert(uint32_t(id));
      }
    }
    EXPECT_EQ(app.view.lines, LinesOf(game.actions));
    EXPECT_GT(app.view.lines.size(), 20u);
    // The 宣点 answers are in the file.
    EXPECT_EQ(messages.count(19840344u), 1u);
  }
}

}  // namespace sample_replay_test
