// The buy-three display (买三): the server's six deals fly between the
// players' boards one after another, each with its chat line, and every
// player's client says when its display is over.  Also the view's waiting
// prompts and its card names.
#include <cstdio>

#include "engine/core/image_object.h"
#include "net/game_channel.h"
#include "net/net_log.h"
#include "table/game/card_names.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_view.h"
#include "net/markup_escape.h"
#include "table/game/view_helpers.h"

namespace {

// Plays out the purchases the server has settled, moving cards between boards and reporting them
// in the chat. OnBuyThree checks the whole notice before it changes the phase, then walks the
// deals in order, rewriting each card's owner and seat and adding waits and moves to one action
// group. The group ends with an event that tells the view the display is over, which a looker does
// not get. The two senders are silent for lookers as well, and ShowPrompt fades the waiting
// prompts in and out of use at the centre of the view.
constexpr int32_t kPhaseBuyThreeDisplay = 0x20001;
constexpr double kPromptFadeStep = 0.1;

}  // namespace

// The request holds nothing but the own chair: neither a card nor a seller is chosen here.
void CGameView::SendBuyThree() {
  if (IsLooker()) return;
  const BuyThreeRequest body{OwnChair()};
  SendGameMessage(kGameMessageBuyThree, sizeof body, &body, 1);
}

void CGameView::SendBuyThreeDone() {
  if (IsLooker()) return;
  const BuyThreeDone body{OwnChair()};
  SendGameMessage(kGameMessageBuyThreeDone, sizeof body, &body, 0);
}

// The leading :: picks the free function of the same name; without it this method would call
// itself without end.
std::string CGameView::FormatCardsText(const int32_t* cards, int32_t n) {
  return ::FormatCardsText(cards, n);
}

void CGameView::ShowBuyThreeLine(const BuyThreeDeal& deal) {
  CGameApp* app = GetApp();
  if (!app) return;
  const std::string buyer = app->GetChairUserName(deal.buyer);
  const std::string seller = app->GetChairUserName(deal.seller);
  const std::string bought = FormatCardsText(&deal.boughtCard, 1);
  std::string line;
  // A nonzero asked means the buyer takes the card without giving one, so the line names only the
  // bought card. Card texts are wrapped in KeepMarkup, while the player names are passed without
  // it.
  if (deal.asked != 0) {
    line = MarkupLine("【买三】<c=%d>%s<c=0>向<c=%d>%s<c=0>要<c=255>%s!\r\n", int(kNameColour),
                      buyer, int(kNameColour), seller, KeepMarkup{bought});
  } else {
    const std::string given = FormatCardsText(&deal.givenCard, 1);
    line = MarkupLine("【买三】<c=%d>%s<c=0>用<c=255>%s<c=0>向<c=%d>%s<c=0>买<c=255>%s!\r\n",
                      int(kNameColour), buyer, KeepMarkup{given}, int(kNameColour), seller,
                      KeepMarkup{bought});
  }
  app->ShowSystemText(line.c_str());
}

namespace {

// Every chair and card an active deal names lies in range.
bool DealsValid(const BuyThreeNotice& n) {
  // One bad deal refuses the whole notice, while inactive deals are skipped whatever they hold.
  // With card 17 bought and asked 0, a givenCard of -1 is refused by the last test; with asked 1
  // that test lets it through.
  for (const BuyThreeDeal& d : n.deals) {
    if (d.active == 0) continue;
    // A purchase that moves a card gives a real card for it.
    const bool gives = d.boughtCard != -1 && d.asked == 0;
    if (!IsMessageChair(d.buyer) || !IsMessageChair(d.seller) || !IsMessageCard(d.boughtCard) ||
        !IsMessageCard(d.givenCard) || (gives && d.givenCard < 0)) {
      LogPrintf("buy-three notice dropped: buyer %d, seller %d, cards %d and %d", int(d.buyer),
                int(d.seller), int(d.boughtCard), int(d.givenCard));
      return false;
    }
  }
  return true;
}

}  // namespace

