// The buy-three round of rooms with flag 0x10, before the declarations.
// The server's own rule (written in the server's --help and the README):
// going round from the leader in turn order, a chair holding exactly one
// three buys (买) a second from the first chair after it that holds three or
// more, giving its lowest card that is no three, two or joker; a chair
// holding no three asks (要) for one from the first chair after it that
// holds four or more.  The first chair of the round that buys or asks is
// the phase's acting chair and asks for the deals (its client, or the server
// for a robot); a deal without any deal skips the round.  The round ends
// once every client has shown the deals.
#include <algorithm>

#include "rules/card_codes.h"
#include "tools/game_server/server_table.h"

namespace game_server {
namespace {

constexpr int kThree = 2;  // the rank of the threes

std::vector<int> Hand(CCardRulesTable& rules, int chair) {
  int hand[kComboCards];
  std::fill(hand, hand + kComboCards, -1);
  const int n = rules.GetChairCards(chair, hand);
  return std::vector<int>(hand, hand + std::max(n, 0));
}

int CountThrees(const std::vector<int>& hand) {
  return int(std::count_if(hand.begin(), hand.end(), [](int c) { return GetCardRank(c) == kThree; }));
}

// The deal `buyer` makes with the hands as they are now; active 0 when it
// makes none.
BuyThreeDeal DealOf(CCardRulesTable& r, int buyer) {
  BuyThreeDeal d{};
  const std::vector<int> hand = Hand(r, buyer);
  const int threes = CountThrees(hand);
  if (threes > 1) return d;
  const int sellerNeeds = threes == 1 ? 3 : 4;
  int seller = r.GetPrevChair(buyer);
  for (; seller != buyer; seller = r.GetPrevChair(seller))
    if (CountThrees(Hand(r, seller)) >= sellerNeeds) break;
  if (seller == buyer) return d;
  const std::vector<int> sellerHand = Hand(r, seller);
  const int bought = *std::find_if(sellerHand.begin(), sellerHand.end(),
                                   [](int c) { return GetCardRank(c) == kThree; });
  int given = -1;
  if (threes == 1) {
    for (int c : hand) {
      const int rank = GetCardRank(c);
      if (rank == kThree || rank == 1 || rank >= kSmallJokerRank) continue;
      if (given < 0 || GetCardOrder(c, 1) < GetCardOrder(given, 1)) given = c;
    }
    if (given < 0) return d;
  }
  d.active = 1;
  d.buyer = buyer;
  d.seller = seller;
  d.boughtCard = bought;
  d.givenCard = given;
  d.asked = given < 0 ? 1 : 0;
  return d;
}

}  // namespace

void CServerTable::OpenBuyThree() {
  buyThreeShown_.fill(false);
  // The round's first deal is made on the hands as dealt: its buyer asks.
  // Nobody else takes part before the deals are known, so nobody else is
  // named; without a deal there is nothing to wait for.
  int buyer = leader_;
  for (int k = 0; k < kTableChairs; ++k, buyer = rules_->GetPrevChair(buyer)) {
    if (DealOf(*rules_, buyer).active) {
      SetPhase(Phase::kBuyThree, kPhaseBuyThree, buyer);
      return;
    }
  }
  BeginDeclare();
}

uint32_t CServerTable::BuyThree(int chair, std::string& why, Bytes* reply) {
  if (phase_ != Phase::kBuyThree || chair != words_.actingChair)
    return why = "no buy-three due", kRefused;
  CCardRulesTable& r = *rules_;
  BuyThreeNotice n{};
  int deals = 0;
  int buyer = leader_;
  for (int k = 0; k < kTableChairs; ++k, buyer = r.GetPrevChair(buyer)) {
    const BuyThreeDeal d = DealOf(r, buyer);
    if (!d.active || r.MoveCard(d.boughtCard, d.seller, buyer) != 1) continue;
    if (d.givenCard >= 0) r.MoveCard(d.givenCard, buyer, d.seller);
    n.deals[deals++] = d;
  }
  SetPhase(Phase::kBuyThreeShown, kPhaseBuyThreeShown, chair);
  const Bytes body = Encode(n);
  if (reply) *reply = GameMessage(chair, kMsgBuyThree, body);
  Send(kMsgBuyThree, body);
  return kDone;
}

uint32_t CServerTable::BuyThreeShown(int chair, std::string& why) {
  if (phase_ != Phase::kBuyThreeShown) return kDone;  // late or repeated: nothing to do
  if (!ValidBuyThreeChair(chair)) return why = "no chair", kBadRequest;
  buyThreeShown_[size_t(chair)] = true;
  if (BuyThreeAllShown()) BeginDeclare();
  return kDone;
}

bool CServerTable::ValidBuyThreeChair(int chair) const { return chair >= 0 && chair < kTableChairs; }

bool CServerTable::BuyThreeAllShown() const {
  for (int c = 0; c < kTableChairs; ++c)
    if (client_[size_t(c)] && !buyThreeShown_[size_t(c)]) return false;
  return true;
}

}  // namespace game_server
