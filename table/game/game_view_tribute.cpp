// Tribute (进贡) and its return (还贡): each payment the server announces is
// written to the chat box and its cards fly from the giver's hand to the
// receivers; once they land, the view either asks the server for the next
// payment that falls to the own player or opens the return board.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "net/game_channel.h"
#include "net/net_log.h"
#include "table/game/card_names.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_view.h"
#include "net/markup_escape.h"
#include "table/game/view_helpers.h"

namespace {

int32_t Clamp(int32_t count, int32_t places) { return std::clamp(count, 0, places); }

// Cards a count names: each a card of the table (0..215), never "none".
bool CardsValid(const int32_t* cards, int32_t n) {
  return std::all_of(cards, cards + n, [](int32_t code) { return code >= 0 && IsMessageCard(code); });
}

bool CountFits(int32_t count, int32_t places) { return count >= 0 && count <= places; }

// Every count within its field, and the chairs and cards each kind reads
// within range; nothing of a notice that fails is taken.
bool TributeValid(const TributeNotice& n) {
  const auto bad = [&](const char* what, int32_t value) {
    LogPrintf("tribute notice dropped: %s %d", what, int(value));
    return false;
  };
  if (!IsMessageChair(n.giver)) return bad("giver", n.giver);
  if (!IsMessageChair(n.nextChair)) return bad("next chair", n.nextChair);
  if (!CountFits(n.heldCount, 1)) return bad("held count", n.heldCount);
  if (!CountFits(n.pointCount, kTributePointCards)) return bad("point count", n.pointCount);
  if (!CountFits(n.burnCount, kTributeBurnCards)) return bad("burn count", n.burnCount);
  if (!CountFits(n.fallCount, kTributeFallCards)) return bad("fall count", n.fallCount);
  if (!CountFits(n.returnCount, kReturnCards)) return bad("return count", n.returnCount);
  if (n.returnCount > 0 && !IsMessageChair(n.returnTo)) return bad("return to", n.returnTo);
  switch (n.kind) {
    case kTributePoint:
      if (n.pointCount > 0 && !IsMessageChair(n.pointReceiver))
        return bad("receiver", n.pointReceiver);
      if (!CardsValid(n.pointCards, n.pointCount)) return bad("card count", n.pointCount);
      break;
    case kTributeHeld:
      if (n.heldCount != 0 && !IsMessageChair(n.heldReceiver))
        return bad("receiver", n.heldReceiver);
      if (n.heldCount != 0 && !CardsValid(&n.heldCard, 1)) return bad("card", n.heldCard);
      break;
    case kTributeBurn:
      for (int32_t i = 0; i < n.burnCount; ++i) {
        if (!IsMessageCard(n.burnCards[i])) return bad("card", n.burnCards[i]);
        if (n.burnCards[i] >= 0 && !IsMessageChair(n.burnReceivers[i]))
          return bad("receiver", n.burnReceivers[i]);
      }
      break;
    case kTributeFall:
      if (n.fallCount > 0 && !IsMessageChair(n.fallReceiver))
        return bad("receiver", n.fallReceiver);
      if (!CardsValid(n.fallCards, n.fallCount)) return bad("card count", n.fallCount);
      break;
    default: break;
  }
  return true;
}

// The return just made and the one that follows: counts within the ten
// places, the cards real cards, and the chairs that the next step reads.
bool ReturnValid(const ReturnTributeNotice& n) {
  const auto bad = [&](const char* what, int32_t value) {
    LogPrintf("return notice dropped: %s %d", what, int(value));
    return false;
  };
  if (!IsMessageChair(n.chair)) return bad("chair", n.chair);
  if (!CountFits(n.count, kReturnCards)) return bad("count", n.count);
  if (n.count > 0 && !IsMessageChair(n.receiver)) return bad("receiver", n.receiver);
  for (int32_t i = 0; i < n.count; ++i)
    if (!CardsValid(&n.cards[i], 1)) return bad("card", n.cards[i]);
  if (!IsMessageChair(n.nextChair)) return bad("next chair", n.nextChair);
  if (!CountFits(n.nextCount, kReturnCards)) return bad("next count", n.nextCount);
  const bool goes_on = n.returnsOver == 0 && n.nextKind >= kReturnPoint && n.nextKind <= kReturnFall;
  if (goes_on && !IsMessageChair(n.nextReceiver)) return bad("next receiver", n.nextReceiver);
  return true;
}

const char* ReturnKindName(int32_t kind) {
  switch (kind) {
    case kReturnPoint: return "点贡";
    case kReturnBurn: return "烧贡";
    case kReturnHeld: return "憋贡";
    case kReturnFall: return "落贡";
    default: return "";
  }
}

// The kind the own player pays next after a payment, from the due words of
// the kinds 2 to 5, the stop word and the kind just paid; 0 for none.
int32_t NextTributeKind(const TributeNotice& r) {
  const bool f2 = r.due[0] != 0, f3 = r.due[1] != 0, f4 = r.due[2] != 0, f5 = r.due[3] != 0;
  const bool f6 = r.tributeOver != 0;
  const int32_t k = r.kind;
  enum Step { k2a, k2b, k3a, k3b, k4a, k4b } step = k2a;
  if (f2 || k == kTributePoint) {
    if (f3) step = k2b;
    else if (!f4 && !f5) return kTributePoint;
  }
  for (;;) {
    switch (step) {
      case k2a: step = f3 || k == kTributeHeld ? k2b : k3a; break;
      case k2b:
        if (f4) step = k3b;
        else if (f5) step = k3a;
        else return kTributeHeld;
        break;
      case k3a: step = f4 || k == kTributeBurn ? k3b : k4a; break;
      case k3b:
        if (f5) step = k4b;
        else return kTributeBurn;
        break;
      case k4a:
        if (f5 || k == kTributeFall) step = k4b;
        else return 0;
        break;
      case k4b: return f6 ? 0 : kTributeFall;
    }
  }
}

TributeNotice RecordOf(const int32_t* words) {
  TributeNotice n{};
  if (words) std::memcpy(&n, words, sizeof n);
  return n;
}

const char* TributeKindName(int32_t kind) {
  switch (kind) {
    case kTributePoint: return "点贡";
    case kTributeHeld: return "憋贡";
    case kTributeBurn: return "烧贡";
    case kTributeFall: return "落贡";
    default: return "";
  }
}

std::string LogCards(const int32_t* cards, int32_t n) {
  std::string text;
  for (int32_t i = 0; i < n; ++i) text += (i ? ", " : "") + LogCardName(cards[i]);
  return text.empty() ? "no card" : text;
}

// What a payment moved: each card and its receiver.
std::string PaidCardsText(const TributeNotice& n) {
  std::string text;
  const auto add = [&](int32_t card, int32_t receiver) {
    text += (text.empty() ? "" : ", ") + LogCardName(card) + " to chair " +
            std::to_string(receiver);
  };
  switch (n.kind) {
    case kTributePoint:
      for (int32_t i = 0; i < Clamp(n.pointCount, kTributePointCards); ++i)
        add(n.pointCards[i], n.pointReceiver);
      break;
    case kTributeHeld:
      if (n.heldCount != 0) add(n.heldCard, n.heldReceiver);
      break;
    case kTributeBurn:
      for (int32_t i = 0; i < Clamp(n.burnCount, kTributeBurnCards); ++i)
        if (n.burnCards[i] >= 0) add(n.burnCards[i], n.burnReceivers[i]);
      break;
    case kTributeFall:
      for (int32_t i = 0; i < Clamp(n.fallCount, kTributeFallCards); ++i)
        add(n.fallCards[i], n.fallReceiver);
      break;
    default: break;
  }
  return text.empty() ? "no card" : text;
}

}  // namespace

