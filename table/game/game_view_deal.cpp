// The table's cards as the deal lays them out: a step of the deal, the
// hands closing up as they grow, and the order of the own hand.  Kept
// apart from the game's messages: everything here compares card indices,
// rows, places and objects, never a byte of what the server sent (the fuzz
// build leaves this file out of its comparison tracing).
#include <algorithm>
#include <array>
#include <span>
#include <typeinfo>

#include "table/framework/table_cards.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_play_search.h"
#include "table/game/game_table_state.h"
#include "table/game/game_view.h"
#include "table/game/view_helpers.h"

CCardSprite* CGameView::Sprite(int32_t index) {
  if (index < 0 || index >= kViewCardCount || !Cards[index]) return nullptr;
  CCardHandCtrl* card = Cards[index];
  // The view's own cards are exactly this class: known without a search.
  if (typeid(*card) == typeid(CCardSprite)) return static_cast<CCardSprite*>(card);
  return dynamic_cast<CCardSprite*>(card);
}

void CGameView::DealStep() {
  CGameApp* app = GetApp();
  const int32_t rounds = DealRounds();
  // A step left over from a deal that a reset ended.
  if (!app || DealRound >= rounds) return;
  CGameTableState& state = app->GetGameTableState();
  if (DealRound % 2 == 0) {
    FreeSound("Snd_DealCard");
    PlaySound("Snd_DealCard", 1, nullptr);
  }
  const int32_t first = ((state.GetFirstServedChair() % kGameChairCount) + kGameChairCount) % kGameChairCount;
  const int32_t own = OwnChair();
  const bool looker = IsLooker();
  InDealStep = true;
  DrawnThisStep.fill(false);
  OwnPlacePending.fill(false);
  CCardSprite* any = Sprite(0);
  HasDealTable = any != nullptr;
  if (any) DealTable = any->MakeTablePlace();
  // Every hand is gathered in one pass, but for the cards this step deals:
  // they change hands within it, and are looked at as each chair closes up.
  // Nothing else in the step changes which hand a card is in, or its row
  // before its own hand closes up.
  const int32_t dealt_from = std::min(ChairCount * DealRound, kViewCardCount);
  const int32_t dealt_to = std::min(dealt_from + ChairCount, kViewCardCount);
  std::array<HandRow, kGameChairCount> rows;
  if (dealt_from < dealt_to) {
    for (int32_t i = 0; i < kViewCardCount; ++i) {
      if (i >= dealt_from && i < dealt_to) continue;
      const CCardHandCtrl* card = Cards[i];
      if (card && card->state == kCardInHand && IsChair(card->ownerChair))
        InsertInRow(rows[size_t(card->ownerChair)], size_t(i));
    }
  }
  for (int32_t k = 0; k < ChairCount; ++k) {
    const int32_t index = ChairCount * DealRound + k;
    if (index >= kViewCardCount) continue;
    CCardSprite* card = Sprite(index);
    if (!card) continue;
    const int32_t chair = (first + k) % kGameChairCount;
    card->ownerChair = chair;
    card->seat = SeatOfChair(chair);
    card->state = kCardInHand;
    card->rowIndex = DealRound;
    card->faceUp = 0;
    if (chair == own && !looker) {
      card->faceUp = 1;
      card->code = state.GetOwnDealtCard(DealRound);
    }
    card->Draw(DealTablePlace());
    // The chair's cards and its board count the hand as it grows.
    HandRow row = rows[size_t(chair)];
    for (int32_t i = dealt_from; i < dealt_to; ++i)
      if (InChairHand(size_t(i), chair)) InsertInRow(row, size_t(i));
    ShowRestCardCount(chair, CloseUpRow(chair, row));
  }
  ArrangeOwnHand(SortMode);
  // Own cards that the sort left where they were are placed here.
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    if (!OwnPlacePending[size_t(i)]) continue;
    OwnPlacePending[size_t(i)] = false;
    CCardSprite* sprite = Sprite(i);
    if (!sprite || !sprite->MoveInHand(DealTablePlace())) DrawInStep(Cards[i], sprite);
    DrawnThisStep[size_t(i)] = true;
  }
  InDealStep = false;
  ++DealRound;
  if (DealRound == rounds) {
    DealAction = 0;
    BeginPlay();
  }
}

void CGameView::InsertInRow(HandRow& row, size_t i) const {
  const int32_t at_row = Cards[i]->rowIndex;
  size_t k = row.count++;
  for (; k > 0; --k) {
    const uint8_t before = row.cards[k - 1];
    const int32_t before_row = Cards[before]->rowIndex;
    if (before_row < at_row || (before_row == at_row && before < i)) break;
    row.cards[k] = before;
  }
  row.cards[k] = uint8_t(i);
}

