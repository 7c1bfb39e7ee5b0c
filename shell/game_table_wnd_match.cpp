// The table window's match screens before and between the games: the
// sign-up state with its picture, fee and countdown, the final states that
// close the client by themselves, and the tables still playing.
#include <string>

#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/glyph_text_control.h"
#include "engine/core/canvas_object.h"
#include "engine/core/engine_object.h"
#include "net/game_channel.h"
#include "net/table_notify_handler.h"
#include "platform/window.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"
#include "shell/game_table_wnd_match.h"
#include "shell/match_texts.h"

namespace {

// To the game view and the side-bar host: the match registered, the bars'
// sign-up state (the match value goes as kEventMatchValue).
constexpr uint32_t kEventMatchRegistered = 80000030;
constexpr uint32_t kEventSignUpBars = 80000082;
// To the game view: the replay player's third event, a round begins.
constexpr uint32_t kEventReplay3 = 80000003;
constexpr uint32_t kEventRoundBegins = 80000002;
// To the side-bar host: the match begins.
constexpr uint32_t kEventMatchBegins = 80000025;
// The match-begin picture fades by this step every interval.
constexpr double kBeginFadeStep = -0.02;
constexpr uint32_t kBeginFadeInterval = 30;
// The round stays 2 s; 15 s after it the table is asked for.
constexpr uint32_t kRoundShownMs = 2000;
constexpr uint32_t kRoundDelayMs = 15000;

constexpr uint32_t kCountdownPeriodMs = 1000;
// In the last minute a player can no longer withdraw.
constexpr int32_t kGiveUpLastSecond = 61;
// The fee's distance from the sign-up button's right edge.
constexpr int32_t kFeeGapNoSignUp = 10;
constexpr int32_t kFeeGapSelfCancel = 5;
// The sign-up answers' board.
constexpr uint32_t kBoardColour = 0xFFFFFF;
constexpr int kBoardTextSize = 16;

void ShowAndRedraw(CEngineObject* object) {
  if (!object) return;
  object->Show();
  object->Invalidate();
}

void HideObject(CEngineObject* object) {
  if (object) object->Hide();
}

}  // namespace

// ---- what the screens share ----------------------------------------------------

void SendMatchEvent(CEngineObject* object, uint32_t id, uintptr_t p1) {
  if (!object) return;
  EngineEvent event{0, id, p1, 0};
  object->OnEvent(&event);
}

bool CGameTableWnd::ShowWaitPicture(const char* name) {
  if (!waitAnimation) return false;
  const ImageFrameRecord picture = LoadResource(name, 0);
  CancelActionsOf(waitAnimation->GetId());
  if (!picture.image) return false;
  waitAnimation->SetImage(&picture, true);
  ShowAndRedraw(waitAnimation);
  StartFrameAnimation(waitAnimation, 0, 0xFFFFFFFF, 0, 0, nullptr);
  return true;
}

void CGameTableWnd::StopCountdown() {
  if (countdownAction) CancelAction(countdownAction);
  countdownAction = 0;
  HideObject(countdownText);
}

void CGameTableWnd::ClearSignUpScreen() {
  if (!btnSignUp) return;
  HideObject(btnSignUp);
  HideObject(btnGiveUp);
  if (waitAnimation) {
    CancelActionsOf(waitAnimation->GetId());
    waitAnimation->Hide();
  }
  if (messageBoard) messageBoard->Hide();
  HideObject(feeText);
  HideObject(tablesLeftText);
  StopCountdown();
}

// ---- final states ------------------------------------------------------------------

void CGameTableWnd::ShowFinalState(const char* picture) {
  if (!waitAnimation) return;
  ShowWaitPicture(picture);
  // The client closes by itself, whatever the player does.
  const EngineEvent close{GetId(), kTableEventQuitBoardOk, 0, 0};
  StartWaitFrames(uint32_t(closeDelay) * 1000, &close);
}

