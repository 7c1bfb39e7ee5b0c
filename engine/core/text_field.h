// Comma lists split into text fields, and the readers of a field's value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TextField {
  std::string text;
  uint8_t kind = 5;    // every field made by SplitByComma is of kind 5
  uint8_t second = 0;
};

// Pieces between two commas are kept even when empty; an empty piece after a
// final comma is not.  Both answer the number of items now in the list, except
// that SplitByComma of an empty text adds nothing and answers 0.
int SplitByComma(std::string_view text, std::vector<TextField>& fields);
int SplitToStrings(std::string_view text, std::vector<std::string>& strings);

std::string TagValueToString(const TextField& field);
int TagValueToInt(const TextField& field);
// 1 for exactly "TRUE", 0 for exactly "FALSE", otherwise the leading integer.
int TagValueToBool(const TextField& field);

// The text between the first and the last double quote; the text itself when
// it holds fewer than two.
std::string ParseQuotedValue(std::string_view text);
