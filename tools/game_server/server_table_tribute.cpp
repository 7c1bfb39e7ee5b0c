// The tribute and its return: who pays which kind after a game, the
// payments one notice each, and the returns one notice each.  The server's
// own rules (written in the server's --help and the README):
// - 点贡 (kind 2): when places 1 and 2 went to one team, place 5 pays
//   place 2; by the cards it still held when the game ended, none or one:
//   one card (点贡), two or three: two (二级点), four or more: three (三级点).
// - 憋贡 (kind 3): place 4 pays place 3 one card when it was still holding
//   cards when the game ended.
// - 烧贡 (kind 4): a chair that burned in the last game and did not take
//   place 1 pays one card to each chair of the other team that finished
//   above it.
// - 落贡 (kind 5): place 6 pays place 1 one card.
// A payment is the giver's highest cards that are not twos or jokers; each
// receiver returns as many cards as it got, none a two or a joker (nor a
// three in rooms with flag 0x10), the payments' order kept.
#include <algorithm>

#include "rules/card_codes.h"
#include "table/game/game_play_search.h"
#include "tools/game_server/server_table.h"

namespace game_server {
namespace {

int ReturnKindOf(int tributeKind) {
  switch (tributeKind) {
    case kTributePoint: return kReturnPoint;
    case kTributeHeld: return kReturnHeld;
    case kTributeBurn: return kReturnBurn;
    default: return kReturnFall;
  }
}

// The due word of a kind: 点贡, 憋贡, 烧贡, 落贡.
int DueIndexOfTribute(int kind) { return std::clamp(kind - kTributePoint, 0, 3); }
int DueIndexOfReturn(int kind) {
  switch (kind) {
    case kReturnPoint: return 0;
    case kReturnHeld: return 1;
    case kReturnBurn: return 2;
    default: return 3;
  }
}

bool IsWild(int code) {
  const int rank = GetCardRank(code);
  return rank == 1 || rank == kSmallJokerRank || rank == kBigJokerRank;
}

}  // namespace

void CServerTable::PlanTribute() {
  payments_.clear();
  returns_.clear();
  paymentAt_ = returnAt_ = 0;
  if (gameNumber_ < 2 || !(options_.roomFlags & 0x20) || (options_.roomFlags & 0x10)) return;
  int chairOf[7];
  std::fill(chairOf, chairOf + 7, -1);
  for (int c = 0; c < kTableChairs; ++c)
    if (lastPlaces_[c] >= 1 && lastPlaces_[c] <= 6) chairOf[lastPlaces_[c]] = c;
  for (int p = 1; p <= 6; ++p)
    if (chairOf[p] < 0) return;  // no whole order: no tribute
  if (chairOf[1] % 2 == chairOf[2] % 2) {
    const int left = lastCardsLeft_[size_t(chairOf[5])];
    const int level = left < 2 ? 0 : (left < 4 ? 1 : 2);
    payments_.push_back({chairOf[5], kTributePoint, level,
                         std::vector<int>(size_t(level + 1), chairOf[2])});
  }
  if (lastCardsLeft_[size_t(chairOf[4])] > 0)
    payments_.push_back({chairOf[4], kTributeHeld, 0, {chairOf[3]}});
  for (int p = 2; p <= 6; ++p) {
    const int burner = chairOf[p];
    if (!lastBurned_[size_t(burner)]) continue;
    TributePayment pay{burner, kTributeBurn, 0, {}};
    for (int above = 1; above < p; ++above)
      if (chairOf[above] % 2 != burner % 2) pay.receivers.push_back(chairOf[above]);
    if (!pay.receivers.empty()) payments_.push_back(pay);
  }
  payments_.push_back({chairOf[6], kTributeFall, 0, {chairOf[1]}});
  for (const TributePayment& pay : payments_) {
    std::vector<int> seen;
    for (int receiver : pay.receivers) {
      if (std::find(seen.begin(), seen.end(), receiver) != seen.end()) continue;
      seen.push_back(receiver);
      const int count = int(std::count(pay.receivers.begin(), pay.receivers.end(), receiver));
      returns_.push_back({receiver, pay.giver, count, ReturnKindOf(pay.kind)});
    }
  }
}

bool CServerTable::TributeDue() const { return paymentAt_ < payments_.size(); }

void CServerTable::OpenTribute() {
  const TributePayment& pay = payments_[paymentAt_];
  SetPhase(Phase::kTribute, kPhaseTribute, pay.giver);
  words_.tributeKind = pay.kind;
}

void CServerTable::OpenReturn() {
  const TributeReturn& ret = returns_[returnAt_];
  SetPhase(Phase::kReturn, kPhaseReturn, ret.chair);
  words_.returnKind = ret.kind;
  words_.returnRecord.fill(0);
  words_.returnRecord[0] = ret.chair;
  words_.returnRecord[11] = words_.returnRecord[14] = ret.count;
  words_.returnRecord[12] = words_.returnRecord[15] = ret.receiver;
  words_.returnRecord[17] = ret.kind;
}

int CServerTable::TributeGiver() const {
  return paymentAt_ < payments_.size() ? payments_[paymentAt_].giver : -1;
}

int CServerTable::Returner() const {
  return returnAt_ < returns_.size() ? returns_[returnAt_].chair : -1;
}

uint32_t CServerTable::PayTribute(int chair, std::string& why, Bytes* reply) {
  if (phase_ != Phase::kTribute || !TributeDue() || chair != TributeGiver())
    return why = "no tribute due", kRefused;
  CCardRulesTable& r = *rules_;
  const TributePayment pay = payments_[paymentAt_];
  TributeNotice n = FallTributeNotice(chair, -1, -1, 0);
  n.kind = pay.kind;
  n.tributeOver = 0;
  n.returnDue[3] = 0;
  n.returnCount = 0;
  n.returnTo = -1;
  n.fallReceiver = -1;
  n.fallCount = 0;
  n.pointLevel = pay.level;
  int paid = 0;
  for (int receiver : pay.receivers) {
    int card = r.GetHighestPlainCard(chair);
    if (card < 0 || r.MoveCard(card, chair, receiver) != 1) break;
    switch (pay.kind) {
      case kTributePoint:
        n.pointReceiver = receiver;
        n.pointCards[n.pointCount++] = card;
        break;
      case kTributeHeld:
        n.heldReceiver = receiver;
        n.heldCard = card;
        n.heldCount = 1;
        break;
      case kTributeBurn:
        n.burnReceivers[n.burnCount] = receiver;
        n.burnCards[n.burnCount++] = card;
        break;
      default:
        n.fallReceiver = receiver;
        n.fallCards[n.fallCount++] = card;
        break;
    }
    ++paid;
  }
  // A giver without a card to pay (none but twos and jokers) pays nothing,
  // and nothing is returned for it.
  if (paid < int(pay.receivers.size())) {
    returns_.erase(std::remove_if(returns_.begin(), returns_.end(),
                                  [&](const TributeReturn& t) { return t.receiver == chair; }),
                   returns_.end());
  }
  ++paymentAt_;
  if (TributeDue()) {
    const TributePayment& next = payments_[paymentAt_];
    n.nextChair = next.giver;
    n.due[size_t(DueIndexOfTribute(next.kind))] = 1;
    OpenTribute();
  } else if (returnAt_ < returns_.size()) {
    const TributeReturn& ret = returns_[returnAt_];
    n.tributeOver = 1;
    n.nextChair = ret.chair;
    n.returnDue[size_t(DueIndexOfReturn(ret.kind))] = 1;
    n.returnCount = ret.count;
    n.returnTo = ret.receiver;
    OpenReturn();
  } else {
    n.tributeOver = 1;
    n.noFurtherStep = 1;
    n.nextChair = leader_;
    BeginDeclare();
  }
  const Bytes message = GameMessage(chair, kMsgTribute, Encode(n));
  if (reply) *reply = message;
  Send(kNoticeGameMessage, message, reply ? chair : -1);
  return kDone;
}

uint32_t CServerTable::ReturnTribute(int chair, int receiver, const std::vector<int>& cards,
                                     std::string& why, Bytes* reply) {
  if (phase_ != Phase::kReturn || chair != Returner()) return why = "no return due", kRefused;
  const TributeReturn ret = returns_[returnAt_];
  if (receiver != ret.receiver) return why = "return to the wrong chair", kRefused;
  if (int(cards.size()) != ret.count)
    return why = "return " + std::to_string(ret.count) + " cards", kRefused;
  CCardRulesTable& r = *rules_;
  for (size_t i = 0; i < cards.size(); ++i) {
    int held[1] = {cards[i]};
    if (cards[i] < 0 || cards[i] >= 216 || !r.ChairHoldsCards(chair, held, 1) ||
        std::count(cards.begin(), cards.end(), cards[i]) != 1)
      return why = "card not held", kRefused;
  }
  if (!game_play::MayReturnSelection(cards.data(), int(cards.size()), ret.count, ThreeRule()))
    return why = "twos and jokers are not returned", kRefused;
  for (int card : cards) r.MoveCard(card, chair, ret.receiver);
  ReturnTributeNotice n = FallReturnNotice(chair, ret.receiver, {cards.begin(), cards.end()}, leader_);
  n.kind = ret.kind;
  ++returnAt_;
  if (returnAt_ < returns_.size()) {
    const TributeReturn& next = returns_[returnAt_];
    n.nextChair = next.chair;
    n.nextCount = next.count;
    n.nextReceiver = next.receiver;
    n.nextKind = next.kind;
    n.returnsOver = 0;
    OpenReturn();
  } else {
    words_.returnRecord.fill(0);
    BeginDeclare();
  }
  const Bytes message = GameMessage(chair, kMsgReturnTribute, Encode(n));
  if (reply) *reply = message;
  Send(kNoticeGameMessage, message, reply ? chair : -1);
  return kDone;
}

std::vector<int> CServerTable::RobotReturnCards(int chair, int count) {
  // As the table's automatic play raises them: by card code, sixes and
  // higher that are no twos or jokers; then any card that may be returned.
  int hand[kComboCards];
  std::fill(hand, hand + kComboCards, -1);
  const int n = rules_->GetChairCards(chair, hand);
  std::vector<int> sorted(hand, hand + std::max(n, 0));
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> chosen;
  for (int code : sorted)
    if (int(chosen.size()) < count && GetCardRank(code) > 4 && !IsWild(code)) chosen.push_back(code);
  for (int code : sorted)
    if (int(chosen.size()) < count && !IsWild(code) && GetCardRank(code) != 2 &&
        std::find(chosen.begin(), chosen.end(), code) == chosen.end())
      chosen.push_back(code);
  for (int code : sorted)
    if (int(chosen.size()) < count && !IsWild(code) &&
        std::find(chosen.begin(), chosen.end(), code) == chosen.end())
      chosen.push_back(code);
  return chosen;
}

void CServerTable::NoteGameEnd(const Bytes& gameOver) {
  for (int c = 0; c < kTableChairs; ++c) {
    int left = 0;
    for (size_t i = 0; i < 49; ++i) left += BodyWord(gameOver, 108 + 49 * size_t(c) + i) >= 0;
    lastCardsLeft_[size_t(c)] = left;
  }
  lastBurned_ = burned_;
}

}  // namespace game_server
