// The game view's answers to its control events: this game's ids, from the
// buttons, the cards, the mouse catcher and the flow's own timed events,
// each to its step; every other id to the framework.
#include <cstring>
#include <span>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/image_object.h"
#include "engine/core/input_module.h"
#include "engine/render/music_module.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "net/game_request_client.h"
#include "shell/game_table_wnd.h"
#include "table/game/card_names.h"
#include "table/game/game_app.h"
#include "table/game/game_set_board.h"
#include "table/game/game_view.h"
#include "table/game/view_helpers.h"

namespace {

void PutWord(uint8_t* body, size_t word, int32_t value) {
  std::memcpy(body + 4 * word, &value, 4);
}

}  // namespace

bool CGameView::IsOwnCard(const CCardHandCtrl* card) {
  return card && card->ownerChair == OwnChair();
}

CCardHandCtrl* CGameView::CardOfParam(uintptr_t p1) {
  for (CCardHandCtrl* card : Cards)
    if (card && reinterpret_cast<uintptr_t>(card) == p1) return card;
  return nullptr;
}

uint32_t CGameView::OnControlEvent(EngineEvent* event) {
  if (!event) return 0;
  CCardHandCtrl* card = nullptr;
  switch (event->id) {
    case kViewEventSettings: ToggleSettingsBoard(); return 1;
    case kViewEventAutoPlayClick: {
      const auto* mouse = reinterpret_cast<const MouseState*>(event->p2);
      // The catcher hears every press: one over a box, a board or a button
      // (取消托管 itself) answers that object only, else a box's 取消 would
      // end automatic play and 取消托管 would send its message twice.
      if (!AutoPlayOn || !mouse || mouse->hover != 0) return 1;
      RECT view;
      GetGameViewRect(&view);
      if (PtInRect(view, mouse->x, mouse->y)) OnAutoPlayButton();
      return 1;
    }
    case kCardEventLeftDown: OnCardLeftDown(CardOfParam(event->p1)); return 1;
    case kCardEventLeftUp: OnCardLeftUp(CardOfParam(event->p1)); return 1;
    case kCardEventRightDown:
      if (ReturnButton && ReturnButton->IsVisible() && ReturnButton->IsInputEnabled())
        SendReturnTribute();
      else
        OnThrowButton();
      return 1;
    case kViewEventTableRightDown: {
      const auto* mouse = reinterpret_cast<const MouseState*>(event->p2);
      if (mouse && mouse->hover == 0) {
        DeselectAll();
        AfterSelectionChange();
      }
      return 1;
    }
    case kCardEventEnter: OnCardMouseEnter(CardOfParam(event->p1)); return 1;
    case kCardEventLeave: OnCardMouseLeave(CardOfParam(event->p1)); return 1;
    case kViewEventBidFirst:
    case kViewEventBidFirst + 1:
    case kViewEventBidFirst + 2:
      ShowBidButtons(0);
      OnBidButton(0, int32_t(event->id - kViewEventBidFirst + 1));
      return 1;
    case kViewEventBidLast:
      ShowBidButtons(0);
      OnBidButton(1, 0);
      return 1;
    case kGameEventCardCounter: PlaceCardCounter(); return 1;
    case kGameEventSortToggle: OnSortToggle(); return 1;
    case kGameEventBuyThreeShown:
      StepNumber = int32_t(event->p1) + 1;
      SendBuyThreeDone();
      EndPrePhase(kPhaseBuyThreeShown, PrePhaseRecord[2]);
      return 1;
    case kGameEventCardArrived: OnCardArrived(CardOfParam(event->p1)); return 1;
    case kGameEventPaidCardArrived: {
      // The landing of a flight that a newer payment of the card took over
      // is that payment's to make.
      auto* paid = dynamic_cast<CCardSprite*>(CardOfParam(event->p1));
      if (paid && (!paid->paymentInFlight || paid->paymentSerial != event->p2)) return 1;
      if (paid) paid->paymentInFlight = false;
      if ((card = paid)) {
        card->faceUp = IsOwnCard(card) && !IsLooker() ? 1 : 0;
        card->ShowPanel(true);
        card->state = kCardInHand;
        card->raised = 1;
        card->Draw();
      }
      return 1;
    }
    case kGameEventTributeChoice:
      StepNumber = int32_t(event->p1) + 1;
      OnTributeChoice();
      return 1;
    case kGameEventTributeShown: return OnTributeShown();
    case kGameEventReturnShown: return OnReturnShown();
    case kGameEventRevolutionLine:
      if (CGameApp* app = GetApp()) app->ShowSystemText("\r\n响应GAME_MSG_GEMING!");
      return 1;
    case kGameEventNoRevolutionLine:
      if (CGameApp* app = GetApp()) app->ShowSystemText("\r\n响应GAME_MSG_NOTGEMING!");
      return 1;
    case kGameEventStart: OnStartButton(); return 1;
    case kGameEventNothing: return 1;
    case kGameEventNextTurn: {
      NextTurnAction = 0;
      // The lead comes only while play goes on: a game that ended in the
      // wait has no next turn.
      CGameTableState* state = TableState();
      if (!state || !(state->GetPhaseFlags() & (kPhasePlay | kPhaseBurn))) return 1;
      if (int32_t* area = GetGameStateArea()) area[0] = -1;
      ClearPlayMarks(-1);
      if (Clock && !IsReplaying()) {
        Clock->Show();
        Clock->Invalidate();
      }
      SetTurn(int32_t(event->p1), int32_t(event->p2));
      UpdateTurnPrompt();
      return 1;
    }
    case kGameEventBuyThree: SendBuyThree(); return 1;
    case kGameEventCountdownTick:
      if (CountdownRemaining > 0) {
        --CountdownRemaining;
        if (CountdownDigits) CountdownDigits->AddValue(-1);
      } else {
        CancelAction(CountdownTickAction);
        if (CountdownDigits) {
          CountdownDigits->Hide();
          CountdownDigits->Invalidate();
        }
        CountdownTickAction = 0;
      }
      return 1;
    case kGameEventCountdownExpired:
      CancelAction(CountdownExpiryAction);
      if (CGameApp* app = GetApp()) {
        // The connection closes before the box, which waits for the player.
        app->CloseConnection();
        app->ShowMsgBox2(kCountdownExpiredText, 5, 0x30, "wzf抱歉");
      }
      return 1;
    case kGameEventDepositCheck:
      if (!AutoPlayEngaged) CancelAction(DepositCheckAction);
      if (CGameApp* app = GetApp(); app && !app->IsGamePlaying() && !DepositChecked)
        AutoTakeDeposit();
      return 1;
    case kGameEventKeepAlive:
      if (CGameApp* app = GetApp())
        if (auto* requester = dynamic_cast<CGameRequester*>(app->GetGameChannel()))
          requester->SendKeepAlive();
      return 1;
    case kGameEventThreeTick: OnThreeTickTimer(); return 1;
    case kGameEventDeclareYes:
    case kGameEventDeclareNo:
      if (!IsLooker()) SendDeclare(event->id == kGameEventDeclareYes ? 1 : 0);
      return 1;
    case kGameEventRevolutionYes:
    case kGameEventRevolutionNo:
      if (!IsLooker()) SendRevolution(event->id == kGameEventRevolutionYes ? 1 : 0);
      return 1;
    case kGameEventClaimLeadYes:
    case kGameEventClaimLeadNo:
      if (!IsLooker()) SendClaimLead(event->id == kGameEventClaimLeadYes ? 1 : 0);
      return 1;
    case kGameEventYield: OnYieldButton(); return 1;
    case kGameEventBurn: OnBurnYes(); return 1;
    case kGameEventNoBurn: OnBurnNo(); return 1;
    case kGameEventReturnTribute: SendReturnTribute(); return 1;
    case kGameEventSortType: SortByType(); return 1;
    case kGameEventClass1:
    case kGameEventClass2:
    case kGameEventClass3: SelectByClass(int32_t(event->id - kGameEventClass1 + 1)); return 1;
    case kGameEventSortValue: SortByValue(); return 1;
    case kGameEventBigCards: SelectBigCards(); return 1;
    case kViewEventMoveResult: {
      // The result board dragged over a chat bubble moves the bubble aside.
      const uint32_t handled = CCardTableView::OnControlEvent(event);
      KeepChatBubblesClear();
      return handled;
    }
    default: break;
  }
  return CCardTableView::OnControlEvent(event);
}

