#include "tools/sample_replay/sample_replay.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/manual_clock.h"
#include "shell/game_app_base.h"
#include "shell/replay_stream.h"
#include "shell/replay_wnd.h"
#include "tools/game_server/server_table.h"
#include "tools/hall_records/hall_record_writer.h"

namespace sample_replay {
namespace {

using game_server::Notice;
using game_server::TableDescription;

constexpr int32_t kGameKind = 53;
constexpr uint32_t kNotifyTableSnapshot = 211150;
// Every sample starts recording at the same local time.
constexpr plat::LocalTime kSampleStart{2026, 1, 1, 20, 0, 0, 0, 4};
constexpr const char* kSampleTitle = "Tavrel";
constexpr const char* kMatchTitle = "本机比赛";

// The application a client of the described table would be, seen from
// `own_chair`, with the start block of the game as its table record.
class SampleApp : public CGameAppBase {
 public:
  SampleApp(const TableDescription& table, int own_chair) : CGameAppBase("vrsk", 21478, 4, 0) {
    HallCommandLine& cmd = GetCommandLine();
    cmd.gameKind = kGameKind;
    cmd.tableNo = table.tableNo;
    hallrec::SetField(cmd.title, kSampleTitle);
    SetOwnUser(table.seats[size_t(own_chair)].userId, own_chair);
    GetRoomInfo().roomId = table.roomId;
    GetRoomInfo().roomFlags = int32_t(table.roomFlags);
    GetTableInfo().tableNo = table.tableNo;
    GetTableInfo().seatedCount = game_server::kTableChairs;
    for (int c = 0; c < game_server::kTableChairs; ++c) {
      const game_server::TableSeat& s = table.seats[size_t(c)];
      UserRecord u = hallrec::MakeUser(s.userId, c, game_server::NameGbk(s.name));
      u.tableNo = table.tableNo;
      u.silver = s.silver;
      u.score = s.score;
      *GetSeatUser(c) = u;
    }
    std::memset(&record_, 0, sizeof record_);
  }
  uint32_t GetPlayerCount() override { return game_server::kTableChairs; }
  const TableRecord* GetTableRecord() override { return &record_; }
  void SetStartBlock(const game_server::Bytes& body) {
    std::memcpy(&record_.start, body.data(), std::min(body.size(), sizeof record_.start));
  }

