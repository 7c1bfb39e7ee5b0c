// The card-table view's answers to control events: the dispatcher, card
// selection with the mouse, the framework's button handlers (select, sort,
// auto-play, bid, close and continue) and the portrait beside the result
// board.
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "net/game_request_client.h"
#include "net/table_notify_handler.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "shell/card_game_app.h"
#include "shell/game_table_wnd.h"
#include "shell/hall_records.h"
#include "shell/tiny_global.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/player_board.h"

namespace {

// Passed as a type bit to RaiseCombinationType when the bombs button is pressed; RaiseSelection is
// its one user here.
constexpr uint32_t kTypeFourJokers = 0x80000;
// The notification that carries game messages, which a reply is handled as.
constexpr uint32_t kGameMessageNotice = 229500;
// Takes exactly one int, the seconds left. OnAutoPlayButton formats it into a 128-byte buffer, so
// a longer text would be cut there.
constexpr const char* kAutoPlayLockLine =
    " <z=tv系统通知> #b您还需要%d秒才能再次开启托管功能!\r\n";

// Null is accepted because callers pass objects that may not have been created yet; the portrait,
// for one, exists only after the first ShowPortrait.
void HideAndRedraw(CEngineObject* object) {
  if (!object) return;
  object->Hide();
  object->Invalidate();
}

// Only a cast: the result means something just for events whose p2 carries a mouse record, and it
// is null when p2 is 0, so users test it before reading.
const MouseState* MouseOf(const EngineEvent* event) {
  return reinterpret_cast<const MouseState*>(event->p2);
}

}  // namespace

// ---- the dispatcher ------------------------------------------------------------------

uint32_t CCardTableView::OnControlEvent(EngineEvent* event) {
  // Handled ids answer 1, whereas the card and button groups and the base class supply their own
  // return value.
  if (!event) return 1;
  const uint32_t id = event->id;
  // The two id ranges are tested ahead of the switch, so a case added below for an id inside
  // either range would never be reached.
  if (id >= kViewEventCardFirst && id <= kViewEventCardLast) return OnCardAreaEvent(event);
  if (id >= kViewEventThrow && id <= kViewEventButtonLast) return OnButtonEvent(event);
  if (id == kViewEventPassShortcut) return OnPassShortcut(event);
  // p1 is a user record only for the four entered and left events. Others carry a number there,
  // such as the character of the portrait event, so this pointer must not be read before the id is
  // known.
  const auto* user = reinterpret_cast<const UserRecord*>(event->p1);
  switch (id) {
    case kViewEventArrangeTable: ArrangeTable(); break;
    case kViewEventArrangeTable2: ArrangeTable2(); break;
    case kViewEventStart: OnStartButton(); break;
    case kViewEventLookOnAnswer: AnswerLookOnRequest(int32_t(event->p1), int32_t(event->p2)); break;
    case kViewEventRefreshAllBoards: RefreshAllBoards(); break;
    case kViewEventRefreshSeatedBoards: RefreshSeatedBoards(); break;
    case kViewEventRefreshSeatedBoards2: RefreshSeatedBoards2(); break;
    case kViewEventUserEntered: OnUserEntered(user); break;
    case kViewEventLookerEntered: OnLookerEntered(user); break;
    case kViewEventUserLeft: OnUserLeft(user); break;
    case kViewEventLookerLeft: OnLookerLeft(user); break;
    case kViewEventRandomTable: OnRandomTable(); break;
    case kViewEventMovedToTable: OnMovedToTable(); break;
    case kViewEventMatchStandings: RefreshMatchStandings(); break;
    case kViewEventRefreshOwnBoard: RefreshOwnBoard(); break;
    case kViewEventRedrawOwnPlate: RedrawOwnPlate(); break;
    case kViewEventStopClock: StopTurnClock(); break;
    case kViewEventSettings: break;
    case kViewEventSoundSwitch: ApplySoundSwitch(); break;
    case kViewEventChangeTable: RequestTableChange(); break;
    case kViewEventTableTransfer: Request201302(); break;
    case kViewEventDealStep: DealStep(); break;
    case kViewEventClockTick: OnClockTimeout(); break;
    case kViewEventMoveResult:
      // The drag record's movement since the last drag event.
      if (ResultBoard && event->p2) {
        ResultBoard->MoveBy(MouseOf(event)->dx, MouseOf(event)->dy);
        ResultBoard->Invalidate();
      }
      break;
    case kViewEventGameCleared: ClearTableAfterGame(); break;
    case kViewEventAutoPlayClick: OnClickWhileAutoPlay(MouseOf(event)); break;
    case kViewEventShowPortrait: ShowPortrait(int32_t(event->p1)); break;
    case kViewEventHidePortrait:
      HideAndRedraw(PortraitCanvas);
      break;
    default:
      // Ids that the view does not know go on to the base class, and its answer is returned
      // unchanged.
      return CGameClientBase::OnPlatformNotify(event);
  }
  return 1;
}

