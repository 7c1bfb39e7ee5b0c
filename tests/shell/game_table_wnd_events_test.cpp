// The table window's own events and leaving the table: which requests go to
// the server, which boxes and lines the player sees, and the heap blocks
// that events hand over, freed once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/engine_event.h"
#include "engine/widgets/event_sequencer.h"
#include "net/game_channel.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "panels/exit_reason_box.h"
#include "panels/request_boxes.h"
#include "shell/game_table_wnd.h"
#include "tests/support/card_test_app.h"
#include "tests/support/headless_platform.h"
#include "tests/support/panel_harness.h"

namespace game_table_wnd_events_test {

using test::AppLog;

// The requests of this window, recorded instead of sent.
class RecordingChannel : public CGameChannel {
 public:
  // The channel keeps only the pointer, so the log must outlive it.
  explicit RecordingChannel(AppLog* log) : log_(log) {}
  // The default of 1 makes leaving costly, so an exit request goes on to a box or a wait line; 0
  // lets the window leave without asking the player.
  int leave_costs = 1;      // QueryLeave's answer
  std::string refusal;      // LeaveGame's refusal text, none when empty

  // The string argument is left untouched; only the return value steers the window in these tests.
  int QueryLeave(std::string&) override {
    log_->push_back("201130");
    return leave_costs;
  }
  // Returns 0 when the leave is granted and 1 when it is refused, with the refusal text handed
  // back through err. The logged numbers are the user id and then the chair.
  int LeaveGame(std::string& err, uint32_t user_id, uint32_t chair) override {
    log_->push_back("201125 " + std::to_string(user_id) + " " + std::to_string(chair));
    err = refusal;
    return refusal.empty() ? 0 : 1;
  }
  int Request201221() override {
    log_->push_back("201221");
    return 1;
  }
  // The search for the NUL stays within the 64 bytes, so a field without one is logged as "<no
  // NUL>" instead of being read past its end.
  int Request201212(std::span<const uint8_t, 64> reason) override {
    // The record's text is NUL-ended within its field.
    const void* end = std::memchr(reason.data(), 0, reason.size());
    log_->push_back("201212 " + (end ? std::string(reinterpret_cast<const char*>(reason.data()))
                                      : std::string("<no NUL>")));
    return 1;
  }
  int AnswerExitRequest(uint32_t user_id, uint32_t answer) override {
    log_->push_back("201213 " + std::to_string(user_id) + " " + std::to_string(answer));
    return 1;
  }

 private:
  AppLog* log_;
};

// The log is inherited, so it is constructed before the requests member that takes its address.
// Channel requests, system lines and window calls share this one log, which lets a test check
// their order across objects.
class LeaveApp : public test::CardTestApp {
 public:
  LeaveApp() : requests(&log) { requests.SetGameApp(this); }
  RecordingChannel requests;
  CGameChannel* GetGameChannel() override { return &requests; }
  // No separator is added after "text", so the space seen in the expected lines is the first
  // character of the shown text itself.
  void ShowSystemText(const char* text) override { log.push_back(std::string("text") + text); }
  void StopCommThread() override { log.push_back("stop comm"); }
};

// Next reports false each time and only counts, so a test can tell how often the window moved the
// sequence on.
class CountingSequencer : public CEventSequencer {
 public:
  int nexts = 0;
  bool Next() override {
    ++nexts;
    return false;
  }
};

// The window with its boxes and match screens recorded.
class LeaveTableWnd : public CGameTableWnd {
 public:
  explicit LeaveTableWnd(LeaveApp* app) : CGameTableWnd(app), log_(&app->log) {}
  // Logs text|seconds|style|picture, with "-" for a null picture, then the target and id of the OK
  // event if there is one, then a mark for a cancel event. A refused leave, for example, gives
  // "box <text>|5|0|-".
  int ShowMsgBox1(const char* text, const EngineEvent* ok, const EngineEvent* cancel,
                  int seconds, int style, const char* picture) override {
    std::string line = "box " + std::string(text) + "|" + std::to_string(seconds) + "|" +
                       std::to_string(style) + "|" + (picture ? picture : "-");
    if (ok) line += "|ok " + std::to_string(ok->target) + " " + std::to_string(ok->id);
    if (cancel) line += "|cancel";
    log_->push_back(line);
    return 0;
  }
  void ShowForceExitDialog() override { log_->push_back("force-exit box"); }
  void OnMatchEnd(const uint8_t* p, uint32_t n) override { Data("match end", p, n); }
  void ShowMatchResult(const uint8_t* p, uint32_t n) override { Data("match result", p, n); }
  void OnSettingsButton() override { log_->push_back("settings"); }
  void OnShopButton() override { log_->push_back("shop"); }
  void OnSignUpButton() override { log_->push_back("sign up"); }
  void OnGiveUpButton() override { log_->push_back("give up"); }
  void OpenCharacterShop(int32_t id) override { log_->push_back("character " + std::to_string(id)); }
  CEngineObject* GetMainGameObject() override { return gameView; }
  CEngineObject* GetSubSystemObject() override { return subSystem; }

