// What a chair owes or receives at the start of the next game, prepared for
// every chair once a game has been scored.
#pragma once

#include <cstddef>
#include <cstdint>

struct ExchangeRecord {
  int32_t bottomByThrees;  // 1: finished from the bottom holding threes (rule bit 16)
  int32_t kind;            // 0-4 from the declarations, plus the chair's cycle value
  int32_t linkedCount;     // entries copied into linked
  int32_t count;           // cards to exchange
  int32_t madeFinish;      // with bottomByThrees: the chair whose play made it finish
  int32_t opposite;        // the opposite chair, when the declarations gave a kind
  int32_t linked[6];       // the chairs linked to this one
  int32_t receiver;        // the chair that receives from this one
  int32_t unused[16];      // -1
};
static_assert(sizeof(ExchangeRecord) == 29 * 4);
static_assert(offsetof(ExchangeRecord, linked) == 6 * 4);
static_assert(offsetof(ExchangeRecord, receiver) == 12 * 4);