void CGameView::OnBuyThree(const uint8_t* body, uint32_t length) {
  BuyThreeNotice n;
  if (!ReadGameBody(body, length, n)) {
    LogPrintf("buy-three notice dropped: %u bytes, %zu needed", unsigned(body ? length : 0),
              sizeof n);
    return;
  }
  CGameTableState* state = TableState();
  if (!state || !DealsValid(n)) return;
  state->SetPhaseFlags(kPhaseBuyThreeDisplay);
  // The deals are made: nobody is waited for while they show, so the
  // prompt and the clock go now.
  if (Visible(WaitBuyThreePrompt)) ShowPrompt(0, WaitBuyThreePrompt, 0);
  ParkClock();
  // Counted over all active deals before any card moves, so a seller named in two deals has 2 as
  // both row index and row count on each sold card.
  int32_t sales[kGameChairCount] = {};
  for (const BuyThreeDeal& d : n.deals)
    if (d.active != 0 && IsValidChair(d.seller)) ++sales[d.seller];

  FinishDeal();
  BeginGroup();
  for (const BuyThreeDeal& d : n.deals) {
    if (d.active == 0) continue;
    // Each active deal starts with a wait of 200 frames, even one whose boughtCard is -1, which
    // then shows no line and moves nothing.
    StartWaitFrames(200, nullptr);
    NextGroup();
    if (d.boughtCard == -1) continue;
    ShowBuyThreeLine(d);
    const int32_t buyer_seat = SeatOfChair(d.buyer), seller_seat = SeatOfChair(d.seller);
    CCardSprite* given = nullptr;
    if (d.asked == 0) {
      // The given card is looked up in the buyer's hand and may not be found; the steps for it are
      // then left out and the bought card still moves.
      given = dynamic_cast<CCardSprite*>(FindHandCard(d.buyer, d.givenCard));
      if (given) {
        given->code = d.givenCard;
        given->state = kCardPlayed;
        given->rowIndex = 1;
        given->rowCount = 1;
        given->seat = buyer_seat;
        given->Draw();
        given->Invalidate();
        given->ShowPanel(false);
      }
    }
    auto* bought = dynamic_cast<CCardSprite*>(FindHandCard(d.seller, d.boughtCard));
    if (bought) {
      bought->code = d.boughtCard;
      bought->state = kCardPlayed;
      bought->rowIndex = sales[d.seller];
      bought->rowCount = sales[d.seller];
      bought->seat = seller_seat;
      bought->Draw();
      bought->ShowPanel(false);
    }
    // Owners change only after both cards have been looked up and drawn at their old seats.
    // Changing the first one earlier would let the second search meet a card already under its new
    // owner.
    if (given) {
      given->ownerChair = d.seller;
      given->seat = seller_seat;
    }
    if (bought) {
      bought->ownerChair = d.buyer;
      bought->seat = buyer_seat;
    }
    // The given card travels first, to the seller's seat, and the bought card follows to the
    // buyer's. Separate groups keep the two flights apart.
    if (given) {
      StartWaitFrames(20, nullptr);
      NextGroup();
      const POINT to = given->GetBoardTargetPoint(seller_seat);
      StartMove(given, to.x, to.y, kCardSpeed, 0.0, 0.0, nullptr);
      NextGroup();
      // The sprite is cast to CCardHandCtrl* before it becomes an integer, so a receiver must turn
      // it back into that same type. The last field tells the cards apart: 1 for the given one, 2
      // for the bought one.
      const EngineEvent landed{GetId(), kGameEventCardArrived,
                               reinterpret_cast<uintptr_t>(static_cast<CCardHandCtrl*>(given)), 1};
      StartWaitFrames(5, &landed);
      NextGroup();
    }
    if (bought) {
      const POINT to = bought->GetBoardTargetPoint(buyer_seat);
      StartMove(bought, to.x, to.y, kCardSpeed, 0.0, 0.0, nullptr);
      NextGroup();
      const EngineEvent landed{GetId(), kGameEventCardArrived,
                               reinterpret_cast<uintptr_t>(static_cast<CCardHandCtrl*>(bought)), 2};
      StartWaitFrames(5, &landed);
      NextGroup();
    }
  }
  if (!IsLooker()) {
    // StepNumber is taken now, while the notice is handled, not when the 1000 frames have passed.
    const EngineEvent over{GetId(), kGameEventBuyThreeShown, uintptr_t(StepNumber), 0};
    StartWaitFrames(1000, &over);
  }
  EndGroup();
}

// ---- prompts ----------------------------------------------------------------------------

void CGameView::ShowPrompt(int32_t show, CImageObject* prompt, int32_t raise) {
  // Showing a prompt that is already visible returns before its actions are cancelled, so a
  // running fade is not restarted.
  if (!prompt || (show && prompt->IsVisible())) return;
  CancelActionsOf(prompt->GetId());
  if (!show) {
    // Full opacity is restored because the cancelled fade may have stopped halfway.
    prompt->SetAlpha(1.0);
    prompt->Hide();
    prompt->Invalidate();
    return;
  }
  RECT r;
  GetViewRect(&r);
  // With raise set the prompt stands 50 pixels higher: in a view 600 high with its top at 0, at
  // 250 instead of 300.
  prompt->MoveTo(r.left + (r.right - r.left) / 2,
                 r.top + (r.bottom - r.top) / 2 - (raise ? 50 : 0));
  // Alpha is zeroed before Show so the prompt does not flash at full strength; from there, steps
  // of 0.1 reach 1.0 in ten.
  prompt->SetAlpha(0.0);
  prompt->Show();
  prompt->Invalidate();
  StartAlphaPulse(prompt, kPromptFadeStep, 1.0, 0, nullptr);
  KeepChatBubblesClear();
}
