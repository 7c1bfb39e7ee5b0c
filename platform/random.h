// One process-wide random generator, seeded once at start-up (or by a test).
#pragma once

#include <cstdint>

namespace plat {

uint32_t random15();                  // 0..32767, the range the system's arithmetic assumes
uint32_t random_below(uint32_t n);    // random15() % n; 0 when n == 0
void seed_random(uint64_t seed);      // start-up (OS entropy) and tests only
void seed_random_from_entropy();

}  // namespace plat