 private:
  // Logs the size and the first byte, so a block of 40 bytes starting with 7 reads "match end 40
  // 7". The byte is copied into the line at once and the pointer is not kept, since the block may
  // be freed after the call.
  void Data(const char* what, const uint8_t* p, uint32_t n) {
    log_->push_back(std::string(what) + " " + std::to_string(n) + " " +
                    (p ? std::to_string(p[0]) : std::string("-")));
  }
  AppLog* log_;
};

// A game view or side-bar host that records "Name id p1-is-the-record".
class RecordingView : public CViewObject {
 public:
  RecordingView(const char* name, AppLog* log, const void* record)
      : name_(name), log_(log), record_(record) {}
  // p1 is compared by address, so "rec" means that the very record was passed on and "?" would
  // mean some other pointer, such as a copy.
  uint32_t OnEvent(EngineEvent* e) override {
    const char* p1 = e->p1 == 0 ? "0" : e->p1 == reinterpret_cast<uintptr_t>(record_) ? "rec" : "?";
    log_->push_back(name_ + " " + std::to_string(e->id) + " " + p1);
    return 1;
  }

 private:
  std::string name_;
  AppLog* log_;
  const void* record_;
};

class TableEventsTest : public testing::Test {
 protected:
  // User 1234 on chair 2 is what appears in every expected "201125 1234 2" line.
  TableEventsTest() : wnd(&app) { app.SeatOwnUser(1234, 2); }

  // Calls the window's handler directly with an event addressed to itself, so all effects are in
  // the log on return. A heap block passed in p1 belongs to the window from then on.
  uint32_t Send(uint32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0) {
    EngineEvent e{wnd.GetId(), id, p1, p2};
    return wnd.OnEvent(&e);
  }
  // Swapping empties the log, so each check sees only the lines written since the one before.
  AppLog Take() {
    AppLog out;
    out.swap(app.log);
    return out;
  }

