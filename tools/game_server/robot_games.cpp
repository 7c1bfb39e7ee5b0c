/*
 * Runs whole games on a CServerTable against a made-up clock, with a sink that counts each notice
 * and hands it to the referee and then to the observer. The table takes the sink when it is built,
 * and the sink needs the table to fetch start blocks, so the sink's pointer must be set before the
 * first game starts.
 */
#include "tools/game_server/robot_games.h"

namespace game_server {
namespace {

class RunSink final : public ITableSink {
 public:
  RunSink(RobotRun& run, CGameReferee& referee, const NoticeObserverFn& observe)
      : run_(run), referee_(referee), observe_(observe) {}
  void Broadcast(uint32_t id, const Bytes& body, int) override {
    ++run_.notices[id];
    if (id == kNoticeGameMessage && body.size() >= 20) ++run_.gameMessages[uint32_t(BodyWord(body, 2))];
    if (id >= kGameMessageFirst && id <= kGameMessageLast) ++run_.gameMessages[id];
    referee_.OnNotice(id, body);
    if (observe_) observe_(id, body);
  }
  // A round start comes without a body: the referee gets the start blocks of all six chairs, the
  // observer only chair 0's.
  void RoundStarted() override {
    ++run_.notices[kNoticeRoundStart];
    std::array<Bytes, 6> blocks;
    for (int c = 0; c < 6; ++c) blocks[size_t(c)] = table->StartBlockFor(c, false);
    referee_.StartGame(blocks);
    if (observe_) observe_(kNoticeRoundStart, blocks[0]);
  }
  CServerTable* table = nullptr;

 private:
  RobotRun& run_;
  CGameReferee& referee_;
  const NoticeObserverFn& observe_;
};

}  // namespace

RobotRun RunRobotGames(const TableDescription& description, TableOptions options, int games,
                       const NoticeObserverFn& observe, const GameOverFn& game_over) {
  RobotRun run;
  CGameReferee referee(options.roomFlags);
  RunSink sink(run, referee, observe);
  options.robotDelayMs = 0;
  options.dealPauseMs = 0;
  options.autoPlayChair = -1;
  CServerTable table(description, options, &sink);
  sink.table = &table;
  uint32_t now = 0;
  for (int g = 0; g < games; ++g) {
    std::string why;
    if (table.OnReady(0, why) != kDone || !table.Running()) {
      run.faults.push_back("game " + std::to_string(g + 1) + " did not start: " + why);
      break;
    }
    // Each tick moves the clock on by a second, and 1000 ticks without an end, 1,000,000 ms of
    // table time, count as a stuck game. The clock runs on from game to game.
    for (int i = 0; i < 1000 && table.Running(); ++i) table.Tick(now += 1000);
    if (table.Running()) {
      run.faults.push_back("game " + std::to_string(g + 1) + " did not end");
      break;
    }
    if (game_over && !table.Results().empty()) game_over(table.Results().back());
  }
  run.games = table.GamesFinished();
  run.results = table.Results();
  run.counts = referee.Counts();
  run.faults.insert(run.faults.end(), referee.Faults().begin(), referee.Faults().end());
  return run;
}

}  // namespace game_server
