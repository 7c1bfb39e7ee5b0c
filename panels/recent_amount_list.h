// The amounts of silver recently moved with the save or the take dialog,
// oldest first, kept in the game's ini file as decimal numbers each followed
// by a bar ("100|2000|30000|").  Reading keeps every amount it finds; a new
// amount pushes the oldest out once six are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t RECENT_AMOUNTS_KEPT = 6;
// The stored value is read into a buffer of this size and split into at
// most this many parts.
constexpr size_t RECENT_AMOUNTS_TEXT_BYTES = 1024;
constexpr size_t RECENT_AMOUNTS_MAX_PARTS = 100;

// The decimal number at the start of the text as atoi reads it (leading
// blanks, a sign, digits); 0 when there is none or when it does not fit an
// int32 (atoi's overflow is undefined).
int32_t ReadDecimalAmount(std::string_view text);

class RecentAmountList {
 public:
  // Replaces the list with the amounts of a stored value: parts between
  // bars, 0 and non-numbers skipped; no cap.
  void Parse(std::string_view text);
  // "a|b|c|", oldest first.
  std::string Format() const;
  // False (nothing changes) when the amount is already listed; else the
  // oldest goes when six or more are kept and the amount is appended.
  bool Add(int32_t amount);
  bool Contains(int32_t amount) const;

  const std::vector<int32_t>& Amounts() const { return amounts_; }

 private:
  std::vector<int32_t> amounts_;
};