// ---- the cards -------------------------------------------------------------------------

void CGameView::OnCardLeftDown(CCardHandCtrl* card) {
  if (!card || card->state != kCardInHand || !IsOwnCard(card) || IsLooker() || IsReplaying())
    return;
  CGameTableState* state = TableState();
  if (state && state->GetFinishAnnounced(OwnChair()) != 0) return;
  DragAnchor = card->seat == 0 && card->state == kCardInHand ? card->rowIndex : -1;
}

void CGameView::OnCardLeftUp(CCardHandCtrl* card) {
  if (!card || card->state != kCardInHand || !IsOwnCard(card) || IsLooker() || IsReplaying())
    return;
  AutoSelectOnClick(card);
  OnOwnCardsSwept();
}

void CGameView::OnCardMouseEnter(CCardHandCtrl* card) {
  if (!card || card->seat != 0 || card->state != kCardInHand) return;
  SetCursorObject(HandCursor);
  if (!IsOwnCard(card) || card->hover == 1) return;
  for (CCardHandCtrl* other : Cards) {
    if (!other || other == card || !IsOwnCard(other) || other->state != kCardInHand ||
        other->hover != 1)
      continue;
    other->hover = 0;
    other->Draw();
  }
  // A card lifted a moment ago is still under the pointer that lifted it.
  if (uint32_t(GetTime() - card->raiseTime) > kHoverDelayMs) card->hover = 1;
  card->Draw();
}