void CGameTableWnd::ShowWashout(const uint8_t*, uint32_t) { ShowFinalState("bit_Washout"); }
void CGameTableWnd::ShowMatchLate(const uint8_t*, uint32_t) { ShowFinalState("bit_MatchLate"); }
void CGameTableWnd::ShowMatchStarted(const uint8_t*, uint32_t) {
  ShowFinalState("bit_MatchStarted");
}
void CGameTableWnd::ShowWaitSignUpCheck(const uint8_t*, uint32_t) {
  ShowFinalState("bit_WaitSignUpCheck");
}
void CGameTableWnd::ShowSystemRejected(const uint8_t*, uint32_t) {
  ShowFinalState("bit_SystemRejected");
}
void CGameTableWnd::ShowMatchEndPicture(const uint8_t*, uint32_t) {
  ShowFinalState("bit_MatchEnd");
}

void CGameTableWnd::ShowSystemCancel() {
  if (!waitAnimation) return;
  StopCountdown();
  ShowFinalState("bit_SystemCancel");
}

// ---- sign-up offered ----------------------------------------------------------------

void CGameTableWnd::ShowNoSignUp(const uint8_t*, uint32_t) {
  OfferSignUp("animation_NoSignUp", kFeeGapNoSignUp);
}

void CGameTableWnd::ShowSelfCancel(const uint8_t*, uint32_t) {
  if (!waitAnimation) return;
  StopCountdown();
  OfferSignUp("bit_SelfCancel", kFeeGapSelfCancel);
}

void CGameTableWnd::OfferSignUp(const char* picture, int32_t fee_gap) {
  if (!waitAnimation) return;
  ShowWaitPicture(picture);
  if (!btnSignUp) return;
  btnSignUp->ShowPanel(true);
  btnSignUp->Show();
  btnSignUp->MoveTo(waitAnimation->GetX(), waitAnimation->GetBottom() + btnSignUp->GetHeight());
  btnSignUp->Invalidate();
  if (!feeText || !app_ || app_->GetMatchFeeAmount() == 0) return;
  const std::string fee = FormatFeeText(app_->GetMatchFeeKind(), app_->GetMatchFeeAmount());
  feeText->SetText(fee.c_str());
  // The label's point is its centre: its left edge goes beside the button.
  const double width = feeText->MeasureText(fee.c_str());
  feeText->MoveTo(btnSignUp->GetRight() + fee_gap + width / 2, btnSignUp->GetY());
  ShowAndRedraw(feeText);
}

// ---- registered ---------------------------------------------------------------------

void CGameTableWnd::UpdateMatchSignUp(const uint8_t*, uint32_t) {
  if (!app_) return;
  StartCountdown();
  const auto value = uintptr_t(uint32_t(app_->GetMatchValue()));
  for (CEngineObject* target : {static_cast<CEngineObject*>(gameView),
                                static_cast<CEngineObject*>(subSystem)}) {
    SendMatchEvent(target, kEventMatchRegistered, 0);
    SendMatchEvent(target, kEventMatchValue, value);
  }
  if (!app_->IsState500() && btnGiveUp) {
    const RECT r = GameViewArea();
    btnGiveUp->ShowPanel(true);
    btnGiveUp->Show();
    btnGiveUp->MoveTo(r.left + btnGiveUp->GetWidth() / 2, r.bottom - btnGiveUp->GetHeight() / 2);
    btnGiveUp->Invalidate();
  }
  SendMatchEvent(subSystem, kEventSignUpBars, 0);
  ShowMatchWelcome();
}

void CGameTableWnd::ShowMatchWelcome() {
  if (!app_) return;
  const ChairRecord* own = app_->FindChairInfo(int32_t(app_->GetUserId()));
  const int32_t points = own ? own->word25 : 0;
  const int32_t grade = own ? own->value : 0;
  // The server's values wrap as 32-bit words would, rather than overflow.
  const auto needed = int32_t(uint32_t(app_->GetNextGradePoints()) - uint32_t(points));
  const auto next = int32_t(uint32_t(grade) + 1);
  app_->ShowSystemText(FormatMatchWelcome(needed, next).c_str());
}

// ---- the countdown --------------------------------------------------------------------

void CGameTableWnd::StartCountdown() {
  if (!countdownText || !app_ || app_->IsState500()) return;
  // A countdown still running would tick on beside the new one, out of reach.
  if (countdownAction) CancelAction(countdownAction);
  countdownAction = 0;
  const int32_t left = app_->GetSignUpSecondsLeft();
  if (left < 1) {
    countdownText->SetText(kCountdownOver);
    ShowAndRedraw(countdownText);
    return;
  }
  OnCountdownTick();
  const EngineEvent tick{GetId(), kTableEventCountdownTick, 0, 0};
  countdownAction = StartEventAction(kCountdownPeriodMs, left, &tick);
}

