#include "platform/journal.h"

#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "platform/init.h"

namespace plat {
namespace {

std::mutex g_journal_mutex;
std::vector<JournalEntry>& log() {
  static std::vector<JournalEntry> entries;
  return entries;
}

}  // namespace

void Journal::record(JournalEntry entry) {
  // Only the headless backend keeps a journal: under the interactive one (or
  // before either is chosen, as in benchmarks) nobody reads it, and every
  // frame's and request's entries would pile up for the program's life.
  if (!is_headless()) return;
  entry.tick = Clock::tick_ms();
  std::lock_guard<std::mutex> lock(g_journal_mutex);
  log().push_back(std::move(entry));
}

std::vector<JournalEntry> Journal::entries() {
  std::lock_guard<std::mutex> lock(g_journal_mutex);
  return log();
}

std::vector<JournalEntry> Journal::entries(JournalKind kind) {
  std::lock_guard<std::mutex> lock(g_journal_mutex);
  std::vector<JournalEntry> out;
  for (const JournalEntry& e : log())
    if (e.kind == kind) out.push_back(e);
  return out;
}

std::vector<JournalEntry> Journal::take() {
  std::lock_guard<std::mutex> lock(g_journal_mutex);
  return std::exchange(log(), {});
}

void Journal::clear() {
  std::lock_guard<std::mutex> lock(g_journal_mutex);
  log().clear();
}

}  // namespace plat
