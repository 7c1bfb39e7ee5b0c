// Small judgements over the game view's card lists and the own hand's counts
// by value: how many wild or plain cards a list holds, which values the
// select buttons raise, which card a lead takes, what a click completes.
// They read no view state, so the view and its tests share them.
//
// A card list holds card codes, -1 in empty places.  Those taking a length
// `n` stop at the first negative code or after `n` entries; the two over a
// play's codes look at all 49 places, which may have gaps.  Value counts are
// 16 entries indexed by value (1 the two .. 13 the ace, 14 and 15 the jokers).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CCardRulesTable;

namespace card_lists {

inline constexpr int32_t kValueSlots = 16;
inline constexpr int32_t kPlayPlaces = 49;
inline constexpr int32_t kHandPlaces = 64;

// The cards of the list that the rules call wild.
int32_t CountWildCards(CCardRulesTable& rules, const int32_t* cards, int32_t n);
// 1 when `card` is in the list; else the first card of its value gives way
// to it (1); else 0 and the list stays.
int32_t ReplaceSameRank(int32_t* cards, int32_t n, int32_t card);
// A card of value 2 (the three).
bool HasValue2(const int32_t* cards, int32_t n);
// A card of value 1 (the two) or a joker.
bool HasTwoOrJoker(const int32_t* cards, int32_t n);
// Among the 49 places: cards of value 1 to 13, and cards of any value.
int32_t CountPlainCards(const int32_t* cards);
int32_t CountListedCards(const int32_t* cards);
// Over the 16 value counts: how many are positive; whether value 2 is held.
int32_t CountValuesAbove0(const int32_t* counts);
bool HasSecondValue(const int32_t* counts);

// The values the big-cards button raises, as bits (1 << value): the twos and
// the jokers; 10 to K (values 9 to 12) when count + value reaches 14; the
// aces when there are at least two.
uint32_t BigCardValues(const int32_t* counts);
// The values held exactly `n` times (the class-n button), as bits.
uint32_t ClassValues(const int32_t* counts, int32_t n);

// The lead's value: that of the last card of the hand list (up to 64 places,
// ending at the first -1) whose order at main rank 1 is at least `n`; 0 when
// none is.  Orders come from the card functions the game's rules installed.
int32_t OrderChoiceValue(const int32_t* hand, int32_t n);

// What follows a lead for the chair that burned.  With one plain value
// (2 to 13) in the hand: all cards without room flag 0x10; with it, the cards
// that are no three, or the threes when there is nothing else.  Otherwise
// nothing more.
enum class BurnPick { kNothing, kWholeHand, kAllButThrees, kThrees };
BurnPick AfterBurnChoice(const int32_t* hand, bool room_flag16);

// A click on an own card when nothing else was raised and a play of `count`
// cards at value `value` lies on the table: `positions` are the hand
// positions of the cards of the clicked card's value whose order beats
// `value` (the clicked card's among them when its value counts).  Answers the
// positions to raise besides the clicked one: those in [p, p + count) when
// the click lies before p + count, else those in (clicked - count, clicked];
// p the lowest position.  Nothing for a single or when the value does not
// beat the play.
std::vector<int32_t> ClickCompletion(const std::vector<int32_t>& positions, int32_t clicked,
                                     int32_t count);

// The record of a player's cards shown to this onlooker: a word, the chair,
// the count, the codes.  The count comes from the server and is held to 64
// and to the codes that came; a record shorter than its head or naming a
// chair outside 0..5 is refused (false).
inline constexpr int32_t kLookAtMaxCards = 64;
struct LookAtCards {
  int32_t chair = -1;
  int32_t count = 0;
  int32_t cards[kLookAtMaxCards] = {};
};
bool ReadLookAtCards(const uint8_t* body, uint32_t length, LookAtCards& out);

// The words of a player's chat line for the bubble by the board: what
// follows the first ">" without its last two bytes (the line's "\r\n"),
// never half a character, at most 127 bytes.  Empty when there is no ">" or
// nothing remains.
std::string ChatBubbleText(std::string_view line);

}  // namespace card_lists