// A click inside the game view ends auto-play: since AutoPlayOn is set, OnAutoPlayButton can only
// take its switch-off branch. Clicks with a nonzero hover are ignored. The right and bottom edges
// lie outside, so in a view from 0 to 800 x = 799 counts and x = 800 does not.
void CCardTableView::OnClickWhileAutoPlay(const MouseState* mouse) {
  if (!AutoPlayOn || !mouse || mouse->hover != 0) return;
  RECT view;
  GetGameViewRect(&view);
  const bool inside = mouse->x >= view.left && mouse->x < view.right && mouse->y >= view.top &&
                      mouse->y < view.bottom;
  if (inside) OnAutoPlayButton();
}

// The canvas is built on the first call and reused afterwards. Its position and depth are taken
// from the result board at that moment only, so the board has to exist first and later calls just
// change the picture.
void CCardTableView::ShowPortrait(int32_t character) {
  if (!ResultBoard) return;
  if (!PortraitCanvas) {
    PortraitCanvas = CreateCanvas(kPortraitWidth, kPortraitHeight, 0xFF00FF);
    if (!PortraitCanvas) return;
    // This is the same value as the one given to CreateCanvas above; the two have to change
    // together.
    PortraitCanvas->SetColourKey(0xFF00FF);
    PortraitCanvas->MoveTo(ResultBoard->GetLeft() - 67, ResultBoard->GetY());
    PortraitCanvas->SetZ(ResultBoard->GetZ());
    ResultBoard->AddChild(PortraitCanvas, kPortraitLink);
  }
  const std::string key = GetCharacterPicture(character, 3);
  const ImageFrameRecord picture = LoadResource(key.c_str(), 0);
  // Cleared first so that nothing of the previous character stays behind. When the picture can't
  // be loaded, the canvas is shown empty.
  PortraitCanvas->Clear();
  if (picture.image) PortraitCanvas->DrawImage(&picture, 0, 0, -1, -1, 0.0, 1.0);
  PortraitCanvas->Show();
  PortraitCanvas->Invalidate();
}

// ---- cards ------------------------------------------------------------------------------

CCardHandCtrl* CCardTableView::CardOfEvent(const EngineEvent* event) {
  // p1 names one of the view's own cards or nothing: it is compared, never
  // followed, until found among them.
  if (!event->p1) return nullptr;
  for (CCardHandCtrl* card : Cards)
    if (card && reinterpret_cast<uintptr_t>(card) == event->p1) return card;
  return nullptr;
}

// The gate for marking cards: a null card, another player's card, a looker and a replay are all
// refused. HoverCard does not go through it.
bool CCardTableView::IsOwnHandCard(const CCardHandCtrl* card) {
  return card && card->state == 1 && card->ownerChair == OwnChair() && !IsLooker() &&
         !IsReplaying();
}