  // Order matters here: the window is built from the app and logs into it, so it is declared after
  // the app and destroyed before it.
  test::HeadlessPlatform platform;
  LeaveApp app;
  LeaveTableWnd wnd;
};

// The 20 in this text is the remaining wait, so the line fits only a request made about ten
// seconds earlier.
const char* const kWaitLine20 = "text <c=2906200>已经请求退出，请耐心等候其他玩家回应(20秒)。\r\n";
// Ends after "ok " because the target is the window's id, known only at run time; the test appends
// it together with the event id.
const char* const kConfirmBox = "box 游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？|5|53|wzf疑问|ok ";
const char* const kKeepPlayingBox =
    "box 生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)|5|49|wzf打牌";

// For an onlooker the cost query 201130 is not even sent. A player is asked about first, and an
// answer of 0 leads straight to the leave request.
TEST_F(TableEventsTest, OnlookersAndPlayersWhomLeavingCostsNothingQuitAtOnce) {
  app.GetCommandLine().looker = 1;
  wnd.OnExitRequest();
  EXPECT_EQ(Take(), (AppLog{"201125 1234 2", "stop comm"}));

  app.GetCommandLine().looker = 0;
  app.requests.leave_costs = 0;
  wnd.OnExitRequest();
  EXPECT_EQ(Take(), (AppLog{"201130", "201125 1234 2", "stop comm"}));
}

// The missing "stop comm" line is the point: after a refusal the connection stays up and the
// window shows a box of five seconds instead.
TEST_F(TableEventsTest, ARefusedLeaveShowsTheServersTextAndStays) {
  app.requests.refusal = "离开游戏失败，请等待本局结果提交。";
  EXPECT_EQ(Send(kTableEventQuitConfirmed), 1u);
  EXPECT_EQ(Take(), (AppLog{"201125 1234 2", "box 离开游戏失败，请等待本局结果提交。|5|0|-"}));
}

TEST_F(TableEventsTest, AForceExitRequestIsWaitedForThirtySecondsAndOfferedTwicePerGame) {
  app.SetGamePlaying();
  wnd.OnExitRequest();
  EXPECT_EQ(Take(), (AppLog{"201130", "force-exit box"}));

  // OK of the box: the reason goes out and the request is counted.
  wnd.forceExitBox = &wnd;
  EXPECT_EQ(Send(kTableEventForceExitOk, NewEventText("家里有事")), 1u);
  EXPECT_EQ(wnd.forceExitBox, nullptr);
  EXPECT_EQ(app.table_state.exitRequestsSent, 1);
  EXPECT_EQ(Take(), (AppLog{"201212 家里有事"}));

  // 10400 ms into the 30000 ms wait leaves 19600 ms, which the player sees as 20 seconds.
  platform.clock().advance(10400);
  wnd.OnExitRequest();
  EXPECT_EQ(Take(), (AppLog{"201130", kWaitLine20}));

  // 10400 + 19600 makes exactly 30000 ms, so this also pins the boundary: at 30 seconds the wait
  // is already over.
  platform.clock().advance(19600);  // 30 s after the request: the choices again
  wnd.OnExitRequest();
  EXPECT_EQ(Take(), (AppLog{"201130", "force-exit box"}));

  // The second request, without a reason block: an empty reason, nothing freed.
  EXPECT_EQ(Send(kTableEventForceExitOk), 1u);
  EXPECT_EQ(Take(), (AppLog{"201212 "}));
  platform.clock().advance(30000);

  // A third is not offered: the costly-leave confirmation, or with room flag
  // 0x4000 the box that asks the player to go on.
  wnd.OnExitRequest();
  // Both requests are used up and the wait has passed, so only the costly way out is left. Its OK
  // event is addressed to this window with id 80000089.
  EXPECT_EQ(Take(), (AppLog{"201130", kConfirmBox + std::to_string(wnd.GetId()) + " 80000089"}));
  app.SetRoomFlags(0x4000);
  wnd.OnExitRequest();
  EXPECT_EQ(Take(), (AppLog{"201130", kKeepPlayingBox}));

  // Outside a running game a recent request does not hold the player.
  app.SetRoomFlags(0);
  // Clears the two requests counted so far; the one sent next is recent but, with the game no
  // longer running, does not bring up the wait line.
  app.table_state.ResetExitState();
  EXPECT_EQ(Send(kTableEventForceExitOk, NewEventText("x")), 1u);
  app.ClearGamePlaying();
  Take();
  wnd.OnExitRequest();
  EXPECT_EQ(Take(), (AppLog{"201130", "force-exit box"}));
}

// The 59 letters put the first double-byte character on bytes 60 and 61, across the limit. It is
// dropped whole, since keeping its first byte alone would leave half a character at the end.
TEST_F(TableEventsTest, AReasonLongerThanTheFieldIsCutOnACharacterBoundary) {
  std::string reason(59, 'a');
  reason += "汉字";  // the first double-byte character would end at byte 61
  EXPECT_EQ(Send(kTableEventForceExitOk, NewEventText(reason.c_str())), 1u);
  EXPECT_EQ(Take(), (AppLog{"201212 " + std::string(59, 'a')}));
}

TEST_F(TableEventsTest, CancelClosesTheBoxAndAnswersAndMatchStartGoOut) {
  wnd.forceExitBox = &wnd;
  EXPECT_EQ(Send(kTableEventForceExitCancel), 1u);
  EXPECT_EQ(wnd.forceExitBox, nullptr);
  // Cancelling does not use up one of the two requests, and no 201212 goes out.
  EXPECT_EQ(app.table_state.exitRequestsSent, 0);
  // p1 carries the id of the user who asked and p2 the answer, 1 to agree and 0 to refuse.
  EXPECT_EQ(Send(kTableEventExitAnswer, 777, 1), 1u);
  EXPECT_EQ(Send(kTableEventExitAnswer, 778, 0), 1u);
  EXPECT_EQ(Send(kTableEventMatchBegun), 1u);
  EXPECT_EQ(Take(), (AppLog{"201213 777 1", "201213 778 0", "201221"}));
}

TEST_F(TableEventsTest, MatchBlocksReachTheirScreensAfterTheSequencerMovesOnAndAreFreed) {
  CountingSequencer sequencer;
  wnd.eventSequencer = &sequencer;
  // The first bytes 7 and 9 are marks that show up in the log and tell the two blocks apart.
  const uint8_t end[40] = {7};
  const uint8_t result[224] = {9};
  for (const auto& [id, data, size] :
       {std::tuple{kTableEventMatchEnd, end, 40u}, std::tuple{kTableEventMatchResult, result, 224u}}) {
    // The window frees the block it is given, so it must get an array from new[] and not the local
    // one.
    auto* copy = new uint8_t[size];
    std::memcpy(copy, data, size);
    EXPECT_EQ(Send(id, reinterpret_cast<uintptr_t>(copy), size), 1u);
  }
  // Without a data block the screens get none and nothing is freed.
  EXPECT_EQ(Send(kTableEventMatchEnd), 1u);
  // Three events, three steps: the one without data moves the sequencer on as well.
  EXPECT_EQ(sequencer.nexts, 3);
  EXPECT_EQ(Take(), (AppLog{"match end 40 7", "match result 224 9", "match end 0 -"}));
  // The sequencer is a local and dies before the fixture's window, so the pointer must not stay
  // behind.
  wnd.eventSequencer = nullptr;
}

TEST_F(TableEventsTest, ButtonsReachTheirOperations) {
  wnd.characterId1 = 17;
  for (uint32_t id : {kTableEventSettings, kTableEventShop, kTableEventSignUp, kTableEventGiveUp,
                      kTableEventCharacterShop})
    EXPECT_EQ(Send(id), 1u) << id;
  EXPECT_EQ(Take(), (AppLog{"settings", "shop", "sign up", "give up", "character 17"}));
}

// The window as it is, but recording the addresses it hands to the hall.
class PagesTableWnd : public CGameTableWnd {
 public:
  PagesTableWnd(CGameAppBase* app, AppLog* log) : CGameTableWnd(app), log_(log) {}

