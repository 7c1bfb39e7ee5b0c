// How the chat lines of the buy-three and the tribute name cards: a suit
// name then a value name ("红桃K"), the jokers without a suit, and one card
// of two decks as "两张" plus its name.
#pragma once

#include <cstdint>
#include <string>

// "2" .. "10", "J", "Q", "K", "A" for values 1 to 13, the jokers' coloured
// names for 14 and 15, "" for anything else.
std::string GetCardValueName(int value);
// "方块", "梅花", "红桃", "黑桃" for suits 0 to 3, "" for anything else.
std::string GetCardSuitName(int suit);
// The text of `n` card codes, joined by ","; a pair of one card of two
// decks reads "两张" and the card's name.  A negative `n` gives "".
std::string FormatCardsText(const int32_t* cards, int32_t n);
// One card for a log line: its name without the colour mark, then its code
// ("黑桃6 [44]", "大王 [53]").
std::string LogCardName(int32_t code);