 private:
  TableRecord record_;
};

// The recording feeds of the two formats over the notifications a seat
// received, at a steady pace; the file is saved at the game's end.
bool Record(SampleApp& app, ReplayFormat format, const std::vector<Notice>& notices,
            const std::string& path) {
  plat::ManualClock clock(0, kSampleStart);
  CReplayStream stream(app, format);
  bool saved = false;
  for (size_t i = 0; i < notices.size(); ++i) {
    const Notice& n = notices[i];
    if (i > 0) clock.advance(n.id == kNotifyGameOver ? kGameOverPaceMs : kActionPaceMs);
    const uint32_t length = uint32_t(n.body.size());
    const bool starts = format == ReplayFormat::kTable
                            ? n.id == uint32_t(kNotifyGameStarted) || n.id == 211028
                            : n.id == kNotifyTableSnapshot;
    if (starts) {
      if (n.id == uint32_t(kNotifyGameStarted)) app.SetStartBlock(n.body);
      if (n.id == kNotifyTableSnapshot) app.LoadTableSnapshot(n.body.data(), length);
      stream.BeginRecord();
      stream.WriteTableRecord();
      if (format == ReplayFormat::kMatch) continue;  // the snapshot itself is not kept
    } else if (!stream.IsRecording()) {
      continue;
    }
    const bool kept =
        starts || n.id == uint32_t(kNotifyGameMessage) || n.id == uint32_t(kNotifyGameOver) ||
        (format == ReplayFormat::kTable
             ? n.id == uint32_t(kNotifyCardsThrown) || n.id == uint32_t(kNotifyPassed)
             : n.id == uint32_t(kNotifyGameStarted) || n.id == game_server::kNoticeTableRecord);
    if (!kept) continue;
    stream.AppendRecord(int32_t(n.id), n.body.data(), length);
    if (n.id == uint32_t(kNotifyGameOver)) saved = stream.Save(path, true);
  }
  return saved;
}

// The notifications one seat of a table of robots receives in the game
// that holds the most of the table's phases: the second game of seed `seed`
// at a table with tribute (room flag 0x20), its 宣点, 革命 and 要头 answers,
// its tribute and returns, bombs and burns; the match file also a table
// record after each round.  The seats play as the local server's robots.
SampleGame Play(uint32_t seed, const TableDescription& table, int own_chair, bool table_records) {
  SampleGame game;
  constexpr int kGames = 2;
  struct Sink final : game_server::ITableSink {
    void Broadcast(uint32_t id, const game_server::Bytes& body, int) override {
      if (game->notices.empty() && id != game_server::kNoticeRoundStart) return;
      game->notices.push_back({id, body});
      const bool roundOver =
          (id == game_server::kNoticePlay && game_server::BodyWord(body, 8) == 100) ||
          (id == game_server::kNoticePass && game_server::BodyWord(body, 5) != 0);
      if (id == game_server::kNoticePlay || id == game_server::kNoticePass) {
        SimulatedAction a;
        if (id == game_server::kNoticePlay) {
          std::memcpy(&a.playRecord, body.data(), sizeof a.playRecord);
          a.chair = a.playRecord.chair;
          a.combo = a.playRecord.combo;
          a.nextChair = a.playRecord.nextChair;
        } else {
          a.pass = true;
          a.chair = game_server::BodyWord(body, 2);
          a.passKind = game_server::BodyWord(body, 10);
          a.nextChair = game_server::BodyWord(body, 4);
        }
        a.roundOver = roundOver;
        game->actions.push_back(a);
      }
      if (records && roundOver)
        game->notices.push_back({game_server::kNoticeTableRecord, table->RecordFor(chair, false)});
    }
    void RoundStarted() override {
      if (table->GameNumber() < kGames) return;
      game->notices.clear();
      game->actions.clear();
      game->notices.push_back({game_server::kNoticeRoundStart, table->StartBlockFor(chair, false)});
    }
    SampleGame* game = nullptr;
    game_server::CServerTable* table = nullptr;
    int chair = 0;
    bool records = false;
  } sink;
  sink.game = &game;
  sink.chair = own_chair;
  sink.records = table_records;
  game_server::TableOptions options;
  options.seed = seed;
  options.roomFlags = 0x20;
  // The rules name each game with a fresh random id; a sample's follows its
  // seed, so the same seed gives the same bytes.
  options.afterDeal = [seed](CCardRulesTable& r, int number) {
    std::snprintf(r.gameId, sizeof r.gameId, "%08x%015d%08d", seed, 0, number);
  };
  TableDescription described = table;
  described.roomFlags = options.roomFlags;
  game_server::CServerTable server(described, options, &sink);
  sink.table = &server;
  uint32_t now = 0;
  std::string why;
  for (int g = 0; g < kGames; ++g) {
    if (server.OnReady(own_chair, why) != game_server::kDone) break;
    for (int i = 0; i < 1000 && server.Running(); ++i) server.Tick(now += 1000);
  }
  const bool whole = int(server.Results().size()) == kGames && !game.notices.empty() &&
                     game.notices.back().id == game_server::kNoticeRoundOver;
  game.code = whole ? kSimulateOk : kSimulateTooLong;
  return game;
}

}  // namespace

SampleGame PlaySampleGame(uint32_t seed, const TableDescription& table, int own_chair) {
  return Play(seed, table, own_chair, false);
}

bool WriteTableSample(uint32_t seed, const TableDescription& table, int own_chair,
                      const std::string& path, SampleGame* out) {
  SampleGame game = PlaySampleGame(seed, table, own_chair);
  const bool ok = game.code == kSimulateOk && [&] {
    SampleApp app(table, own_chair);
    return Record(app, ReplayFormat::kTable, game.notices, path);
  }();
  if (out) *out = std::move(game);
  return ok;
}

bool WriteMatchSample(uint32_t seed, const TableDescription& table, int own_chair,
                      const std::string& path) {
  SampleGame game = Play(seed, table, own_chair, true);
  if (game.code != kSimulateOk) return false;
  SampleApp app(table, own_chair);
  app.SetMatchMode(true);
  hallrec::SetField(app.GetMatchBlock().title, kMatchTitle);

  SnapshotHead head{};
  head.roomId = table.roomId;
  head.snapshotValue = 1;
  head.tableNo = table.tableNo;
  std::vector<ChairRecord> chairs;
  for (const game_server::TableSeat& s : table.seats) {
    ChairRecord c = hallrec::MakeChair(s.userId, game_server::NameGbk(s.name));
    c.silver = s.silver;
    chairs.push_back(c);
  }
  game.notices.insert(game.notices.begin(),
                      Notice{kNotifyTableSnapshot, hallrec::WriteSnapshot(head, chairs)});
  return Record(app, ReplayFormat::kMatch, game.notices, path);
}

}  // namespace sample_replay
