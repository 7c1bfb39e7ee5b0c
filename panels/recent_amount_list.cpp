/*
 * Turns text such as "500|1000|" into a list of amounts and back, and keeps that list short and
 * free of repeats as amounts are added. The oldest amount is at the front, the newest at the end.
 */
#include "panels/recent_amount_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

// Skips leading white space, takes one sign and stops at the first non-digit: " -42x" gives -42.
// Zero also stands for "no number".
int32_t ReadDecimalAmount(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  bool digits = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    digits = true;
    value = value * 10 + (text[at] - '0');
    // One above INT32_MAX is let through for -2147483648; stopping here also keeps long digit runs
    // from overflowing 64 bits.
    if (value > int64_t(INT32_MAX) + 1) return 0;  // outside int32: read as no number
  }
  if (!digits) return 0;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return int32_t(value);
}

void RecentAmountList::Parse(std::string_view text) {
  amounts_.clear();
  if (text.size() >= RECENT_AMOUNTS_TEXT_BYTES) text = text.substr(0, RECENT_AMOUNTS_TEXT_BYTES - 1);
  // At most the first hundred parts count; what follows them is dropped.
  for (size_t parts = 0; parts < RECENT_AMOUNTS_MAX_PARTS; ++parts) {
    const size_t bar = text.find('|');
    // Zero is not stored, so the empty part after a final bar adds nothing.
    if (const int32_t amount = ReadDecimalAmount(text.substr(0, bar))) amounts_.push_back(amount);
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
}

std::string RecentAmountList::Format() const {
  std::string out;
  for (int32_t amount : amounts_) {
    char part[16];
    std::snprintf(part, sizeof part, "%d|", amount);
    out += part;
  }
  return out;
}

bool RecentAmountList::Contains(int32_t amount) const {
  return std::find(amounts_.begin(), amounts_.end(), amount) != amounts_.end();
}

// A repeated amount keeps its old place.
bool RecentAmountList::Add(int32_t amount) {
  if (Contains(amount)) return false;
  if (amounts_.size() >= RECENT_AMOUNTS_KEPT) amounts_.erase(amounts_.begin());
  amounts_.push_back(amount);
  return true;
}
