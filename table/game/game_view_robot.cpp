// The game view between games: the "has started" line and the start
// countdown that closes a client nobody plays, the keep-alive while the
// table waits, robot mode with its automatic top-up of silver from the safe
// box, and the result board's three-tick counter.
#include <string>

#include "engine/core/engine_log.h"
#include "engine/core/format_text.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "net/markup_escape.h"
#include "panels/safe_box_dlg.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "table/game/auto_deposit.h"
#include "table/game/game_app.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"

namespace {

constexpr uint32_t kGreyColour = 8421504;
constexpr const char* kStartedLine = "<c=%d> %s 已经开始\r\n";
constexpr const char* kCountdownLine =
    " <z=tv系统通知> 如果您在<c=255,e=b>%d <>秒内未点击开始，游戏将自动关闭！\r\n";
constexpr uint32_t kCountdownTickMs = 1000;
constexpr uint32_t kKeepAliveMs = 3000;
constexpr uint32_t kDepositCheckMs = 10000;
constexpr int32_t kThreeTicks = 3;
// The prompt point of the own board where the countdown first shows.
constexpr int32_t kCountdownPointKind = 6;
constexpr int32_t kOthersAllReady = 5;

// The safe-box requests through the application's channel, the two robot
// reports through its requester, the pauses through the platform clock.
class ViewDepositRequests : public DepositRequests {
 public:
  ViewDepositRequests(CGameApp& app, CGameChannel& channel, CGameRequester* requester)
      : app_(app), channel_(channel), requester_(requester) {}

  bool QuerySafeBox(int32_t& box_silver) override {
    SafeBoxInfo info;
    std::string err;
    if (!channel_.QuerySafeBox(err, info.Bytes())) return false;
    box_silver = info.Silver();
    return true;
  }
  int QueryPassword(uint32_t& out_value) override {
    ProtectPasswordQuery query;
    query.words[0] = int32_t(app_.GetUserId());
    std::string err;
    return channel_.QuerySafeBoxPassword(err, query.Bytes(), out_value);
  }
  bool TakeFromSafeBox(int32_t amount) override {
    std::string err;
    return channel_.TakeFromSafeBox(err, amount, 0) != 0;
  }
  void SendDepositReady() override {
    if (requester_) requester_->SendDepositReady();
  }
  void SendDepositShort() override {
    if (requester_) requester_->SendDepositShort();
  }
  void Sleep(uint32_t ms) override { plat::Clock::sleep_ms(ms); }
  void Log(const char* text) override { WriteGameLog("%s", text); }

 private:
  CGameApp& app_;
  CGameChannel& channel_;
  CGameRequester* requester_;
};

}  // namespace

// ---- the game started and the start countdown ---------------------------------------

void CGameView::OnGameStarted(int32_t chair) {
  CGameApp* app = GetApp();
  if (!app || app->IsMatchMode()) return;
  if (chair == OwnChair()) {
    HideStartCountdown();
    if (StartButton) {
      StartButton->Hide();
      StartButton->Invalidate();
    }
  } else {
    const std::string name = EscapeMarkup(app->GetChairDisplayName(chair));
    app->ShowSystemText(FormatText(kStartedLine, kGreyColour, name.c_str()).c_str());
  }
  if (auto* board = dynamic_cast<CGamePlayerBoard*>(BoardOfChair(chair))) {
    board->ShowReady();
    board->HideFinishBadge();
    board->ShowKaiMark(0);
    board->ShowXuanMark(0);
  }
  CGameTableState* state = TableState();
  if (StartButton && StartButton->IsVisible() && CountReadyOthers() == kOthersAllReady &&
      app->HasOption40() && app->HasOption80() && state && !state->IsPhaseFlag1()) {
    // A countdown already running goes on from where it is, unless it is
    // longer than the all-ready time.
    if (CountdownRemaining < 1 || CountdownRemaining > GetGameRules().GetKickOffTimeStart())
      ComputeStartCountdown();
    else
      CountdownSeconds = CountdownRemaining;
    ShowStartCountdown();
  }
}

int32_t CGameView::CountReadyOthers() {
  CGameTableState* state = TableState();
  if (!state) return 0;
  int32_t ready = 0;
  for (int32_t chair = 0; chair < kGameChairCount; ++chair)
    if (chair != OwnChair() && state->IsChairReady(chair)) ++ready;
  return ready;
}

