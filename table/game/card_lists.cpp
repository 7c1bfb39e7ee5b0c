/*
 * Answers small questions about card lists and value counts with free functions that keep no state
 * between calls. Lists that end at a negative code are walked through ForEachListed, while the two
 * counts over a play's 49 places look past gaps. The functions on value counts index their array
 * by card value, and two of them return a mask with bit v set for value v. ReplaceSameRank is the
 * one function that writes into the caller's card list. The last two turn a received record and a
 * chat line into bounded results.
 */
#include "table/game/card_lists.h"

#include <algorithm>
#include <cstring>

#include "platform/gbk.h"
#include "rules/card_codes.h"
#include "rules/card_rules_table.h"
#include "table/game/chat_layout.h"

namespace card_lists {

namespace {

// Calls `fn` with each card of a list that ends at a negative code or after n.
template <class Fn>
void ForEachListed(const int32_t* cards, int32_t n, Fn&& fn) {
  if (!cards) return;
  for (int32_t i = 0; i < n && cards[i] >= 0; ++i) fn(i, cards[i]);
}

bool IsPlainValue(int32_t value) { return value >= 1 && value <= 13; }

}  // namespace

int32_t CountWildCards(CCardRulesTable& rules, const int32_t* cards, int32_t n) {
  int32_t wild = 0;
  ForEachListed(cards, n, [&](int32_t, int32_t code) { wild += rules.IsWildCard(code) ? 1 : 0; });
  return wild;
}

int32_t ReplaceSameRank(int32_t* cards, int32_t n, int32_t card) {
  int32_t same = -1;
  bool found = false;
  // The walk runs to the end before anything is written, because an exact match further on must
  // win over an earlier card of the same rank.
  ForEachListed(cards, n, [&](int32_t i, int32_t code) {
    if (code == card) found = true;
    if (same < 0 && GetCardRank(code) == GetCardRank(card)) same = i;
  });
  if (found) return 1;
  if (same < 0 || card < 0) return 0;
  cards[same] = card;
  return 1;
}

bool HasValue2(const int32_t* cards, int32_t n) {
  bool held = false;
  ForEachListed(cards, n, [&](int32_t, int32_t code) { held |= GetCardRank(code) == 2; });
  return held;
}

bool HasTwoOrJoker(const int32_t* cards, int32_t n) {
  bool held = false;
  ForEachListed(cards, n, [&](int32_t, int32_t code) {
    const int32_t v = GetCardRank(code);
    held |= v == 1 || v == kSmallJokerRank || v == kBigJokerRank;
  });
  return held;
}

int32_t CountPlainCards(const int32_t* cards) {
  if (!cards) return 0;
  return int32_t(std::count_if(cards, cards + kPlayPlaces, [](int32_t code) {
    return code >= 0 && IsPlainValue(GetCardRank(code));
  }));
}

int32_t CountListedCards(const int32_t* cards) {
  if (!cards) return 0;
  return int32_t(std::count_if(cards, cards + kPlayPlaces,
                               [](int32_t code) { return code >= 0 && GetCardRank(code) > 0; }));
}

int32_t CountValuesAbove0(const int32_t* counts) {
  return int32_t(std::count_if(counts, counts + kValueSlots, [](int32_t c) { return c > 0; }));
}

bool HasSecondValue(const int32_t* counts) { return counts[2] > 0; }

uint32_t BigCardValues(const int32_t* counts) {
  uint32_t values = 0;
  for (int32_t v = 1; v < kValueSlots; ++v) {
    if (counts[v] <= 0) continue;
    // The middle test asks for more copies the lower the value: value 9 needs five (5 + 9 = 14),
    // value 12 only two.
    const bool big = v == 1 || v == kSmallJokerRank || v == kBigJokerRank ||
                     (v >= 9 && v <= 12 && counts[v] + v >= 14) || (v == 13 && counts[v] >= 2);
    if (big) values |= 1u << v;
  }
  return values;
}

uint32_t ClassValues(const int32_t* counts, int32_t n) {
  uint32_t values = 0;
  for (int32_t v = 1; v < kValueSlots; ++v)
    if (counts[v] > 0 && counts[v] == n) values |= 1u << v;
  return values;
}

int32_t OrderChoiceValue(const int32_t* hand, int32_t n) {
  int32_t chosen = -1;
  // Each match overwrites the one before, so the last wins. The start value is -1 because 0 is a
  // valid code.
  ForEachListed(hand, kHandPlaces, [&](int32_t, int32_t code) {
    if (GetCardOrder(code, 1) >= n) chosen = code;
  });
  return chosen < 0 ? 0 : GetCardRank(chosen);
}

BurnPick AfterBurnChoice(const int32_t* hand, bool room_flag16) {
  // One bit per value from 2 to 13. Clearing the lowest bit leaves zero only for a single value:
  // 32 & 31 is 0, but 160 (values 5 and 7) & 159 is 128.
  uint32_t plain = 0;
  bool other_than_three = false;
  ForEachListed(hand, kHandPlaces, [&](int32_t, int32_t code) {
    const int32_t v = GetCardRank(code);
    if (v >= 2 && v <= 13) plain |= 1u << v;
    if (v != 2) other_than_three = true;
  });
  // One plain value, not none and not two or more.
  if (plain == 0 || (plain & (plain - 1)) != 0) return BurnPick::kNothing;
  if (!room_flag16) return BurnPick::kWholeHand;
  return other_than_three ? BurnPick::kAllButThrees : BurnPick::kThrees;
}

// With positions 4 to 8 and a count of 3, a click on 5 lies before 4 + 3, so the range is 4 to 6
// and the answer 4 and 6. A click on 8 gives the range 6 to 8 and the answer 6 and 7.
std::vector<int32_t> ClickCompletion(const std::vector<int32_t>& positions, int32_t clicked,
                                     int32_t count) {
  std::vector<int32_t> more;
  if (count <= 1 || positions.empty()) return more;
  const int32_t p = *std::min_element(positions.begin(), positions.end());
  const bool from_lowest = clicked < p + count;
  const int32_t first = from_lowest ? p : clicked - count + 1;
  const int32_t last = from_lowest ? p + count - 1 : clicked;
  for (int32_t at : positions)
    if (at != clicked && at >= first && at <= last && int32_t(more.size()) < count - 1)
      more.push_back(at);
  return more;
}

bool ReadLookAtCards(const uint8_t* body, uint32_t length, LookAtCards& out) {
  constexpr uint32_t kHeadBytes = 12;
  if (!body || length < kHeadBytes) return false;
  auto word = [body](uint32_t offset) {
    int32_t w = 0;
    std::memcpy(&w, body + offset, sizeof w);
    return w;
  };
  const int32_t chair = word(4);
  if (chair < 0 || chair > 5) return false;
  const int32_t received = int32_t((length - kHeadBytes) / 4);
  out.chair = chair;
  // The smallest of the three limits wins and a negative count becomes 0. A record of 22 bytes
  // claiming 5 cards yields 2, since (22 - 12) / 4 drops the odd bytes.
  out.count = std::max(0, std::min({word(8), kLookAtMaxCards, received}));
  for (int32_t i = 0; i < out.count; ++i) out.cards[i] = word(kHeadBytes + 4 * uint32_t(i));
  return true;
}

std::string ChatBubbleText(std::string_view line) {
  // '>' (0x3E) is never the second byte of a GBK character, so a byte
  // search finds the first real one.
  const size_t gt = line.find('>');
  if (gt == std::string_view::npos) return {};
  std::string_view words = line.substr(gt + 1);
  // The cut at the NUL comes before the two end bytes are dropped, so those are taken from the
  // text and not from what follows it.
  if (const size_t nul = words.find('\0'); nul != std::string_view::npos)
    words = words.substr(0, nul);
  // A text of fewer than two bytes has nothing left; a character the cut
  // would split goes whole.
  if (words.size() <= 2) return {};
  words = words.substr(0, plat::gbk::cut(words, words.size() - 2));
  return ClipChatText(words);
}

}  // namespace card_lists