void CGameView::OnCardMouseLeave(CCardHandCtrl* card) {
  if (!card) return;
  SetCursorObject(ArrowCursor);
  card->hover = 0;
  card->Draw();
}

void CGameView::OnCardArrived(CCardHandCtrl* card) {
  if (!card) {
    // The end of a tribute or return payment names no card: its cards have
    // landed one by one, and the hands they left and joined are laid out
    // again, so that no card keeps the place and row number it flew with.
    for (int32_t chair = 0; chair < kGameChairCount; ++chair) LayoutHandOfChair(chair);
    ArrangeOwnHand(SortMode);
    return;
  }
  card->faceUp = IsOwnCard(card) && !IsLooker() ? 1 : 0;
  card->ShowPanel(true);
  card->state = kCardInHand;
  card->raised = 1;
  for (int32_t chair = 0; chair < kGameChairCount; ++chair) LayoutHandOfChair(chair);
  ArrangeOwnHand(1);
}

// ---- tribute and return steps ----------------------------------------------------------

uint32_t CGameView::OnTributeShown() {
  if (IsAnyCardMoving()) {
    const EngineEvent again{GetId(), kGameEventTributeShown, 0, 0};
    StartWaitFrames(kTributeRepostMs, &again);
    return 0;
  }
  CGameTableState* state = TableState();
  const int32_t kind = TributeRecord[2], chair = TributeRecord[1];
  const int32_t f = TributeRecord[8], g = TributeRecord[15];
  if (!state || kind < 2) return 1;
  // A payment whose display ends after the tribute phase (the server has
  // gone on to the questions or to play, or the game has ended) hands on
  // nothing: what came since has its own turn.
  if (!(state->GetPhaseFlags() & kPhaseTribute) ||
      (state->GetPhaseFlags() & kQuestionOrPlayPhases))
    return 1;
  // The prompt and the clock moved on when the notice came (ShowPaymentDue);
  // here the own player acts, once the cards have landed, on what is still
  // owed: a payment or return the server made meanwhile is not made again.
  const bool still_owed = PaymentDueChair == chair;
  if (g != 0) {
    // The tribute is over and nothing is returned: the 宣点 question opens.
    EndPrePhase(kPhaseTribute, chair);
    return 1;
  }
  if (f == 0) {
    if (still_owed && PaymentDueKind == kPaymentTribute) {
      state->SetActingChair(chair);
      SendNextTribute(TributeRecord);
    }
    return 1;
  }
  state->ClearPhaseFlags(kPhaseTribute);
  if (Visible(WaitTributePrompt)) ShowPrompt(0, WaitTributePrompt, 0);
  state->AddPhaseFlags(kPhaseReturnTribute);
  if (still_owed && PaymentDueKind == kPaymentReturn) {
    state->SetActingChair(chair);
    StartReturnTribute(TributeRecord);
  }
  return 1;
}

