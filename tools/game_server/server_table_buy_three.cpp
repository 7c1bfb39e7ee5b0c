// The buy-three round of rooms with flag 0x10, before the declarations.
// The server's own rule (written in the server's --help and the README):
// going round from the leader in turn order, a chair holding exactly one
// three buys (买) a second from the first chair after it that holds three or
// more, giving its lowest card that is no three, two or joker; a chair
// holding no three asks (要) for one from the first chair after it that
// holds four or more.  The leader asks for the deals (its client, or the
// server for a robot); the round ends once every client has shown them.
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

}  // namespace

void CServerTable::OpenBuyThree() {
  buyThreeShown_.fill(false);
  SetPhase(Phase::kBuyThree, kPhaseBuyThree, leader_);
}

uint32_t CServerTable::BuyThree(int chair, std::string& why, Bytes* reply) {
  if (phase_ != Phase::kBuyThree || chair != leader_) return why = "no buy-three due", kRefused;
  CCardRulesTable& r = *rules_;
  BuyThreeNotice n{};
  int deals = 0;
  int buyer = leader_;
  for (int k = 0; k < kTableChairs; ++k, buyer = r.GetPrevChair(buyer)) {
    const std::vector<int> hand = Hand(r, buyer);
    const int threes = CountThrees(hand);
    if (threes > 1) continue;
    const int sellerNeeds = threes == 1 ? 3 : 4;
    int seller = r.GetPrevChair(buyer);
    for (; seller != buyer; seller = r.GetPrevChair(seller))
      if (CountThrees(Hand(r, seller)) >= sellerNeeds) break;
    if (seller == buyer) continue;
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
      if (given < 0) continue;
    }
    if (r.MoveCard(bought, seller, buyer) != 1) continue;
    if (given >= 0) r.MoveCard(given, buyer, seller);
    BuyThreeDeal& d = n.deals[deals++];
    d.active = 1;
    d.buyer = buyer;
    d.seller = seller;
    d.boughtCard = bought;
    d.givenCard = given;
    d.asked = given < 0 ? 1 : 0;
  }
  SetPhase(Phase::kBuyThreeShown, kPhaseBuyThreeShown, leader_);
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