// A selection takes three steps: the press sets DragAnchor and marks one card, each drag event
// rewrites the marks through SweepSelection, and the release turns the marks into raised or
// lowered cards through ApplyMarks. An event for a card that may not be marked returns 0.
uint32_t CCardTableView::OnCardAreaEvent(EngineEvent* event) {
  CCardHandCtrl* card = CardOfEvent(event);
  const MouseState* mouse = MouseOf(event);
  switch (event->id) {
    case kCardEventLeftDown:
      if (!IsOwnHandCard(card)) return 0;
      // A press on a card at another seat value leaves no anchor; SweepSelection then takes the
      // first dragged card as the anchor.
      if (card->seat == 0) {
        DragAnchor = card->rowIndex;
        card->marked = 1;
      } else {
        DragAnchor = -1;
      }
      return 1;
    case kCardEventLeftUp:
      if (!IsOwnHandCard(card)) return 0;
      ApplyMarks();
      return 1;
    case kCardEventRightDown:
      // A right press on a card acts as the throw button, and which card was hit plays no part.
      OnThrowButton();
      return 1;
    case kCardEventDrag:
      if (!IsOwnHandCard(card) || card->seat != 0 || !mouse) return 0;
      SweepSelection(card, mouse);
      return 1;
    case kViewEventTableRightDown:
      // A right press on the table drops the whole selection, but only when the record's hover is
      // 0.
      if (mouse && mouse->hover == 0) {
        ClearSelection();
        AfterSelectionChange();
      }
      return 1;
    case kCardEventEnter:
      return card ? HoverCard(card) : 0;
    case kCardEventLeave:
      // Undoes what HoverCard did. No ownership test is made, so the arrow cursor comes back for
      // whichever of the view's cards was left.
      if (card) {
        SetCursorObject(ArrowCursor);
        card->hover = 0;
        card->Draw();
      }
      return 1;
    default:
      return 1;
  }
}

// Works in two passes over the player's hand: the first finds the card under the pointer, the
// second marks everything between it and the anchor. With the anchor at 3 and the pointer on card
// 7, cards 3 to 7 are marked; moving back to card 5 clears 6 and 7, because every hand card is
// rewritten each time.
void CCardTableView::SweepSelection(CCardHandCtrl* card, const MouseState* mouse) {
  const int32_t own = OwnChair();
  int32_t largest = -1;
  int32_t hit = -1;
  // A starting depth below that of the cards; a card at -1000 or lower could not be hit.
  double best_depth = -1000.0;
  for (CCardHandCtrl* c : Cards) {
    if (!c || c->ownerChair != own || c->state != 1) continue;
    if (c->rowIndex > largest) largest = c->rowIndex;
    const double x = mouse->x;
    // Only x is compared, so the pointer may wander above or below the row. Where cards overlap,
    // several contain the same x and the one with the greatest z wins.
    if (c->GetLeft() <= x && x < c->GetRight() && c->GetZ() > best_depth) {
      best_depth = c->GetZ();
      hit = c->rowIndex;
    }
  }
  // Without an anchor this event only sets one, and marking begins with the next drag event.
  if (DragAnchor == -1) {
    DragAnchor = card->rowIndex;
    return;
  }
  // Past the ends of the row, or in a gap, the sweep runs to one end. With the anchor at 4 and 16
  // as the largest index, a pointer to the right of the dragged card marks 4 to 16, otherwise 0 to
  // 4.
  if (hit == -1) hit = card->x < mouse->x ? largest : 0;
  const int32_t lo = DragAnchor < hit ? DragAnchor : hit;
  const int32_t hi = DragAnchor < hit ? hit : DragAnchor;
  for (CCardHandCtrl* c : Cards) {
    if (!c || c->ownerChair != own || c->state != 1) continue;
    c->marked = lo <= c->rowIndex && c->rowIndex <= hi ? 1 : 0;
    c->Draw();
  }
}