bool CGameView::InChairHand(size_t i, int32_t chair) const {
  const CCardHandCtrl* card = Cards[i];
  return card && card->state == kCardInHand && card->ownerChair == chair;
}

int32_t CGameView::CloseUpHand(int32_t chair) {
  // The chair's cards in the order of their rows: each found goes in after
  // every one before it whose row is not later.
  HandRow row;
  for (size_t i = 0; i < std::size(Cards); ++i)
    if (InChairHand(i, chair)) InsertInRow(row, i);
  return CloseUpRow(chair, row);
}

int32_t CGameView::CloseUpRow(int32_t chair, const HandRow& row) {
  // The row closes up in its order, so a card that left leaves no gap.
  // Within a deal step the own hand is sorted at the step's end, which
  // places its cards: they are moved once, there.
  const bool sorted_later = InDealStep && chair == OwnChair();
  const size_t count = row.count;
  for (size_t k = 0; k < count; ++k) {
    CCardHandCtrl* card = Cards[row.cards[k]];
    card->rowCount = int32_t(count);
    card->rowIndex = int32_t(k);
    if (sorted_later) {
      OwnPlacePending[row.cards[k]] = true;
      continue;
    }
    // Within a deal step a hand only grows: a card that kept its look is
    // moved along its row rather than drawn whole.
    CCardSprite* sprite = InDealStep ? Sprite(int32_t(row.cards[k])) : nullptr;
    if (!sprite || !sprite->MoveInHand(DealTablePlace())) DrawInStep(card, sprite);
    if (InDealStep) DrawnThisStep[row.cards[k]] = true;
  }
  return int32_t(count);
}

void CGameView::SortHand(int32_t mode) {
  const int32_t own = OwnChair();
  // The own hand's order and count marks follow from its cards alone, in
  // the order of the objects: they are worked out on those cards.
  std::array<CCardHandCtrl*, kViewCardCount> hand_cards;
  std::array<uint8_t, kViewCardCount> at;  // HandRow's bound holds here too
  size_t n = 0;
  for (size_t i = 0; i < std::size(Cards); ++i) {
    if (!IsOwnInHand(Cards[i], own)) continue;
    hand_cards[n] = Cards[i];
    at[n++] = uint8_t(i);
  }
  std::array<cardtable::TableCard, kViewCardCount>& hand = OwnSortCards;
  cardtable::ReadTableCards(std::span(hand_cards.data(), n), hand);
  const std::span<cardtable::TableCard> sorted(hand.data(), n);
  const int32_t spacing = Cards[0] ? Cards[0]->GetOwnSpacing() : 0;
  // Keys of the game's order with the two as main rank.
  cardtable::SortHand(sorted, own, mode, 1, spacing);
  std::array<int32_t, kViewCardCount> hand_marks;
  game_play::ComputeCountMarks(sorted, own, hand_marks);
  size_t next_own = 0;
  for (size_t i = 0; i < std::size(Cards); ++i) {
    CCardHandCtrl* card = Cards[i];
    if (!card) continue;
    const bool own_card = next_own < n && at[next_own] == i;
    const cardtable::TableCard* copy = own_card ? &hand[next_own] : nullptr;
    // Another's card keeps its count mark on the table and loses it
    // anywhere else.
    const int32_t mark = own_card                    ? hand_marks[next_own]
                         : card->state == kCardPlayed ? game_play::kKeepMark
                                                      : 0;
    if (own_card) ++next_own;
    if (!own_card && mark == game_play::kKeepMark) continue;
    CCardSprite* sprite = Sprite(int32_t(i));
    const bool new_mark = sprite && mark != game_play::kKeepMark;
    // Within a deal step a card already drawn as it stays, or a card that is
    // placed nowhere and already hidden, is not drawn again.
    if (InDealStep && (!new_mark || sprite->count == mark)) {
      const bool same_row = !own_card || card->rowIndex == copy->rowIndex;
      if ((DrawnThisStep[i] && same_row) || (sprite && !own_card && sprite->DrawnHidden())) continue;
    }
    bool draw = false;
    if (own_card) {
      card->rowIndex = copy->rowIndex;
      card->x = copy->homeX;
      card->y = copy->homeY;
      draw = true;
    }
    if (new_mark) {
      sprite->count = mark;
      draw = true;
    }
    // Within a deal step an own card mostly only moves along the row.
    if (draw && !(InDealStep && sprite && sprite->MoveInHand(DealTablePlace())))
      DrawInStep(card, sprite);
    if (draw) OwnPlacePending[i] = false;
  }
}