// ---- the payments -----------------------------------------------------------------------

CCardSprite* CGameView::PaymentCard(int32_t giver, int32_t code) {
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardSprite* card = Sprite(i);
    if (!card || card->ownerChair != giver || card->code != code) continue;
    if (card->state == kCardInHand) return card;
    if (card->paymentInFlight && card->state == kCardPlayed) {
      // Paid on before it landed (the server returned it at once): its
      // flight ends here and the new one starts where it stands.
      CancelActionsOf(card->GetId());
      card->paymentInFlight = false;
      return card;
    }
  }
  // The player's own cards are known one by one: another of them is never
  // paid in the place of a card the hand does not hold.
  if (giver == OwnChair() && !IsLooker()) return nullptr;
  return dynamic_cast<CCardSprite*>(FindHandCard(giver, code));
}

void CGameView::PlayPayment(int32_t giver, const int32_t* cards, const int32_t* receivers,
                            int32_t n, uint32_t done_event) {
  FinishDeal();
  CCardSprite* sprites[kReturnCards] = {};
  int32_t found = 0;
  n = Clamp(n, kReturnCards);
  for (; found < n; ++found) {
    CCardSprite* sprite = PaymentCard(giver, cards[found]);
    if (!sprite) break;  // the list ends at the first card without a sprite
    sprite->code = cards[found];
    sprite->paymentInFlight = true;
    ++sprite->paymentSerial;
    sprite->state = kCardPlayed;
    sprite->rowIndex = 1;
    sprite->rowCount = 1;
    sprite->seat = SeatOfChair(giver);
    sprite->Draw();
    sprite->ShowPanel(false);
    sprite->Invalidate();
    sprites[found] = sprite;
  }
  for (int32_t i = 0; i < found; ++i) {
    sprites[i]->ownerChair = receivers[i];
    sprites[i]->seat = SeatOfChair(receivers[i]);
  }
  const EngineEvent done{GetId(), done_event, 0, 0};
  if (found == 0) {
    StartWaitFrames(100, &done);
    return;
  }
  BeginGroup();
  StartWaitFrames(10, nullptr);
  NextGroup();
  for (int32_t i = 0; i < found; ++i) {
    const POINT to = sprites[i]->GetBoardTargetPoint(sprites[i]->seat);
    StartMove(sprites[i], to.x, to.y, kCardSpeed, 0.0, 0.0, nullptr);
    NextGroup();
    // The landing puts the card into its receiver's hand (state 1), so the
    // step after the payment does not wait for it for ever.
    const EngineEvent landed{GetId(), kGameEventPaidCardArrived,
                             reinterpret_cast<uintptr_t>(static_cast<CCardHandCtrl*>(sprites[i])),
                             sprites[i]->paymentSerial};
    StartWaitFrames(2, &landed);
    NextGroup();
  }
  StartWaitFrames(1, nullptr);
  NextGroup();
  const EngineEvent arrived{GetId(), kGameEventCardArrived, 0, 0};
  StartWaitFrames(1, &arrived);
  NextGroup();
  StartWaitFrames(100, &done);
  EndGroup();
}