// The hand cursor is set before the owner is checked, so it also appears over cards that can't be
// lifted here. A card that already hovers returns 0 and is not redrawn.
uint32_t CCardTableView::HoverCard(CCardHandCtrl* card) {
  if (card->seat != 0 || card->state != 1) return 0;
  SetCursorObject(HandCursor);
  const int32_t own = OwnChair();
  if (card->ownerChair != own || card->hover) return 0;
  // Drops the hover of the player's other hand cards, so that no more than one stays lifted even
  // if a leave event did not arrive.
  for (CCardHandCtrl* c : Cards) {
    if (!c || c == card || c->ownerChair != own || c->state != 1 || !c->hover) continue;
    c->hover = 0;
    c->Draw();
  }
  // A card lifted a moment ago is still under the pointer that lifted it.
  if (uint32_t(GetTime() - card->raiseTime) > kHoverDelayMs) card->hover = 1;
  card->Draw();
  return 1;
}

// ---- buttons ----------------------------------------------------------------------------------

uint32_t CCardTableView::OnButtonEvent(EngineEvent* event) {
  const uint32_t id = event->id;
  switch (id) {
    case kViewEventThrow: OnThrowButton(); break;
    case kViewEventPass: OnPassButton(); break;
    case kViewEventHint: OnHintButton(); break;
    case kViewEventAskCardView:
    case kViewEventAskCardView2: OnAskCardViewButton(); break;
    case kViewEventCheckResult: OnCheckResultButton(); break;
    case kViewEventCloseResult: OnCloseResultButton(); break;
    case kViewEventContinue: OnContinueButton(); break;
    // The select handlers get the event id because RaiseSelection compares it with the last one to
    // recognise a second press.
    case kViewEventSelectSingles: OnSelectSinglesButton(id); break;
    case kViewEventSelectPairs: OnSelectPairsButton(id); break;
    case kViewEventSelectTriples: OnSelectTriplesButton(id); break;
    case kViewEventSortSize: OnSortBySizeButton(); break;
    case kViewEventSelectBombs: OnSelectBombsButton(id); break;
    case kViewEventSortCount: OnSortByCountButton(); break;
    case kViewEventSortSuit: OnSortBySuitButton(); break;
    case kViewEventAutoPlay: OnAutoPlayButton(); break;
    case kViewEventClose:
      if (plat::Hwnd main = plat::main_window()) plat::post_message(main, plat::msg::close, 0, 0);
      break;
    // The three consecutive ids become bids (0, 1), (0, 2) and (0, 3), so they must stay adjacent.
    // The last bid button sends (1, 0) instead.
    case kViewEventBidFirst:
    case kViewEventBidFirst + 1:
    case kViewEventBidFirst + 2: OnBidButton(0, int32_t(id - kViewEventBidFirst + 1)); break;
    case kViewEventBidLast: OnBidButton(1, 0); break;
    default: break;
  }
  return 1;
}

uint32_t CCardTableView::OnPassShortcut(EngineEvent* /*event*/) {
  OnPassButton();
  return 1;
}

// The select buttons: a second press of the same button lowers the cards.
void CCardTableView::RaiseSelection(uint32_t id, int32_t count) {
  PlaySound("Snd_HitCard", 1, nullptr);
  // The old selection is lowered in both cases, so a new group never mixes with cards raised
  // earlier.
  ClearSelection();
  if (LastSelectButton == id) {
    AfterSelectionChange();
    LastSelectButton = 0;
    return;
  }
  // The sort buttons reset this to 0, so after a sort the same select button raises its cards
  // again instead of lowering them.
  LastSelectButton = id;
  if (count > 0) {
    RaiseCardsOfCount(count);
    return;
  }
  // A count of 0 stands for the bombs: the four-joker type first, then the groups of 4, 5, 6, 7
  // and 8 cards, all added to one selection.
  RaiseCombinationType(kTypeFourJokers, 1);
  for (int32_t n = 4; n <= 8; ++n) RaiseCardsOfCount(n);
}

