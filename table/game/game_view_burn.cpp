// Burning (烧) during play: the server asks the players who may burn the
// play just made, each answers with the 烧 / 不烧 buttons, and one notice per
// answer tells the table who burned whose play and who plays next.
#include <cstdio>

#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "net/net_log.h"
#include "table/game/game_app.h"
#include "table/game/game_view.h"
#include "net/markup_escape.h"
#include "table/game/view_helpers.h"

namespace {

// The phase flags after a burn answer: a game under way, in play.
constexpr int32_t kPhaseAfterBurn = 0x101;

}  // namespace

void CGameView::OnBurnAsk(const uint8_t* body, uint32_t length) {
  BurnAskNotice n;
  if (!ReadGameBody(body, length, n)) {
    LogPrintf("burn ask dropped: %u bytes, %zu needed", unsigned(body ? length : 0), sizeof n);
    return;
  }
  if (!IsMessageChair(n.playChair)) {
    LogPrintf("burn ask dropped: chair %d", int(n.playChair));
    return;
  }
  for (int32_t c = 0; c < kGameChairCount; ++c) MayBurn[c] = n.mayBurn[c];
  const int32_t own = OwnChair();
  CGameTableState* state = TableState();
  // The player whose play is at stake is never asked, whatever the flags say.
  if (state && IsMessageChair(own) && MayBurn[own] != 0 && !IsLooker() && n.playChair != own) {
    SetTurn(own, state->GetDeclareSeconds());
    ShowBurnButtons(1);
    return;
  }
  ParkClock();
}

void CGameView::OnBurn(const uint8_t* body, uint32_t length) {
  BurnNotice n;
  if (!ReadGameBody(body, length, n)) {
    LogPrintf("burn notice dropped: %u bytes, %zu needed", unsigned(body ? length : 0),
              sizeof n);
    return;
  }
  const int32_t own = OwnChair();
  if (n.undecided != 0) {
    // Others still answer: only the own buttons may go.
    if (!IsMessageChair(own) || n.stillToAnswer[own] == 0) HideBurnButtons();
    return;
  }
  CGameTableState* state = TableState();
  if (!state) return;
  if (!IsMessageChair(n.nextChair) || (n.burned != 0 && !IsMessageChair(n.chair))) {
    LogPrintf("burn notice dropped: chair %d, next %d", int(n.chair), int(n.nextChair));
    return;
  }
  HideBurnButtons();
  int32_t* area = GetGameStateArea();
  const int32_t play_seconds = state->GetTurnSeconds();
  if (n.burned != 0) {
    state->SetActingChair(n.nextChair);
    const int32_t stake = area ? area[0] : -1;
    for (int32_t c = 0; c < kGameChairCount; ++c)
      if (c != stake) ClearPlayMarks(c);
    if (CGamePlayerBoard* board = GameBoardOfChair(n.chair)) board->PlayBurnAnimation();
    PlaySound("烧牌声", 1, nullptr);
    if (CGameApp* app = GetApp()) {
      const std::string burner = app->GetChairDisplayName(n.chair);
      const std::string burned = app->GetChairDisplayName(stake);
      if (n.lifted != 0)
        app->ShowSystemText(
            MarkupLine("【解烧】<c=%d>%s<c=0>解烧!\r\n", int(kNameColour), burned).c_str());
      app->ShowSystemText(MarkupLine("【烧牌】<c=%d>%s<c=0>烧<c=%d>%s<c=0>的牌!\r\n",
                                     int(kNameColour), burner, int(kNameColour), burned)
                              .c_str());
    }
    BurnChair = n.chair;
    state->SetPhaseFlags(kPhaseAfterBurn);
    ClearPlayMarks(own);
    if (n.nextChair == own && !IsLooker()) {
      if (CGameApp* app = GetApp()) app->FlashMainWindow();
      SetTurn(n.nextChair, play_seconds);
      // The own cards stay enabled: the burner plays next and must be able
      // to pick cards.
      UpdateTurnPrompt();
    } else {
      SetTurn(n.nextChair, play_seconds);
    }
    return;
  }
  // Nobody burned.
  if (n.clearTable == 1 && area) area[0] = -1;
  state->SetActingChair(n.nextChair);
  state->SetPhaseFlags(kPhaseAfterBurn);
  ClearPlayMarks(n.nextChair);
  SetTurn(n.nextChair, play_seconds);
  UpdateTurnPrompt();
}

void CGameView::ShowBurnButtons(int32_t show) {
  // A replay asks nobody anything: the choice stays hidden.
  if (IsReplaying()) show = 0;
  if (!show) {
    HideBurnButtons();
    return;
  }
  if (IsLooker()) return;
  if (CGameApp* app = GetApp()) app->FlashMainWindow();
  if (CGamePlayerBoard* board = GameBoardOfChair(OwnChair())) {
    board->ShowPassMark(0);
    board->ShowGiveUpMark(0);
  }
  for (CButtonControl* button : {BurnButton, NoBurnButton}) {
    if (!button) continue;
    button->Show();
    button->Invalidate();
  }
  // Either side of the table's centre, where the turn buttons stand.
  RECT r;
  GetViewRect(&r);
  const int32_t cx = r.left + (r.right - r.left) / 2;
  const int32_t y0 = r.bottom - GetIntSetting(kLayoutBigCardHeight) -
                     GetIntSetting(kLayoutBoardHeight) - 30 -
                     (PassButton ? int32_t(PassButton->GetHeight() / 2) : 0);
  PlaceBurnButtons(cx, y0);
}

void CGameView::HideBurnButtons() {
  for (CButtonControl* button : {BurnButton, NoBurnButton}) {
    if (!button) continue;
    button->Hide();
    button->Invalidate();
  }
}

void CGameView::ClearTableCards(int32_t chair) {
  CCardTableView::ClearTableCards(chair);
  for (int32_t c = 0; c < kGameChairCount; ++c) {
    if (chair != -1 && c != chair) continue;
    if (CGamePlayerBoard* board = GameBoardOfChair(c)) {
      board->ShowPassMark(0);
      board->ShowGiveUpMark(0);
    }
  }
}