namespace {

void ShowPaymentLine(CGameView& view, const char* label, int32_t giver, int32_t receiver,
                     const int32_t* cards, int32_t n) {
  CGameApp* app = view.GetApp();
  if (!app) return;
  app->ShowSystemText(MarkupLine("%s<c=%d>%s<c=0>进给<c=%d>%s<c=0>:<c=255>%s\r\n",
                                 KeepMarkup{label}, int(kNameColour),
                                 app->GetChairUserName(giver), int(kNameColour),
                                 app->GetChairUserName(receiver),
                                 KeepMarkup{view.FormatCardsText(cards, n)})
                          .c_str());
}

}  // namespace

void CGameView::OnTribute(const uint8_t* body, uint32_t length) {
  TributeNotice n;
  if (!ReadGameBody(body, length, n)) {
    LogPrintf("tribute notice dropped: %u bytes, %zu needed", unsigned(body ? length : 0),
              sizeof n);
    return;
  }
  if (!TributeValid(n)) return;
  std::memset(TributeRecord, 0, sizeof TributeRecord);
  static_assert(sizeof TributeRecord == sizeof n);
  std::memcpy(TributeRecord, &n, sizeof n);
  ++TributeNoticesTaken;
  if (n.kind < kTributePoint || n.kind > kTributeFall) return;  // stored, nothing shown
  if (n.giver == OwnChair() && !IsLooker() && !SendingTribute)
    WriteGameLog("own tribute made by the server: %s, %s", TributeKindName(n.kind),
                 PaidCardsText(n).c_str());
  switch (n.kind) {
    case kTributePoint: ShowPointTribute(n); break;
    case kTributeHeld: ShowHeldTribute(n); break;
    case kTributeBurn: ShowBurnTribute(n); break;
    default: ShowFallTribute(n); break;
  }
  // This payment is made: the prompt and the clock go to whoever owes the
  // next one now, not when its cards have landed.
  CGameTableState* state = TableState();
  if (!state) return;
  if (n.tributeOver == 0)
    ShowPaymentDue(kPaymentTribute, n.nextChair, state->GetChairSlots());
  else if (n.noFurtherStep == 0)
    ShowPaymentDue(kPaymentReturn, n.nextChair, state->GetDefaultTurnSeconds());
  else
    ShowPaymentDue(kPaymentNone, -1, -1);
}