uint32_t CGameView::OnReturnShown() {
  // A return that lands before the tribute's own step has run (a quick
  // receiver) waits for it: that step opens the return phase this one ends.
  CGameTableState* pending = TableState();
  if (IsAnyCardMoving() || (pending && (pending->GetPhaseFlags() & kPhaseTribute))) {
    const EngineEvent again{GetId(), kGameEventReturnShown, 0, 0};
    StartWaitFrames(kReturnRepostMs, &again);
    return 0;
  }
  CGameTableState* state = TableState();
  const int32_t kind = ReturnTributeRecord[17], chair = ReturnTributeRecord[13];
  const int32_t count = ReturnTributeRecord[14], done = ReturnTributeRecord[22];
  if (!state) return 1;
  // The same for a return shown after the server's questions began, or
  // after the game ended.
  if (state->GetPhaseFlags() & kQuestionOrPlayPhases)
    state->ClearPhaseFlags(kPhaseTribute | kPhaseReturnTribute);
  if (!(state->GetPhaseFlags() & kPhaseReturnTribute)) {
    HidePhaseControls(state->GetPhaseFlags());
    return 1;
  }
  if (kind < 6 || done != 0) {
    EndPrePhase(kPhaseReturnTribute, chair);
    return 1;
  }
  // The prompt and the clock went to the next returner when the notice
  // came; the own player's board and button open now that the cards have
  // landed, while that return is still owed.
  if (chair == OwnChair() && OwnReturnDue() && !Visible(ReturnButton)) {
    state->SetActingChair(chair);
    if (CGameApp* app = GetApp()) app->FlashMainWindow();
    ShowPrompt(0, WaitReturnPrompt, 0);
    ShowReturnTributeBoard(1, kind, count);
    DeselectAll();
    EnableOwnCards(1);
    ShowReturnButton(1);
  }
  return 1;
}

void CGameView::OnTributeChoice() {
  if (OwnChair() != PrePhaseRecord[2]) return;
  for (int32_t kind = 2; kind <= 5; ++kind) {
    if (PrePhaseRecord[kind + 4] != 0) {
      SendTribute(kind);
      return;
    }
  }
}

void CGameView::EndPrePhase(int32_t phase_bit, int32_t chair) {
  CGameTableState* state = TableState();
  // The phase that ends is the one given: after a return of tribute without
  // a buy-three the 宣点 question must still open.
  if (!state || !(state->GetPhaseFlags() & phase_bit)) return;
  state->ClearPhaseFlags(phase_bit);
  HidePhaseControls(state->GetPhaseFlags());
  // The server's notices may have gone past the 宣点 question while this
  // client still showed the phase (the server answers for a chair it plays):
  // the question is not opened again, nor the turn taken back.
  if (state->GetPhaseFlags() & (kQuestionOrPlayPhases & ~kPhaseDeclare)) return;
  state->AddPhaseFlags(kPhaseDeclare);
  state->SetActingChair(chair);
  SetTurn(OwnChair(), state->GetDefaultTurnSeconds());
  if (CGameApp* app = GetApp()) app->FlashMainWindow();
  DeselectAll();
  ShowPrompt(1, WaitDeclarePrompt, 1);
  if (!OwnDeclared) ShowDeclareBoard(1);
  if (!AutoPlayOn && AutoPlayEngaged) OnAutoPlayButton();
}

// ---- buttons ---------------------------------------------------------------------------

void CGameView::OnStartButton() {
  HideStartCountdown();
  if (Visible(ResultBoard)) OnCloseResultButton();
  CCardTableView::OnStartButton();
  if (CGameTableState* state = TableState()) state->SetChairReady(OwnChair());
  if (AutoPlayEngaged && !AutoPlayOn) OnAutoPlayButton();
}