void CCardTableView::OnSelectSinglesButton(uint32_t id) { RaiseSelection(id, 1); }
void CCardTableView::OnSelectPairsButton(uint32_t id) { RaiseSelection(id, 2); }
void CCardTableView::OnSelectTriplesButton(uint32_t id) { RaiseSelection(id, 3); }
void CCardTableView::OnSelectBombsButton(uint32_t id) { RaiseSelection(id, 0); }

// The common end of the three sort buttons; SortMode must already hold the new mode.
void CCardTableView::FinishSort() {
  SortHand(SortMode);
  PlaySound("snd_sort", 1, nullptr);
}

void CCardTableView::OnSortByCountButton() {
  LastSelectButton = 0;
  // Repeated presses switch between the two count orders. PreviousSortMode is saved only on entry
  // from a different order, so switching back and forth does not overwrite it.
  if (SortMode == kSortCount || SortMode == kSortCountOther) {
    SortMode = SortMode == kSortCount ? kSortCountOther : kSortCount;
  } else {
    PreviousSortMode = SortMode;
    SortMode = kSortCount;
  }
  FinishSort();
}

void CCardTableView::OnSortBySuitButton() {
  LastSelectButton = 0;
  // The second press returns to the order in use before: count, suit, then count again. Since the
  // save happens only outside suit order, PreviousSortMode never becomes kSortSuit here.
  if (SortMode == kSortSuit) {
    SortMode = PreviousSortMode;
  } else {
    PreviousSortMode = SortMode;
    SortMode = kSortSuit;
  }
  FinishSort();
}

void CCardTableView::OnSortBySizeButton() {
  LastSelectButton = 0;
  // Suit order is left first, so the direction flips against the order beneath it: size down,
  // suit, then this button gives size up. From a count order the result is size down.
  if (SortMode == kSortSuit) SortMode = PreviousSortMode;
  const bool up = SortMode == kSortSizeDown;
  SortMode = up ? kSortSizeUp : kSortSizeDown;
  if (SortSizeButton) {
    const ImageFrameRecord picture = LoadResource(up ? "btn_SortSmall" : "btn_SortBig", 0);
    SortSizeButton->SetPicture(&picture, true);
  }
  FinishSort();
}

// ---- auto-play ----------------------------------------------------------------------------------

void CCardTableView::OnAutoPlayButton() {
  // The request carries the chair as a 4-byte body. AutoPlayOn is not changed here;
  // UpdateAutoPlayButtons sets it, so until then another press sends the same request again.
  int32_t chair = OwnChair();
  if (AutoPlayOn) {
    SendGameMessage(kGameMessageAutoPlayOff, 4, &chair, 0);
    return;
  }
  const uint32_t now = GetTime();
  // Wrap-safe: the difference of two engine times.
  if (AutoPlayOffTime != 0 && uint32_t(now - AutoPlayOffTime) < kAutoPlayLockMs) {
    // Rounds up so that the player never reads 0: 2500 ms left gives 3, and 1 ms left gives 1. A
    // whole 2000 ms also gives 3.
    const uint32_t seconds = (AutoPlayOffTime + kAutoPlayLockMs - now) / 1000 + 1;
    char line[128];
    std::snprintf(line, sizeof line, kAutoPlayLockLine, int(seconds));
    if (CCardGameApp* app = GetGameApp()) app->ShowSystemText(line);
    return;
  }
  SendGameMessage(kGameMessageAutoPlayOn, 4, &chair, 0);
}

// Sets the flag that OnAutoPlayButton and OnClickWhileAutoPlay test, then brings the window and
// the button picture into line. In a replay the window is left alone, but the flag and the button
// still change.
void CCardTableView::UpdateAutoPlayButtons(int32_t on) {
  AutoPlayOn = on;
  CCardGameApp* app = GetGameApp();
  if (app && !app->IsReplayMode())
    if (CGameTableWnd* wnd = GetAppInfoObject()) wnd->ShowAutoPlaying(on);
  if (AutoPlayButton) {
    const ImageFrameRecord picture = LoadResource(on ? "btn_CancelAutoPlay" : "btn_AutoPlay", 0);
    AutoPlayButton->SetPicture(&picture, true);
  }
}

