/*
 * Follows a game from the notices alone and records a fault wherever they contradict the rules or
 * each other. StartGame takes the six start blocks and sets up the hands; OnNotice then moves
 * cards between hands, takes played cards out and tracks whose turn it is, whether the table is
 * free and whether a burn offer stands. The game-over record is checked against that state and
 * ends the game. Most faults do not stop the replay, so one wrong notice can lead to several
 * faults.
 */
#include "tools/game_server/referee.h"

#include <algorithm>
#include <cstring>

#include "rules/card_codes.h"
#include "table/game/game_play_search.h"

namespace game_server {
namespace {

constexpr size_t kStartCards = 20;  // start block words 20-68: the own cards
constexpr size_t kStartCardPlaces = 49;
constexpr size_t kStartRedealCode = kStartRedealWord;
// Word positions in the game-over record: six scores from word 40, 49 card places for each chair
// from word 108, and six finishing places from word 415.
constexpr size_t kGameOverScores = 40;
constexpr size_t kGameOverCardsLeft = 108;
constexpr size_t kGameOverPlaces = 415;
constexpr int32_t kTypeBomb = 0x1000;
constexpr int32_t kTypeJokerPair = 0x800000;

// Sets one bit for each rank held and counts the bits, so cards of equal rank count once: ranks 3,
// 3 and 5 give 2. An empty hand gives 0.
int CountValues(const std::vector<int>& hand) {
  uint32_t seen = 0;
  for (int c : hand) seen |= 1u << GetCardRank(c);
  return __builtin_popcount(seen);
}

}  // namespace

// The play number runs on through all games, because StartGame does not reset the counts.
void CGameReferee::Fault(const std::string& what) {
  faults_.push_back("game " + std::to_string(counts_.games) + ", play " +
                    std::to_string(counts_.plays) + ": " + what);
}

// Called with one start block per chair, in chair order. The redeal code is read from the first
// block.
void CGameReferee::StartGame(const std::array<Bytes, 6>& startBlocks) {
  const int32_t redeal = BodyWord(startBlocks[0], kStartRedealCode);
  if (running_) {
    // A start while a game is running is accepted only as a redeal after revolutions: the code
    // must say so, exactly two revolutions must have been counted and no card played. Otherwise it
    // is a fault, yet the new deal is still taken over.
    if (redeal != kRedealRevolutions || gameRevolutions_ != 2 || anyPlay_)
      Fault("a game started again with redeal code " + std::to_string(redeal) + " after " +
            std::to_string(gameRevolutions_) + " revolutions" +
            (anyPlay_ ? " and plays" : ""));
    ++counts_.redeals;
  } else {
    if (redeal != 0) Fault("a new game with redeal code " + std::to_string(redeal));
    ++counts_.games;
  }
  running_ = true;
  gameRevolutions_ = 0;
  anyPlay_ = false;
  played_.clear();
  dealt_.clear();
  finishOrder_.clear();
  tableFree_ = true;
  // No turn is known yet, so the first play may come from any chair without a fault.
  turn_ = -1;
  burnOpen_ = false;
  for (int c = 0; c < 6; ++c) {
    std::vector<int>& hand = hands_[size_t(c)];
    hand.clear();
    const Bytes& b = startBlocks[size_t(c)];
    for (size_t i = 0; i < kStartCardPlaces; ++i) {
      // Stops at the end of a short block. With 100 bytes, words 0 to 24 exist, so the five places
      // at words 20 to 24 are read.
      if ((kStartCards + i + 1) * 4 > b.size()) break;
      const int32_t code = BodyWord(b, kStartCards + i);
      // Codes outside 0 to 215 are not cards. Leaving them out makes a damaged deal show up in the
      // count below.
      if (code >= 0 && code < 216) hand.push_back(code);
    }
    dealt_.insert(dealt_.end(), hand.begin(), hand.end());
  }
  std::vector<int> all = dealt_;
  std::sort(all.begin(), all.end());
  // The codes are sorted and within 0 to 215, so 216 of them without equal neighbours means that
  // each card occurs exactly once.
  if (all.size() != 216 || std::adjacent_find(all.begin(), all.end()) != all.end())
    Fault("the deal is not every card once (" + std::to_string(all.size()) + " cards)");
}

// Removes one card from a hand. False, with the hand unchanged, when the chair is not on the table
// or does not hold the card.
bool CGameReferee::Take(int chair, int card) {
  if (chair < 0 || chair >= 6) return false;
  std::vector<int>& hand = hands_[size_t(chair)];
  const auto it = std::find(hand.begin(), hand.end(), card);
  if (it == hand.end()) return false;
  hand.erase(it);
  return true;
}

void CGameReferee::OnNotice(uint32_t id, const Bytes& body) {
  // Notices before the first start or after a game-over have no hands to be checked against and
  // are ignored.
  if (!running_) return;
  switch (id) {
    case kNoticePlay: OnPlay(body); break;
    case kNoticePass: OnPass(body); break;
    case kNoticeRoundOver: OnGameOver(body); break;
    case kNoticeGameMessage:
      if (body.size() >= 20)
        OnGameMessage(uint32_t(BodyWord(body, 2)), body.data() + 20, body.size() - 20);
      break;
    default:
      if (id >= kGameMessageFirst && id <= kGameMessageLast)
        OnGameMessage(id, body.data(), body.size());
      break;
  }
}

void CGameReferee::OnGameMessage(uint32_t id, const uint8_t* body, size_t length) {
  // Moves one card between hands. A negative code means no card. If the giver lacks the card, the
  // receiver does not get it either, so no card is doubled. If the receiver is invalid, the card
  // has already left the giver, and the count at the end of the game will miss it.
  const auto move = [&](int from, int to, int card, const char* what) {
    if (card < 0) return;
    if (!Take(from, card)) Fault(std::string(what) + ": chair " + std::to_string(from) +
                                 " does not hold card " + std::to_string(card));
    else if (to >= 0 && to < 6) Give(to, card);
    else Fault(std::string(what) + ": no receiver");
  };
  switch (id) {
    case kGameMessageBuyThree: {
      BuyThreeNotice n;
      if (!ReadGameBody(body, uint32_t(length), n)) return Fault("short buy-three notice");
      for (const BuyThreeDeal& d : n.deals) {
        if (!d.active || d.boughtCard < 0) continue;
        ++(d.asked ? counts_.asked : counts_.bought);
        move(d.seller, d.buyer, d.boughtCard, "buy-three");
        // The price goes the other way, from buyer to seller, and only for a bought card. An asked
        // card is not paid for.
        if (!d.asked) move(d.buyer, d.seller, d.givenCard, "buy-three");
      }
      break;
    }
    case kGameMessageTribute: {
      TributeNotice n;
      if (!ReadGameBody(body, uint32_t(length), n)) return Fault("short tribute notice");
      // The range check guards the array index; an unknown kind is reported in the switch below.
      if (n.kind >= kTributePoint && n.kind <= kTributeFall) ++counts_.tributes[n.kind - kTributePoint];
      if (n.kind == kTributePoint && n.pointLevel >= 0 && n.pointLevel <= 2)
        ++counts_.pointLevels[n.pointLevel];
      switch (n.kind) {
        case kTributePoint:
          for (int i = 0; i < std::min(n.pointCount, kTributePointCards); ++i)
            move(n.giver, n.pointReceiver, n.pointCards[i], "点贡");
          break;
        case kTributeHeld:
          if (n.heldCount) move(n.giver, n.heldReceiver, n.heldCard, "憋贡");
          break;
        case kTributeBurn:
          for (int i = 0; i < std::min(n.burnCount, kTributeBurnCards); ++i)
            move(n.giver, n.burnReceivers[i], n.burnCards[i], "烧贡");
          break;
        case kTributeFall:
          for (int i = 0; i < std::min(n.fallCount, kTributeFallCards); ++i)
            move(n.giver, n.fallReceiver, n.fallCards[i], "落贡");
          break;
        default: Fault("unknown tribute kind " + std::to_string(n.kind));
      }
      break;
    }
    case kGameMessageReturnTribute: {
      ReturnTributeNotice n;
      if (!ReadGameBody(body, uint32_t(length), n)) return Fault("short return notice");
      switch (n.kind) {
        case kReturnPoint: ++counts_.returns[0]; break;
        case kReturnHeld: ++counts_.returns[1]; break;
        case kReturnBurn: ++counts_.returns[2]; break;
        case kReturnFall: ++counts_.returns[3]; break;
        default: Fault("unknown return kind " + std::to_string(n.kind));
      }
      for (int i = 0; i < std::min(n.count, kReturnCards); ++i) {
        // Reported, but the card still moves, so that the hands keep following the notices.
        if (GetCardRank(n.cards[i]) == 1 || GetCardRank(n.cards[i]) >= 14)
          Fault("a two or a joker returned");
        move(n.chair, n.receiver, n.cards[i], "还贡");
      }
      break;
    }
    case kGameMessageBurnAsk:
      // From here until a decided answer, any play or pass is a fault.
      burnOpen_ = true;
      ++counts_.burnOffers;
      break;
    case kGameMessageDeclare: {
      DeclareNotice n;
      if (ReadGameBody(body, uint32_t(length), n) && n.choice) ++counts_.declared;
      break;
    }
    case kGameMessageRevolution: {
      RevolutionNotice n;
      if (ReadGameBody(body, uint32_t(length), n) && n.choice) {
        ++counts_.revolutions;
        ++gameRevolutions_;
      }
      break;
    }
    case kGameMessageClaimLead: {
      ClaimLeadNotice n;
      if (ReadGameBody(body, uint32_t(length), n)) ++(n.choice ? counts_.claims : counts_.claimsDeclined);
      break;
    }
    case kGameMessageBurn: {
      BurnNotice n;
      if (!ReadGameBody(body, uint32_t(length), n)) return Fault("short burn notice");
      if (!burnOpen_) return Fault("a burn answer without an offer");
      // An undecided answer leaves the offer open and the turn as it was.
      if (n.undecided) break;
      burnOpen_ = false;
      if (n.burned) ++counts_.burns;
      // Declining can free the table, so the next play need not beat the last one. The turn then
      // comes from the notice.
      if (!n.burned && n.clearTable) tableFree_ = true;
      turn_ = n.nextChair;
      break;
    }
    default: break;
  }
}

void CGameReferee::OnPlay(const Bytes& body) {
  // Counted before any check, so a fault raised below already carries this play's number.
  ++counts_.plays;
  anyPlay_ = true;
  PlayRecord play;
  if (body.size() < sizeof play) return Fault("short play notice");
  std::memcpy(&play, body.data(), sizeof play);
  const int chair = play.chair;
  if (chair < 0 || chair >= 6) return Fault("play of no chair");
  if (burnOpen_) Fault("a play while a burn offer stands");
  if (turn_ >= 0 && chair != turn_)
    Fault("chair " + std::to_string(chair) + " played on chair " + std::to_string(turn_) +
          "'s turn");
  const int n = std::clamp(play.combo.count, 0, kComboCards);
  std::vector<int> cards;
  for (int i = 0; i < kComboCards; ++i)
    if (play.combo.cards[i] >= 0) cards.push_back(play.combo.cards[i]);
  // The cards are gathered from all places of the record, whatever its count says, so a count of 3
  // with four cards filled in is noticed here.
  if (int(cards.size()) != n || n == 0) Fault("the play's count is not its cards");
  // The table check, as a client's throw button judges the cards.
  const std::vector<int> before = hands_[size_t(chair)];
  const int values = CountValues(before);
  // A free table is passed as null, since there is no earlier play to beat. Otherwise table_ still
  // holds the previous combination, because it is replaced only after this check.
  if (!game_play::MayThrowSelection(cards.data(), int(cards.size()), chair,
                                    tableFree_ ? nullptr : &table_, threeRule_, values)) {
    std::string text;
    for (int c : cards) text += " " + std::to_string(c);
    Fault("chair " + std::to_string(chair) + " played what the table check refuses:" + text);
  }
  if (play.combo.type == kTypeBomb || play.combo.type == kTypeJokerPair) ++counts_.bombs;
  for (int c : cards) {
    if (!Take(chair, c))
      Fault("chair " + std::to_string(chair) + " played card " + std::to_string(c) +
            " it does not hold");
    // Added even when the chair did not hold the card, so the comparison at the end of the game
    // shows the mismatch as well.
    played_.push_back(c);
  }
  // Chairs are listed in the order their hands run out, which OnGameOver compares with the places.
  if (hands_[size_t(chair)].empty()) finishOrder_.push_back(chair);
  table_ = play.combo;
  // A value of 100 in word 8 ends the round, so the next play is judged as a lead.
  tableFree_ = BodyWord(body, 8) == 100;
  turn_ = play.nextChair;
}

void CGameReferee::OnPass(const Bytes& body) {
  ++counts_.passes;
  if (body.size() < kPassNoticeBytes) return Fault("short pass notice");
  const int chair = BodyWord(body, 2);
  if (BodyWord(body, 10) == 1) ++counts_.yields;
  if (burnOpen_) Fault("a pass while a burn offer stands");
  if (turn_ >= 0 && chair != turn_)
    Fault("chair " + std::to_string(chair) + " passed on chair " + std::to_string(turn_) +
          "'s turn");
  // Checked before the round-over word is applied, or a pass that ends the round would be reported
  // against itself.
  if (tableFree_) Fault("chair " + std::to_string(chair) + " passed on a free table");
  if (BodyWord(body, 5)) tableFree_ = true;
  // Word 4 names the chair that acts next.
  turn_ = BodyWord(body, 4);
}

void CGameReferee::OnGameOver(const Bytes& body) {
  // Cleared before the size check, so that even after a short record the next StartGame counts as
  // a new game.
  running_ = false;
  if (body.size() < kGameOverBytes) return Fault("short game-over record");
  std::vector<int> all = played_;
  for (int c = 0; c < 6; ++c) {
    std::vector<int> left;
    for (size_t i = 0; i < 49; ++i) {
      // Each chair has 49 places in a row: chair 2 starts at word 108 + 98 = 206. Negative codes
      // are empty places.
      const int32_t code = BodyWord(body, kGameOverCardsLeft + 49 * size_t(c) + i);
      if (code >= 0) left.push_back(code);
    }
    std::vector<int> mine = hands_[size_t(c)];
    std::sort(left.begin(), left.end());
    std::sort(mine.begin(), mine.end());
    if (left != mine) Fault("chair " + std::to_string(c) + "'s cards left are not its hand");
    all.insert(all.end(), mine.begin(), mine.end());
  }
  std::vector<int> dealt = dealt_;
  std::sort(all.begin(), all.end());
  std::sort(dealt.begin(), dealt.end());
  // Cards change hands by trades and tributes but do not vanish, so the played ones and those left
  // must together equal the deal, whatever the order.
  if (all != dealt) Fault("the cards played and left are not the cards dealt");
  // Places 1 to 6, each once; the chairs that played out first on top.
  std::array<int, 6> chairOfPlace;
  chairOfPlace.fill(-1);
  for (int c = 0; c < 6; ++c) {
    const int place = BodyWord(body, kGameOverPlaces + size_t(c));
    // A place already filled has a chair number of 0 or more. If chairs 1 and 4 both claim place
    // 3, the second finds index 2 taken. The method returns, since the checks below rely on valid
    // places.
    if (place < 1 || place > 6 || chairOfPlace[size_t(place - 1)] >= 0)
      return Fault("the places are not 1 to 6 once each");
    chairOfPlace[size_t(place - 1)] = c;
  }
  // Comparing neighbours is enough to prove the whole order. A smaller number is a better place,
  // and with fewer than two finished chairs there is nothing to compare.
  for (size_t i = 1; i < finishOrder_.size(); ++i)
    if (BodyWord(body, kGameOverPlaces + size_t(finishOrder_[i])) <
        BodyWord(body, kGameOverPlaces + size_t(finishOrder_[i - 1])))
      Fault("a chair that played out later holds a better place");
  int32_t sum = 0;
  for (int c = 0; c < 6; ++c) {
    sum += BodyWord(body, kGameOverScores + size_t(c));
    // Chairs 0, 2 and 4 form one team and 1, 3 and 5 the other, so each score is compared with
    // that of chair 0 or 1. Scores of 2 and -2 add up to 0; 3 and -2 would give 9 - 6 = 3 and a
    // fault.
    if (BodyWord(body, kGameOverScores + size_t(c)) != BodyWord(body, kGameOverScores + size_t(c % 2)))
      Fault("the scores differ within a team");
  }
  if (sum != 0) Fault("the scores do not add up to 0");
}

}  // namespace game_server