void CGameTableWnd::OnCountdownTick() {
  if (!countdownText || !app_) return;
  if (app_->IsState500() || app_->GetSignUpSecondsLeft() <= 0) {
    StopCountdown();
    return;
  }
  const int32_t left = app_->GetSignUpSecondsLeft() - 1;
  app_->SetSignUpSecondsLeft(left);
  countdownText->SetText(FormatCountdown(left).c_str());
  ShowAndRedraw(countdownText);
  if (left < kGiveUpLastSecond) HideObject(btnGiveUp);
}

// ---- sign-up answers --------------------------------------------------------------------

void CGameTableWnd::OnSignUpOk() {
  ClearSignUpScreen();
  ShowMessageBoard("恭喜您，报名成功！", kBoardColour, kBoardTextSize);
  if (app_) app_->EnterMatch();
}

void CGameTableWnd::OnWithdrawn() {
  ClearSignUpScreen();
  ShowMessageBoard("您已退赛！", kBoardColour, kBoardTextSize);
  if (app_) app_->EnterMatch();
}

// ---- between the games ------------------------------------------------------------------

void CGameTableWnd::ShowTablesLeft(const uint8_t* body, uint32_t length) {
  if (!waitAnimation || !app_ || app_->IsState600()) return;
  TablesLeftRecord record;
  if (!ReadTablesLeft(body, length, record)) return;
  if (record.pictureFlag == 0) {
    if (!record.text.empty())
      app_->ShowSystemText(FormatTablesLeftNotice(record.text).c_str());
  } else if (ShowWaitPicture(record.text.c_str())) {
    const RECT r = GameViewArea();
    waitAnimation->MoveTo((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
    waitAnimation->Invalidate();
  }
  const std::string text = FormatTablesLeft(record.tablesPlaying, record.placesAdvance);
  if (text.empty() || !tablesLeftText) return;
  tablesLeftText->SetText(text.c_str());
  ShowAndRedraw(tablesLeftText);
}

// ---- the match begins, rounds ------------------------------------------------------

void CGameTableWnd::OnMatchBegin(const uint8_t*, uint32_t) {
  if (!waitAnimation) return;
  if (const plat::Hwnd main = app_ ? app_->GetMainWnd() : 0) plat::raise(main);
  SendMatchEvent(subSystem, kEventMatchBegins, 0);
  ClearSignUpScreen();
  // The wait picture comes back at the end of the group.
  ShowWaitAnimation(1);
  waitAnimation->Hide();
  HideObject(tablesLeftText);
  CViewObject::PlaySound("Snd_GameStart", 1, nullptr);
  beginGroup = BeginGroup();
  PlaceBoardOnView("animation_MatchBegin");
  NextGroup();
  const EngineEvent begun{GetId(), kTableEventMatchBegun, 0, 0};
  StartAlphaPulse(placedBoard, kBeginFadeStep, 0.0, kBeginFadeInterval, &begun);
  NextGroup();
  StartShowHide(waitAnimation, 1, nullptr);
  EndGroup();
}

void CGameTableWnd::ShowMatchRound() {
  HideMatchWaitUI();
  HidePlacedBoard();
  if (roundText && app_ && app_->GetMatchRound() > 0) {
    roundText->SetText(FormatMatchRound(app_->GetMatchRound()).c_str());
    ShowAndRedraw(roundText);
    const EngineEvent hide{roundText->GetId(), ORVALIS_EVENT_HIDE, 0, 0};
    StartWaitFrames(kRoundShownMs, &hide);
  }
  SendMatchEvent(gameView, kEventRoundBegins, 0);
  const EngineEvent later{GetId(), kTableEventRoundDelay, 0, 0};
  StartWaitFrames(kRoundDelayMs, &later);
}

void CGameTableWnd::OnRoundDelayElapsed() {
  if (!app_ || !app_->IsGamePlaying()) return;
  if (CGameChannel* channel = app_->GetGameChannel()) channel->Request201161();
}

void CGameTableWnd::OnReplayEvent3() { SendMatchEvent(gameView, kEventReplay3, 0); }