void CGameView::ShowPointTribute(const TributeNotice& n) {
  static const char* const kLabels[] = {"【点贡】", "【二级点】", "【三级点】"};
  const int32_t count = Clamp(n.pointCount, kTributePointCards);
  if (count > 0 && n.pointLevel >= 0 && n.pointLevel <= 2)
    ShowPaymentLine(*this, kLabels[n.pointLevel], n.giver, n.pointReceiver, n.pointCards, count);
  int32_t receivers[kTributePointCards];
  std::fill(receivers, receivers + kTributePointCards, n.pointReceiver);
  PlayPayment(n.giver, n.pointCards, receivers, count, kGameEventTributeShown);
}

void CGameView::ShowHeldTribute(const TributeNotice& n) {
  const int32_t count = n.heldCount != 0 ? 1 : 0;
  if (count) {
    PlaySound("Snd_MoveCard", 1, nullptr);
    ShowPaymentLine(*this, "【憋贡】", n.giver, n.heldReceiver, &n.heldCard, 1);
  }
  PlayPayment(n.giver, &n.heldCard, &n.heldReceiver, count, kGameEventTributeShown);
}

void CGameView::ShowBurnTribute(const TributeNotice& n) {
  const int32_t count = Clamp(n.burnCount, kTributeBurnCards);
  int32_t cards[kTributeBurnCards], receivers[kTributeBurnCards];
  int32_t paid = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (n.burnCards[i] < 0) continue;
    ShowPaymentLine(*this, "【烧贡】", n.giver, n.burnReceivers[i], &n.burnCards[i], 1);
    cards[paid] = n.burnCards[i];
    receivers[paid++] = n.burnReceivers[i];
  }
  PlayPayment(n.giver, cards, receivers, paid, kGameEventTributeShown);
}

void CGameView::ShowFallTribute(const TributeNotice& n) {
  const int32_t count = Clamp(n.fallCount, kTributeFallCards);
  if (count > 0) ShowPaymentLine(*this, "【落贡】", n.giver, n.fallReceiver, n.fallCards, count);
  int32_t receivers[kTributeFallCards];
  std::fill(receivers, receivers + kTributeFallCards, n.fallReceiver);
  PlayPayment(n.giver, n.fallCards, receivers, count, kGameEventTributeShown);
}

bool CGameView::SendTribute(int32_t kind) {
  if (IsLooker() || kind < kTributePoint || kind > kTributeFall) return false;
  const TributeRequest body = MakeTributeRequest(OwnChair(), kind);
  const uint32_t taken = TributeNoticesTaken;
  SendingTribute = true;
  const uint32_t result = SendGameMessage(kGameMessageTribute, sizeof body, &body, 1);
  SendingTribute = false;
  // The server chooses the cards: its answer's notice names them.
  const TributeNotice paid = RecordOf(TributeRecord);
  const bool answered = TributeNoticesTaken != taken && paid.giver == OwnChair();
  // The round's first request asks by place (点贡); the payment the server
  // makes for it may be of another kind, and the line names what was paid.
  WriteGameLog("own tribute sent: %s, server answer %u: %s",
               TributeKindName(answered ? paid.kind : kind), unsigned(result),
               answered ? PaidCardsText(paid).c_str() : "no card");
  // A failed send answers 10100, not 0: neither is a success.
  return result != 0 && result != kResultRequestFailed;
}

void CGameView::SendNextTribute(const int32_t* tribute_record) {
  const TributeNotice r = RecordOf(tribute_record);
  if (!tribute_record || r.nextChair != OwnChair()) return;
  if (const int32_t kind = NextTributeKind(r)) SendTribute(kind);
}

