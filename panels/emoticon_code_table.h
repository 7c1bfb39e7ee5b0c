// The chat's emoticon codes: '#' and two Chinese characters, five GBK bytes
// each.  The chat display shows code i as the animation "wzf" + its two
// characters; the players' chat bubbles look for these codes in table order.
// This is the one list: every reader of emoticon codes takes it from here.
#pragma once

#include <cstddef>

constexpr size_t EMOTICON_CODE_COUNT = 77;
constexpr size_t EMOTICON_CODE_BYTES = 5;

// Read by index or walked in order; constant from before the program starts.
extern const char* const EmoticonCodeTable[EMOTICON_CODE_COUNT];

// The index of the first code of the table found anywhere in the text (plain
// substring search, in table order), or -1 when the text holds none.
int FindEmoticonCode(const char* text);