void CGameView::ApplySoundSwitch() {
  CGameApp* app = GetApp();
  CMusicModule* music = GetMusicModule();
  if (app && music) {
    // "SoundEffect" set means silence (the module's option disables the
    // effects); the background music plays by its own switch, so the
    // option is cleared around its call.
    const uint32_t effects_off = app->IsSoundOff() != 0 ? 1 : 0;
    music->SetOption(effects_off);
    if (app->settings.Music) {
      if (!music->IsPlaying(0)) {
        music->SetOption(0);
        music->PlaySoundByName("default", 10000, nullptr);
        music->SetOption(effects_off);
      }
    } else {
      music->SetOption(0);
      music->FreeSound("default");
      music->SetOption(effects_off);
    }
  }
  if (Visible(AutoPlayButton)) {
    if (SmallHintButton) {
      SmallHintButton->Hide();
      SmallHintButton->Invalidate();
    }
    CButtonControl* probe = app && app->GetLikeReMaind() ? PassButton : HintButton;
    if (Visible(probe)) LayoutTurnButtons();
  }
}

void CGameView::OnYieldButton() {
  if (IsLooker() || !YieldButton || !YieldButton->IsVisible() || !YieldButton->IsInputEnabled())
    return;
  HideTurnButtons();
  DeselectAll();
  CGameApp* app = GetApp();
  if (!app) return;
  uint8_t body[kYieldRequestBytes] = {};
  PutWord(body, 0, int32_t(app->GetUserId()));
  PutWord(body, 1, int32_t(app->GetRoomId()));
  PutWord(body, 2, int32_t(app->GetMyChair()));
  PutWord(body, 3, int32_t(app->GetTableNo()));
  const int32_t* area = GetGameStateArea();
  PutWord(body, 4, area ? area[0] : -1);
  PutWord(body, 10, 1);
  // The pass request's record with word 10 set; the reply is not used.
  static_assert(kYieldRequestBytes == kPassRecordBytes);
  if (auto* client = dynamic_cast<CGameRequestClient*>(app->GetGameChannel())) {
    std::string err;
    client->Request223000(err, std::span<const uint8_t, kYieldRequestBytes>(body));
  }
}

bool CGameView::SendBurnChoice(int32_t choice) {
  const BurnRequest body{OwnChair(), choice, LastPlay[3]};
  return SendGameMessage(kGameMessageBurn, sizeof body, &body, 0) != 10100;
}

bool CGameView::OnBurnYes() { return !IsLooker() && SendBurnChoice(1); }

bool CGameView::OnBurnNo() { return !IsLooker() && SendBurnChoice(0); }

void CGameView::SendReturnTribute(const char* how) {
  if (IsLooker()) return;
  const int32_t own = OwnChair();
  int32_t codes[49];
  int32_t n = 0;
  for (CCardHandCtrl* card : Cards) {
    if (n >= 49) break;
    if (!card || card->state != kCardInHand || card->ownerChair != own || !card->raised ||
        card->code == -1)
      continue;
    codes[n++] = card->code;
  }
  CGameTableState* state = TableState();
  // The request has ten card places: a record asking for more sends nothing.
  if (n == 0 || n != ReturnTributeRecord[14] || n > kReturnCardPlaces || !state ||
      !(state->GetPhaseFlags() & kPhaseReturnTribute))
    return;
  const int32_t receiver = ReturnTributeRecord[15], kind = ReturnTributeRecord[17];
  const ReturnTributeRequest body = MakeReturnTributeRequest(own, codes, n, receiver, kind);
  SendingReturn = true;
  const uint32_t result = SendGameMessage(kGameMessageReturnTribute, sizeof body, &body, 1);
  SendingReturn = false;
  // One line in the daily log: the cards sent and the server's answer.
  std::string cards;
  for (int32_t i = 0; i < n; ++i) cards += (i ? ", " : "") + LogCardName(codes[i]);
  WriteGameLog("own return sent %s: %s to chair %d, kind %d, server answer %u", how,
               cards.c_str(), int(receiver), int(kind), unsigned(result));
  // A failed send (10100) keeps the button as a refusal (0) does, so the
  // player can try again.
  if (result != 0 && result != 10100) ShowReturnButton(0);
}

void CGameView::ToggleSettingsBoard() {
  if (!SettingsBoard) return;
  if (!SettingsBoard->IsVisible()) {
    SettingsBoard->SetZ(kSettingsBoardDepth);
    SettingsBoard->Show();
  } else {
    SettingsBoard->Hide();
  }
  SettingsBoard->Invalidate();
  KeepChatBubblesClear();
}