// ---- the return -------------------------------------------------------------------------

void CGameView::StartReturnTribute(const int32_t* tribute_record) {
  const TributeNotice r = RecordOf(tribute_record);
  if (!tribute_record || r.nextChair != OwnChair() || IsLooker()) {
    ShowReturnTributeBoard(0, -1, -1);
    ShowPrompt(1, WaitReturnPrompt, 0);
    return;
  }
  const int32_t kind = r.returnDue[3]   ? kReturnFall
                       : r.returnDue[2] ? kReturnBurn
                       : r.returnDue[1] ? kReturnHeld
                       : r.returnDue[0] ? kReturnPoint
                                        : 0;
  CGameApp* app = GetApp();
  if (!kind) {
    if (app) app->ShowSystemText("还贡--!\r\n");
    return;
  }
  ReturnTributeRecord[0] = r.nextChair;
  ReturnTributeRecord[11] = ReturnTributeRecord[14] = r.returnCount;
  ReturnTributeRecord[12] = ReturnTributeRecord[15] = r.returnTo;
  ReturnTributeRecord[17] = kind;
  if (app) app->FlashMainWindow();
  ShowPrompt(0, WaitReturnPrompt, 0);
  ShowReturnTributeBoard(1, kind, r.returnCount);
  DeselectAll();
  EnableOwnCards(1);
  if (r.returnCount < 1 || r.returnCount > kReturnCards) {
    // The request has ten places: such a return can never be sent.
    LogPrintf("return of %d cards refused: the button stays off", int(r.returnCount));
    return;
  }
  ShowReturnButton(1);
}

void CGameView::OnReturnTribute(const uint8_t* body, uint32_t length) {
  ReturnTributeNotice n;
  if (!ReadGameBody(body, length, n)) {
    LogPrintf("return notice dropped: %u bytes, %zu needed", unsigned(body ? length : 0),
              sizeof n);
    return;
  }
  if (!ReturnValid(n)) return;
  const int32_t count = n.count;
  std::memset(ReturnTributeRecord, 0, sizeof ReturnTributeRecord);
  static_assert(sizeof ReturnTributeRecord == sizeof n);
  std::memcpy(ReturnTributeRecord, &n, sizeof n);
  if (n.chair == OwnChair()) {
    // The return is made, by the player or by the server at its time-out:
    // nothing of it is asked any more.
    ShowReturnTributeBoard(0, -1, -1);
    ShowReturnButton(0);
    if (!IsLooker() && !SendingReturn)
      WriteGameLog("own return made by the server: %s to chair %d, %s",
                   LogCards(n.cards, count).c_str(), int(n.receiver), ReturnKindName(n.kind));
  }
  if (count > 0) {
    if (CGameApp* app = GetApp()) {
      app->ShowSystemText(MarkupLine("【还贡】<c=%d>%s<c=0>还给<c=%d>%s<c=0>%s:<c=255>%s\r\n",
                                     int(kNameColour), app->GetChairUserName(n.chair),
                                     int(kNameColour), app->GetChairUserName(n.receiver),
                                     KeepMarkup{ReturnKindName(n.kind)},
                                     KeepMarkup{FormatCardsText(n.cards, count)})
                              .c_str());
    }
  }
  int32_t receivers[kReturnCards];
  std::fill(receivers, receivers + kReturnCards, n.receiver);
  PlayPayment(n.chair, n.cards, receivers, count, kGameEventReturnShown);
  // This return is made: the prompt and the clock go to whoever owes the
  // next one, or go.
  CGameTableState* state = TableState();
  if (!state) return;
  if (n.returnsOver == 0 && n.nextKind >= kReturnPoint && n.nextKind <= kReturnFall)
    ShowPaymentDue(kPaymentReturn, n.nextChair, state->GetDefaultTurnSeconds());
  else
    ShowPaymentDue(kPaymentNone, -1, -1);
}

