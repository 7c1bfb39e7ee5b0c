/*
 * Draws from one Mersenne Twister behind a mutex; until it is seeded it runs from a fixed seed, so
 * its sequence repeats from run to run.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <mutex>
#include <random>

namespace plat {
namespace {

std::mutex g_random_mutex;
std::mt19937& generator() {
  static std::mt19937 g(0x5EEDu);
  return g;
}

}  // namespace

uint32_t random15() {
  std::lock_guard<std::mutex> lock(g_random_mutex);
  // Dropping 17 of 32 bits keeps the top 15, at most 32767.
  return generator()() >> 17;
}

uint32_t random_below(uint32_t n) { return n == 0 ? 0 : random15() % n; }

void seed_random(uint64_t seed) {
  std::lock_guard<std::mutex> lock(g_random_mutex);
  std::seed_seq seq{uint32_t(seed), uint32_t(seed >> 32)};
  generator().seed(seq);
}

void seed_random_from_entropy() {
  uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, 0) != ssize_t(sizeof seed)) seed = 0x5EEDu;
  seed_random(seed);
}

}  // namespace plat
