/*
 * Answers time queries from the installed ManualClock if there is one, otherwise from the system.
 * Constructing a ManualClock installs it and destroying it puts the previous one back, so nested
 * clocks must end in reverse order. Its date is a fixed start plus the elapsed milliseconds,
 * turned into calendar fields by the day-count helpers here.
 */
#include "platform/clock.h"

#include "platform/serviced_wait.h"

#include <atomic>
#include <ctime>

#include "platform/init.h"
#include "platform/journal.h"
#include "platform/manual_clock.h"
#include "platform/terminate_signal.h"

namespace plat {
namespace {

std::atomic<ManualClock*> g_manual{nullptr};

uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Civil date from days since 1970-01-01 (proleptic Gregorian), so the manual
// clock never depends on the machine's time zone.
void civil_from_days(int64_t z, int& y, int& m, int& d) {
  // Day 0 moves to 1 March of year 0, so a leap day falls at the end of its counted year. Input 0
  // becomes 719468: era 4, year 369 of it, day 306, month index 10, which is 1 January 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}

// The inverse of civil_from_days; January and February count as months 10 and 11 of the year
// before.
int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

LocalTime from_unix_ms(int64_t ms) {
  // Both divisions round down, also before 1970: -1 ms gives second -1 and day -1, leaving
  // 23:59:59.999 of the previous day.
  int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t rem = secs - days * 86400;
  LocalTime t;
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = int(rem / 3600);
  t.minute = int(rem / 60 % 60);
  t.second = int(rem % 60);
  t.millisecond = int(ms - secs * 1000);
  // The remainder can be as low as -6; adding 11 keeps it positive and makes day 0 give 4,
  // Thursday.
  t.day_of_week = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return t;
}

}  // namespace

uint32_t Clock::tick_ms() {
  if (ManualClock* m = g_manual.load()) return m->tick();
  // The cut to 32 bits is what makes the tick wrap.
  return uint32_t(monotonic_ns() / 1000000ull);
}

uint64_t Clock::counter() {
  // Microseconds derived from the tick, so set_tick moves this counter too.
  if (ManualClock* m = g_manual.load()) return uint64_t(m->tick()) * 1000ull;
  return monotonic_ns() / 1000ull;
}

uint64_t Clock::counter_frequency() { return 1000000ull; }

int64_t Clock::unix_seconds() {
  if (ManualClock* m = g_manual.load()) return m->unix_seconds();
  return int64_t(time(nullptr));
}

LocalTime Clock::local_time() {
  if (ManualClock* m = g_manual.load()) return m->local_time();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  t.millisecond = int(ts.tv_nsec / 1000000);
  t.day_of_week = parts.tm_wday;
  return t;
}

void Clock::sleep_ms(uint32_t ms) {
  if (ManualClock* m = g_manual.load()) {
    m->advance(ms);
    JournalEntry e;
    e.kind = JournalKind::sleep;
    e.values = {int64_t(ms)};
    Journal::record(std::move(e));
    return;
  }
  // The program is ending: a sleep of the UI thread waits for nothing.
  if (detail::terminating() && on_ui_thread()) return;
  // The callback sleeps one slice and returns false, as no event can end this wait early. After a
  // signal, nanosleep goes on with the remainder it wrote back into req.
  detail::serviced_wait(ms, [](uint32_t slice) {
    timespec req{time_t(slice / 1000), long(slice % 1000) * 1000000L};
    while (nanosleep(&req, &req) != 0) {
    }
    return false;
  });
}

// The weekday in start is ignored; local_time works it out from the date.
ManualClock::ManualClock(uint32_t start_tick, LocalTime start)
    : tick_(start_tick),
      start_unix_ms_((days_from_civil(start.year, start.month, start.day) * 86400 +
                      start.hour * 3600 + start.minute * 60 + start.second) *
                         1000 +
                     start.millisecond),
      previous_(g_manual.exchange(this)) {}

ManualClock::~ManualClock() { g_manual.store(previous_); }

void ManualClock::advance(uint32_t ms) {
  tick_.fetch_add(ms);
  elapsed_ms_.fetch_add(ms);
}

// Moves the tick alone: elapsed_ms_ is untouched, so the date and unix_seconds stay as they were.
void ManualClock::set_tick(uint32_t tick) { tick_ = tick; }

int64_t ManualClock::unix_seconds() const {
  int64_t ms = start_unix_ms_ + int64_t(elapsed_ms_.load());
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

LocalTime ManualClock::local_time() const {
  return from_unix_ms(start_unix_ms_ + int64_t(elapsed_ms_.load()));
}

}  // namespace plat