void CGameView::ShowPaymentDue(int32_t kind, int32_t chair, int32_t seconds) {
  CGameTableState* state = TableState();
  if (kind != kPaymentNone && !IsValidChair(chair)) kind = kPaymentNone;
  PaymentDueKind = kind;
  PaymentDueChair = kind != kPaymentNone ? chair : -1;
  const bool own = chair == OwnChair() && !IsLooker();
  if (kind == kPaymentTribute) {
    ShowPrompt(state && state->GetGameNumber() != 1 ? 1 : 0, WaitTributePrompt, 0);
    if (Visible(WaitReturnPrompt)) ShowPrompt(0, WaitReturnPrompt, 0);
    SetTurn(chair, seconds);
    return;
  }
  if (Visible(WaitTributePrompt)) ShowPrompt(0, WaitTributePrompt, 0);
  if (kind == kPaymentReturn) {
    // The own player's prompt is the return board with its button.
    if (own) {
      if (Visible(WaitReturnPrompt)) ShowPrompt(0, WaitReturnPrompt, 0);
    } else {
      ShowReturnTributeBoard(0, -1, -1);
      ShowPrompt(1, WaitReturnPrompt, 0);
    }
    SetTurn(chair, seconds);
    return;
  }
  if (Visible(WaitReturnPrompt)) ShowPrompt(0, WaitReturnPrompt, 0);
  // Nobody owes anything: the clock waits off the table for the question
  // that follows (a question or play already open keeps its own).
  if (!state || !(state->GetPhaseFlags() & kQuestionOrPlayPhases)) ParkClock();
}

bool CGameView::OwnReturnDue() {
  return PaymentDueKind == kPaymentReturn && PaymentDueChair == OwnChair() && !IsLooker();
}

void CGameView::ShowReturnTributeBoard(int32_t show, int32_t kind, int32_t count) {
  CCanvasObject* board = ReturnTributeBoard;
  if (!board) return;
  // The instruction is the own player's; a replay's viewer has nothing to return.
  if (IsReplaying()) show = 0;
  if (!show) {
    board->Hide();
    board->Invalidate();
    return;
  }
  board->Clear();
  RECT r;
  GetViewRect(&r);
  board->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2 + 50);
  const int32_t height = int32_t(board->GetHeight());
  int32_t x = 0;
  const auto draw = [&](const ImageFrameRecord& picture) {
    if (picture.width <= 0) return;
    board->DrawImage(&picture, x, (height - int32_t(picture.height)) / 2, -1, -1, 0.0, 1.0);
    x += int32_t(picture.width);
  };
  draw(LoadResource("请还", 0));
  // The count, digit by digit, from the digit picture's frames 0 to 9.
  const std::string digits = std::to_string(std::max(count, 0));
  for (char d : digits) draw(LoadResource("牌张数字", d - '0'));
  draw(LoadResource("进贡张数", 0));
  const char* kind_picture = kind == kReturnPoint  ? "还贡1"
                             : kind == kReturnHeld ? "还贡2"
                             : kind == kReturnBurn ? "还贡3"
                             : kind == kReturnFall ? "还贡4"
                                                   : nullptr;
  if (kind_picture) draw(LoadResource(kind_picture, 0));
  board->Show();
  board->Invalidate();
  KeepChatBubblesClear();
}

void CGameView::ShowReturnButton(int32_t show) {
  CButtonControl* button = ReturnButton;
  if (!button) return;
  if (IsReplaying()) show = 0;
  if (!show) {
    button->Hide();
    button->ShowPanel(false);
    button->Invalidate();
    return;
  }
  CGameTableState* state = TableState();
  if (IsLooker() || !state || state->GetActingChair() != OwnChair()) return;
  RECT r;
  GetViewRect(&r);
  const int32_t x = r.left + (r.right - r.left) / 2;
  const int32_t y = int32_t(r.bottom - GetIntSetting(kLayoutBigCardHeight) -
                            GetIntSetting(kLayoutBoardHeight) - 20 - button->GetHeight() / 2);
  button->MoveTo(x, y);
  button->Show();
  // Off until the selection holds the asked number of cards.
  button->ShowPanel(false);
  button->Invalidate();
}

bool CGameView::IsAnyCardMoving() {
  return std::any_of(std::begin(Cards), std::end(Cards),
                     [](const CCardHandCtrl* c) { return c && c->state == kCardPlayed; });
}
