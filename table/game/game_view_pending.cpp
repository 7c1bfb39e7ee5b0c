// Operations of the game view that later topics build: each stands here as
// a do-nothing body until its topic's own file takes it over.
#include "table/game/game_view.h"

// ==== Play check, hints, own hand, turn buttons, auto-play ========================
int32_t* CGameView::GetGameStateArea() { return nullptr; }
int32_t* CGameView::GetChairEntry(int32_t) { return nullptr; }
int32_t CGameView::FindBeatingPlay(const int32_t*, int32_t, int32_t*, int32_t,
                                   const CardCombination*, CardCombination*, uint32_t,
                                   int32_t) {
  return 0;
}
void CGameView::UpdateThrowButton() {}
uint32_t CGameView::CheckSelectedPlay(const int32_t*, int32_t) { return 10100; }
void CGameView::OnHintButton() {}
void CGameView::HintLead() {}
void CGameView::SortHand(int32_t) {}
void CGameView::OnDragSelection() {}
void CGameView::ShowPlayButtons() {}
void CGameView::HidePlayButtons() {}
void CGameView::LayoutTurnButtons() {}
void CGameView::HideClock() {}
void CGameView::AutoPlayMove() {}
void CGameView::ShowRemainingCount(int32_t, int32_t) {}
void CGameView::RefreshAllBoards() { CCardTableView::RefreshAllBoards(); }
void CGameView::ShowStartButtonAgain() {}
void CGameView::ShowWaitSolo() {}
int32_t CGameView::ChooseAutoPlay() { return 0; }
void CGameView::OnUserLeft(const UserRecord* user) { CCardTableView::OnUserLeft(user); }

// ==== Session, round start, dealing, plays, passes, restore =======================
void CGameView::ShowRoundHeader() {}
void CGameView::ResetDeal() {}
void CGameView::ResetChairEntries() {}
void CGameView::StartDealing() {}
void CGameView::DealStep() {}
void CGameView::BeginPlay() {}
void CGameView::ShowSortButtons(int32_t) {}
void CGameView::OnPlayerThrow(const uint8_t*, uint32_t) {}
void CGameView::OnPlayerPass(const uint8_t*, uint32_t) {}
void CGameView::ShowPassMark(int32_t, uint32_t) {}
int32_t CGameView::CountBombs(const uint8_t*) { return 0; }
void CGameView::RestoreTableDisplay() {}
void CGameView::SetTurn(int32_t, int32_t) {}

// ==== Turn clock, bidding, end of game, result board, counter =====================

// ==== Buy-three, tribute, return of tribute =======================================
void CGameView::SendBuyThree() {}
void CGameView::SendBuyThreeDone() {}
void CGameView::OnBuyThree(const uint8_t*, uint32_t) {}
void CGameView::OnTribute(const uint8_t*, uint32_t) {}
void CGameView::OnReturnTribute(const uint8_t*, uint32_t) {}
bool CGameView::SendTribute(int32_t) { return false; }
void CGameView::SendNextTribute(const int32_t*) {}
void CGameView::StartReturnTribute(const int32_t*) {}
void CGameView::ShowReturnTributeBoard(int32_t, int32_t, int32_t) {}
void CGameView::ShowReturnButton(int32_t) {}
bool CGameView::IsAnyCardMoving() { return false; }
void CGameView::ShowPrompt(int32_t, CImageObject*, int32_t) {}