void CGameView::LoadIdleKickTime() {
  CGameApp* app = GetApp();
  if (!app || !app->HasOption40() || !app->HasOption80()) return;
  CCardRulesTable& rules = GetGameRules();
  CountdownSeconds = CountReadyOthers() == kOthersAllReady ? rules.GetKickOffTimeStart()
                                                           : rules.GetKickOffTimeEnter();
}

void CGameView::ShowStartCountdown() {
  HideStartCountdown();
  CGameApp* app = GetApp();
  if (!app || !app->HasOption40() || !app->HasOption80()) return;
  if (!StartButton || !StartButton->IsVisible() || CountdownSeconds <= 0) return;
  const EngineEvent expired{GetId(), kGameEventCountdownExpired, 0, 0};
  CountdownExpiryAction = StartWaitFrames(uint32_t(CountdownSeconds) * 1000, &expired);
  app->ShowSystemText(FormatText(kCountdownLine, CountdownSeconds).c_str());
  CountdownRemaining = CountdownSeconds;
  const EngineEvent tick{GetId(), kGameEventCountdownTick, 0, 0};
  CountdownTickAction = StartEventAction(kCountdownTickMs, 0, &tick);
  if (!CountdownDigits) return;
  if (Boards[0]) {
    POINT at{};
    Boards[0]->GetClockAnchor(&at, kCountdownPointKind);
    CountdownDigits->MoveTo(at.x, at.y);
  }
  CountdownDigits->SetValue(CountdownSeconds);
  CountdownDigits->Show();
  CountdownDigits->Invalidate();
}

void CGameView::HideStartCountdown() {
  CancelAction(CountdownExpiryAction);
  CancelAction(CountdownTickAction);
  CountdownExpiryAction = 0;
  CountdownTickAction = 0;
  if (CountdownDigits) {
    CountdownDigits->Hide();
    CountdownDigits->Invalidate();
  }
}

// ---- keep-alive and robot mode ----------------------------------------------------

void CGameView::ClearReadyMarks() {
  CCardTableView::ClearReadyMarks();
  if (AutoPlayEngaged || KeepAliveAction > 0) return;
  const EngineEvent keep_alive{GetId(), kGameEventKeepAlive, 0, 0};
  const uint64_t serial = StartEventAction(kKeepAliveMs, 0, &keep_alive);
  if (serial) KeepAliveAction = int64_t(serial);
}

void CGameView::EnterRobotMode() {
  AutoPlayEngaged = 1;
  DepositChecked = 1;
  // The requests only a robot sends ask the view whether it is one; the
  // view is looked up each time, so the answer never outlives it.
  if (CGameApp* app = GetApp()) {
    auto probe = [app] {
      auto* view = dynamic_cast<CGameView*>(app->GetGameView());
      return view && view->AutoPlayEngaged != 0;
    };
    app->GetRequester().SetAutoPlayProbe(probe);
    if (auto* channel = dynamic_cast<CGameRequester*>(app->GetGameChannel()))
      channel->SetAutoPlayProbe(probe);
  }
  // A second request does not start a second check.
  CancelAction(DepositCheckAction);
  const EngineEvent check{GetId(), kGameEventDepositCheck, 0, 0};
  DepositCheckAction = StartEventAction(kDepositCheckMs, 0, &check);
}

void CGameView::OnThreeTickTimer() {
  if (ThreeTickCounter > 0) {
    --ThreeTickCounter;
    return;
  }
  ThreeTickCounter = kThreeTicks;
  CancelAction(ThreeTickAction);
  ThreeTickAction = 0;
}

void CGameView::AutoTakeDeposit() {
  CGameApp* app = GetApp();
  if (!app || app->IsSelfLooker()) return;
  CGameChannel* channel = app->GetGameChannel();
  if (!channel) return;
  const int32_t wanted =
      plat::profile_int(kRobotSection, kAutoTakeDepositKey, 0, app->GetIniPath());
  ViewDepositRequests requests(*app, *channel, dynamic_cast<CGameRequester*>(channel));
  if (RunAutoDeposit(wanted, app->GetOwnSeatSilver(), requests) == DepositOutcome::kEnough)
    DepositChecked = 1;
}
