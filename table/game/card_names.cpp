/*
 * Builds readable card names from card codes. The list text and the log name both join suit and
 * value through CardName, so their wording agrees; the colour mark in the joker names stays in the
 * list text and is removed for the log.
 */
#include "table/game/card_names.h"

#include "rules/card_codes.h"

std::string GetCardValueName(int value) {
  if (value >= 1 && value <= 9) return std::to_string(value + 1);
  switch (value) {
    case 10: return "J";
    case 11: return "Q";
    case 12: return "K";
    case 13: return "A";
    case 14: return "<c=255>小王";
    case 15: return "<c=255>大王";
    default: return {};
  }
}

std::string GetCardSuitName(int suit) {
  static const char* const kNames[] = {"方块", "梅花", "红桃", "黑桃"};
  return suit >= 0 && suit < 4 ? kNames[suit] : "";
}

namespace {

std::string CardName(int32_t code) {
  return GetCardSuitName(GetCardSuit(code)) + GetCardValueName(GetCardRank(code));
}

}  // namespace

std::string FormatCardsText(const int32_t* cards, int32_t n) {
  if (!cards || n <= 0) return {};
  if (n == 2 && GetCardSuit(cards[0]) == GetCardSuit(cards[1]) &&
      GetCardFace(cards[0]) == GetCardFace(cards[1]))
    return "两张" + CardName(cards[0]);
  std::string text;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) text += ",";
    text += CardName(cards[i]);
  }
  return text;
}

std::string LogCardName(int32_t code) {
  std::string name = CardName(code);
  // The 7 is the length of the mark "<c=255>". The search restarts after each removal and ends
  // when no mark remains.
  for (size_t at; (at = name.find("<c=255>")) != std::string::npos;) name.erase(at, 7);
  return name + " [" + std::to_string(code) + "]";
}
