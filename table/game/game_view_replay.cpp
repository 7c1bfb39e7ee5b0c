// The game view under a replay: when the replay object sets its file's table
// up (at the start, at Reset and before a step back rebuilds the table from
// the file's records), everything the table showed goes, the chat with it,
// and the boards and the side bar show the file's players.
#include "engine/core/engine_event.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "panels/system_bar_host.h"
#include "table/game/game_app.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"

void CGameView::ArrangeTable2() {
  if (!IsReplaying()) {
    CCardTableView::ArrangeTable2();
    return;
  }
  CGameApp* app = GetApp();
  if (!app) return;
  if (DealAction) CancelAction(DealAction);
  DealAction = 0;
  CancelNextTurn();
  StopClock();
  HidePhaseControls(0);
  // The table state as before any record: the file's first record sets it.
  app->GetGameTableState().ResetTableRecord();
  if (Clock) Clock->SetValue(0);
  ResetDeal();
  ResetTable();
  ClearPlayMarks(-1);
  ShowPrompt(0, WaitBuyThreePrompt, 0);
  ShowPrompt(0, WaitTributePrompt, 0);
  ShowPrompt(0, WaitReturnPrompt, 0);
  ShowPrompt(0, WaitDeclarePrompt, 0);
  for (int32_t chair = 0; chair < kGameChairCount; ++chair)
    if (CGamePlayerBoard* board = GameBoardOfChair(chair)) {
      board->SetAutoPlay(0);
      board->SetOffline(0);
    }
  // The chat holds what the file's records write, from the first.
  if (CEngineObject* bar = app->GetSubSystem()) {
    EngineEvent clear{bar->GetId(), SYSTEMBAR_EVENT_CLEAR_CHAT, 0, 0};
    bar->OnEvent(&clear);
  }
  RefreshAllBoards();
  app->RefreshUserListBar();
  app->RefreshAdvertBar();
  ArrangeTable();
  PlaceGameClock();
}