 protected:
  // Replaces the last step only, so the addresses are still built by the window's own code.
  void OpenThroughHall(const char* address) override {
    log_->push_back(std::string("hall 1 ") + address);
  }

 private:
  AppLog* log_;
};

TEST_F(TableEventsTest, PagesGoToTheHallWithTheConfiguredAddresses) {
  PagesTableWnd plain(&app, &app.log);
  plain.characterId1 = 12;
  plain.awardId = 77;
  // Each event must return 1 even when no page is configured, since handling it does not depend on
  // a page opening.
  const auto all = [&] {
    for (uint32_t id : {kTableEventCharacterShop, kTableEventShop, kTableEventAward,
                        kTableEventExchange}) {
      EngineEvent e{plain.GetId(), id, 0, 0};
      EXPECT_EQ(plain.OnEvent(&e), 1u);
    }
  };
  all();  // nothing configured: nothing opens; the shop says so
  EXPECT_EQ(Take(), (AppLog{"text <z=tv系统通知> <c=255>本房间没有商城页面。\r\n"}));

  const std::string ini = plat::folders().program + "vrsk.ini";
  // The spaces around the value are deliberate: the expected addresses come out trimmed.
  ASSERT_TRUE(plat::write_profile_string("ADVERT", "Shop", " shop.example ", ini));
  // This address already has a query, so the parameters must be joined with "&" and not with a
  // second "?".
  ASSERT_TRUE(plat::write_profile_string("ADVERT", "MatchPage", "http://m.example/p?id=3", ini));
  all();
  plain.OpenCharacterShop(-1);
  EXPECT_EQ(Take(), (AppLog{"hall 1 http://shop.example/?clothesid=12", "hall 1 shop.example",
                            "hall 1 http://m.example/p?id=3&act=lj&awardid=77",
                            "hall 1 http://m.example/p?id=3&act=dj"}));

  // The settings button asks the game view for its board.
  RecordingView view("MainGame", &app.log, nullptr);
  plain.gameView = &view;
  EngineEvent settings{plain.GetId(), kTableEventSettings, 0, 0};
  EXPECT_EQ(plain.OnEvent(&settings), 1u);
  EXPECT_EQ(Take(), (AppLog{"MainGame 80000083 0"}));
  plain.gameView = nullptr;
}

// ---- users, onlookers and table changes ----

TEST_F(TableEventsTest, UserEventsReachTheViewThenTheHostThenTheRefresh) {
  // This is the app's own slot and not a copy, which is why the clearing of the slot can be
  // checked through the same pointer later.
  UserRecord* looker = app.GetLookerUser(3);
  looker->userId = 99;
  std::strcpy(looker->nickname, "Watcher");
  auto* rec = reinterpret_cast<uint8_t*>(looker);
  RecordingView view("MainGame", &app.log, rec), host("SubSystem", &app.log, rec);

  // Without the view and the host nothing is sent.
  wnd.OnUserEnter(rec);
  EXPECT_TRUE(Take().empty());

  wnd.gameView = &view;
  wnd.subSystem = &host;
  app.AttachTableWnd(&wnd);
  wnd.OnUserEnter(rec);
  wnd.OnUserLeave(rec);
  wnd.OnLookerEnter(rec);
  wnd.OnRandomTable();
  wnd.OnTableChanged();
  wnd.OnSilverChanged(rec, 12);
  wnd.OnEvent62(rec, 52);
  wnd.OnEnterReply210200(nullptr, 0);
  wnd.OnEnterReply210210(nullptr, 0);
  wnd.OnEnterReply210220(nullptr, 0);
  // Entering, leaving and table changes end with 80000019 to the host as the refresh. The silver
  // change, event 62 and the three enter replies go to the view and the host without one.
  EXPECT_EQ(Take(), (AppLog{
                        "MainGame 80000014 rec", "SubSystem 80000014 rec", "SubSystem 80000019 0",
                        "MainGame 80000016 rec", "SubSystem 80000016 rec", "SubSystem 80000019 0",
                        "MainGame 80000015 rec", "SubSystem 80000015 rec", "SubSystem 80000019 0",
                        "MainGame 80000018 0",   "SubSystem 80000018 0",   "SubSystem 80000019 0",
                        "MainGame 80000020 0",   "SubSystem 80000020 0",   "SubSystem 80000019 0",
                        "MainGame 80000021 rec", "SubSystem 80000021 rec",
                        "MainGame 80000062 rec", "SubSystem 80000062 rec",
                        "MainGame 80000011 0",   "SubSystem 80000011 0",
                        "MainGame 80000012 0",   "SubSystem 80000012 0",
                        "MainGame 80000013 0",   "SubSystem 80000013 0"}));

  // The onlooker's leaving is passed on with his record whole; then the
  // slot is free and the list refreshes.
  class SeesRecord : public RecordingView {
   public:
    using RecordingView::RecordingView;
    // Starts at -1 so that an event that never came differs from a record already cleared, which
    // would give 0.
    int32_t seen_id = -1;
    uint32_t OnEvent(EngineEvent* e) override {
      // The id is read during delivery, because the slot is zeroed by the time OnLookerLeave
      // returns.
      seen_id = reinterpret_cast<const UserRecord*>(e->p1)->userId;
      return RecordingView::OnEvent(e);
    }
  } seer("MainGame", &app.log, rec);
  wnd.gameView = &seer;
  wnd.OnLookerLeave(rec);
  EXPECT_EQ(seer.seen_id, 99);
  EXPECT_EQ(Take(), (AppLog{"MainGame 80000017 rec", "SubSystem 80000017 rec",
                            "SubSystem 80000019 0"}));
  EXPECT_EQ(looker->userId, 0);
  EXPECT_EQ(looker->nickname[0], 0);
  // Counts the zero bytes over the whole record, so a single field left behind by the former
  // onlooker would fail the check.
  EXPECT_EQ(std::count(rec, rec + sizeof *looker, 0), long(sizeof *looker));

  // The views and the host are locals, so the window lets go of them before they are destroyed,
  // and the app lets go of the window.
  wnd.gameView = nullptr;
  wnd.subSystem = nullptr;
  app.AttachTableWnd(nullptr);
}

// ---- pop-up boxes over a running engine ----

// The window as it is, but keeping the boards it slides in.
class PopupTableWnd : public CGameTableWnd {
 public:
  using CGameTableWnd::CGameTableWnd;
  std::vector<CEngineObject*> boards;
  // Notes the board and then runs the real method, so the slide itself still takes place.
  void PopupBoard(CEngineObject* board) override {
    boards.push_back(board);
    CGameTableWnd::PopupBoard(board);
  }
};

// Builds a record with the user id in bytes 0 to 3 and the text from byte 20 on. "x" with its NUL
// makes 22 bytes; an empty text without one makes 20, a record that stops where the text should
// begin.
std::vector<uint8_t> ExitRequest(int32_t user_id, const std::string& text, bool nul = true) {
  std::vector<uint8_t> record(20 + text.size() + (nul ? 1 : 0), 0);
  std::memcpy(record.data(), &user_id, 4);
  if (!text.empty()) std::memcpy(record.data() + 20, text.data(), text.size());
  return record;
}

TEST(TablePopups, ExitRequestsSlideInAboveTheMessageBoxesAndTheirAnswersGoOut) {
  test::HeadlessPlatform platform;
  LeaveApp app;
  auto* wnd = new PopupTableWnd(&app);
  test::PanelEngine engine(640, 480, wnd);
  // Starting the count at 0 makes the depths checked below predictable.
  wnd->SetIntSetting(kLayoutPopupCount, 0);
  UserRecord* bob = app.GetSeatUser(1);
  bob->userId = 555;
  std::strcpy(bob->nickname, "Bob");

  // Unknown users and records without their text open nothing.
  const std::vector<uint8_t> stranger = ExitRequest(556, "x");
  wnd->ShowExitRequestBox(stranger.data(), uint32_t(stranger.size()));
  const std::vector<uint8_t> bare = ExitRequest(555, "", false);
  wnd->ShowExitRequestBox(bare.data(), uint32_t(bare.size()));
  wnd->ShowExitRequestBox(nullptr, 0);
  EXPECT_TRUE(wnd->boards.empty());
  // Rejected records must not use up a count, or the next box would open at the wrong depth.
  EXPECT_EQ(wnd->GetIntSetting(kLayoutPopupCount), 0);

  // A text without its NUL ends with the record.
  const std::vector<uint8_t> first = ExitRequest(555, "家里有事", false);
  wnd->ShowExitRequestBox(first.data(), uint32_t(first.size()));
  EXPECT_EQ(wnd->ShowMsgBox1("hi", nullptr, nullptr, 0, 0, nullptr), 1);
  const std::vector<uint8_t> second = ExitRequest(555, "再见");
  wnd->ShowExitRequestBox(second.data(), uint32_t(second.size()));
  ASSERT_EQ(wnd->boards.size(), 2u);
  // The depth is 90000 plus 10 for each count: the first box has count 1 and the second count 3.
  EXPECT_EQ(wnd->boards[0]->GetZ(), 90010.0);
  EXPECT_EQ(wnd->boards[1]->GetZ(), 90030.0);  // the box between took count 2
  EXPECT_EQ(wnd->GetIntSetting(kLayoutPopupCount), 3);
  auto* box = dynamic_cast<CExitRequestBox*>(wnd->boards[0]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetReason(), "家里有事");

  // It starts just under the bottom edge and slides up into the corner.
  const double w = box->GetWidth(), h = box->GetHeight();
  // Positions are box centres, so half the width plus a gap of 4 is taken from the right edge. A
  // box 200 wide would stand at 640 - 100 - 4 = 536.
  EXPECT_EQ(box->GetX(), double(int32_t(640 - int32_t(w) / 2 - 4)));
  EXPECT_GE(box->GetY(), 480.0);
  // Gives the slide enough frames to finish, so the next check sees the resting place.
  engine.Frames(200);
  EXPECT_EQ(box->GetY(), double(480 - int32_t(h) / 2 - 4));

  // Agree and refuse come back as the answer request.
  app.log.clear();
  box->OnOk();
  dynamic_cast<CExitRequestBox*>(wnd->boards[1])->OnCancel();
  EXPECT_EQ(app.log, (AppLog{"201213 555 1", "201213 555 0"}));
}

TEST(TablePopups, TheForceExitBoxOpensOnceAndItsReasonGoesOut) {
  test::HeadlessPlatform platform;
  LeaveApp app;
  auto* wnd = new PopupTableWnd(&app);
  test::PanelEngine engine(640, 480, wnd);
  wnd->ShowForceExitDialog();
  auto* box = dynamic_cast<CExitReasonBox*>(wnd->forceExitBox);
  ASSERT_NE(box, nullptr);
  // The base depth without any count added, below the 90010 of a first exit request box.
  EXPECT_EQ(box->GetZ(), 90000.0);
  wnd->ShowForceExitDialog();  // while it shows: nothing
  EXPECT_EQ(wnd->forceExitBox, box);

  app.log.clear();
  // OK runs through the window's own handling: the pointer is cleared, the request is counted, and
  // the untouched reason goes out as an empty text.
  box->OnOk();
  EXPECT_EQ(wnd->forceExitBox, nullptr);
  EXPECT_EQ(app.log, (AppLog{"201212 "}));
  EXPECT_EQ(app.table_state.exitRequestsSent, 1);
}

}  // namespace game_table_wnd_events_test
