// Operations of the game view that later topics build: each stands here as
// a do-nothing body until its topic's own file takes it over.
#include "table/game/game_view.h"

// ==== Start countdown, robot mode, deposit and helpers ============================
void CGameView::OnGameStarted(int32_t) {}
int32_t CGameView::CountReadyOthers() { return 0; }
void CGameView::LoadIdleKickTime() {}
void CGameView::ShowStartCountdown() {}
void CGameView::HideStartCountdown() {}
void CGameView::ClearReadyMarks() {}
void CGameView::EnterRobotMode() {}
void CGameView::OnThreeTickTimer() {}
void CGameView::AutoTakeDeposit() {}
void CGameView::OnSortToggle() {}
void CGameView::SortByType() {}
void CGameView::SortByValue() {}
void CGameView::SelectBigCards() {}
void CGameView::SelectByClass(int32_t) {}
void CGameView::ClearRaisedCards() {}
void CGameView::AutoSelectOnClick(CCardHandCtrl*) {}
void CGameView::SelectByOrder(int32_t) {}
void CGameView::SelectAfterBurn() {}
void CGameView::SelectAllOwnCards() {}
void CGameView::EnableOwnCards(int32_t) {}
void CGameView::SetViewRect(const RECT* rect) { CCardTableView::SetViewRect(rect); }
void CGameView::SetLayoutValues(int32_t width, int32_t height) {
  CCardTableView::SetLayoutValues(width, height);
}
void CGameView::ShowPassHint() {}
void CGameView::ShowChairCardsToLookers(const uint8_t*, uint32_t) {}
void CGameView::ShowChatAtBoard(const uint8_t*, uint32_t) {}
void CGameView::AutoPlayPace() {}
void CGameView::HideBoardEffects() {}
void CGameView::RefreshAllChairs() {}
void CGameView::UpdateHandCounts() {}


// ==== Turn clock, bidding, end of game, result board, counter =====================