// ---- bids, result board -------------------------------------------------------------------------

void CCardTableView::OnBidButton(int32_t a, int32_t b) {
  CCardGameApp* app = GetGameApp();
  // A null channel and one of another type both end as a null client, and the bid is then dropped
  // without a message.
  if (auto* client = app ? dynamic_cast<CGameRequestClient*>(app->GetGameChannel()) : nullptr)
    client->Request221070(uint32_t(a), uint32_t(b));
}

void CCardTableView::OnCloseResultButton() {
  HideAndRedraw(ResultBoard);
  CCardGameApp* app = GetGameApp();
  // The board is hidden in every case; the start button returns only between games, and not in a
  // match or for a looker.
  if (app && !GameRunning() && !app->IsMatchMode() && !app->IsSelfLooker()) ShowStartButton();
}

void CCardTableView::OnContinueButton() {
  CCardGameApp* app = GetGameApp();
  // During a game and for a looker nothing happens, not even the hiding of the board. A replay
  // hides the board and stops there.
  if (!app || GameRunning() || app->IsSelfLooker()) return;
  HideAndRedraw(ResultBoard);
  if (app->IsReplayMode()) return;
  ClearTable();
  CTinyGlobal* state = GetAppGameData();
  // Chairs that the game state already holds as ready get their mark after the table has been
  // cleared, before the player's own start is handled.
  for (int32_t c = 0; c < ChairCount; ++c)
    if (CPlayerBoard* board = BoardOfChair(c); board && state && state->IsChairReady(c))
      board->ShowReady();
  OnStartButton();
}

// ---- game messages ------------------------------------------------------------------------------

void CCardTableView::OnGameMessage(const uint8_t* message, uint32_t length) {
  if (!message || length < kGameHeaderBytes) return;
  const GameHeader head = GameHeader::Read(message);
  // The length check above keeps this subtraction from going below zero. Bytes beyond the declared
  // body are tolerated, but the handlers are given only the declared length.
  if (head.body_length > length - kGameHeaderBytes) return;
  const uint8_t* body = message + kGameHeaderBytes;
  // Two separate id ranges go to two handlers; 19840333, 19840334 and ids outside both ranges are
  // dropped silently.
  if (head.message_id >= 19840324 && head.message_id <= 19840332)
    OnTableGameMessage(head.message_id, body, head.body_length);
  else if (head.message_id >= 19840335 && head.message_id <= 19840337)
    OnTableGameMessage2(head.message_id, body, head.body_length);
}

uint32_t CCardTableView::SendGameMessage(uint32_t id, uint32_t length, const void* data,
                                         int32_t want_reply) {
  CCardGameApp* app = GetGameApp();
  // A non-null client implies a non-null app, which lets the next test call app without checking
  // it, as long as the client is tested first.
  auto* client = app ? dynamic_cast<CGameRequestClient*>(app->GetGameChannel()) : nullptr;
  // A replay only watches: nothing of it goes to a server.
  if (!client || app->IsReplayMode()) return kResultRequestFailed;
  if (!want_reply) return client->SendGameData(id, length, data, 0);
  uint32_t result = 0;
  // Goes in as the size of the request and is read afterwards as the size of the reply.
  uint32_t reply_length = length;
  std::unique_ptr<uint8_t[]> reply = client->SendGameDataWait(id, result, reply_length, data);
  // The reply is dispatched before this method returns, so its handler has run by the time the
  // caller sees the result. The buffer is freed on return, and a handler must not keep a pointer
  // into it.
  if (reply && reply_length > 0)
    if (CTableNotifyHandler* handler = app->GetNotifyHandler())
      handler->Dispatch(kGameMessageNotice, reply.get(), reply_length);
  return result;
}
