// Offline start-up (a replay to be loaded): the command line's values that
// the hall would have given, and a demonstration table for the window to show
// until the replay comes.  Every name and host here is made up.
#include <cstdio>
#include <cstring>
#include <span>

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/random.h"
#include "shell/game_frame_wnd.h"
#include "table/game/game_app.h"

namespace {

const char* const kDemoNames[6] = {"青山", "白云", "流水", "明月", "清风", "远帆"};
const char* const kDemoSecondNames[6] = {"东", "南", "西", "北", "中", "外"};
const char* const kDemoLevels[6] = {"新手", "入门", "熟手", "高手", "大师", "宗师"};
const char* const kDemoLookers[6] = {"看客一", "看客二", "看客三", "看客四", "看客五", "看客六"};

// The array reference lets the compiler deduce each field's size, and the length passed on counts
// the terminating zero.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
  CopyTextField(field, N, text, std::strlen(text) + 1);
}

}  // namespace

void CGameApp::FillOfflineCommandLine() {
  HallCommandLine& cmd = GetCommandLine();
  cmd.gameKind = kOfflineGameKind;
  SetText(cmd.serverAddress, "127.0.0.1");
  cmd.hallSideId = 0;
  cmd.hallWnd = 0;
  cmd.field4 = 1;
  cmd.userId = 0;
  cmd.tableNo = 0;
  cmd.chair = 0;
  cmd.looker = 0;
  cmd.relaunched = 0;
  SetText(cmd.title, kOfflineTitle);
}

// Writes straight into the application's live records, so it replaces whatever room, players and
// lookers they held.
void CGameApp::FillDemoTable() {
  RoomInfo& room = GetRoomInfo();
  SetText(room.roomName, "演示房间");
  SetText(room.webHost, "www.example.invalid");
  SetText(room.noticeHost, "notice.example.invalid");
  SetText(room.locationText, "这是一张演示牌桌。");
  GetTableInfo().seatedCount = 6;
  GetSnapshotHead().seatedCount = 6;
  for (int chair = 0; chair < 6; ++chair) {
    UserRecord* u = GetSeatUser(chair);
    // Clearing the whole record first makes each field not set below read as zero, `looker` among
    // them, which the second loop sets to 1.
    std::memset(u, 0, sizeof *u);
    // Players get ids 10 to 15 and lookers 20 to 25, so no two of the twelve records share an id.
    u->userId = chair + 10;
    u->tableNo = 0;
    u->chair = chair;
    SetText(u->nickname, kDemoNames[chair]);
    SetText(u->secondName, kDemoSecondNames[chair]);
    SetText(u->levelName, kDemoLevels[chair]);
    u->score = int32_t(plat::random_below(10000));
    u->wins = int32_t(plat::random_below(500));
    u->losses = int32_t(plat::random_below(500));
    u->draws = int32_t(plat::random_below(50));
    // Summed from the three random counts so that the total agrees with them: 120 wins, 80 losses
    // and 5 draws give 205 bouts.
    u->bouts = u->wins + u->losses + u->draws;
    u->silver = chair == 0 ? 99999999 : int32_t(plat::random_below(100000));
  }
  for (int i = 0; i < 6; ++i) {
    UserRecord* u = GetLookerUser(i);
    std::memset(u, 0, sizeof *u);
    u->userId = i + 20;
    u->tableNo = 0;
    u->chair = i;
    u->looker = 1;
    SetText(u->nickname, kDemoLookers[i]);
  }
  plat::seed_random(plat::Clock::tick_ms());
  int32_t v = kDemoFirstScore;
  // The scores tell round and chair apart: each round starts 100 higher and each chair adds its
  // own number, so the third round's chair 4 gets `kDemoFirstScore` + 204.
  for (int round = 0; round < kDemoRounds; ++round, v += 100) {
    const int32_t values[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
    AddRoundScores(std::span<const int32_t>(values));
  }
  RefreshAdvertBar();
  // The table shows its players as after the server's enter reply.
  OnEnterReply210200(nullptr, 0);
  // Without a main window there is nobody to tell, so the message is skipped.
  if (const plat::Hwnd main = GetMainWnd()) plat::post_message(main, kMsgInitDone, 0, 0);
}
