// The platform as every test sees it: the headless backend, a manual clock at
// a chosen tick and date, a fixed seed, temporary program, data and config
// folders, the journal, and the layer's log lines captured.  Everything is put
// back when the object goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/init.h"
#include "platform/journal.h"
#include "platform/log.h"
#include "platform/manual_clock.h"
#include "tests/support/test_folders.h"

namespace test {

struct HeadlessOptions {
  // Near the 32-bit wrap, so tick arithmetic that is not wrap-safe fails early.
  uint32_t start_tick = 0xFFFFF000u;
  plat::LocalTime date = {2024, 3, 15, 20, 30, 0, 0, 5};
  uint64_t seed = 1;
  // The interactive backend puts the same manual-clock platform on a real
  // display (the tests under xvfb-run that check what the X server shows).
  plat::Backend backend = plat::Backend::headless;
};

class HeadlessPlatform {
 public:
  explicit HeadlessPlatform(HeadlessOptions options = {});
  ~HeadlessPlatform();
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  plat::ManualClock& clock() { return clock_; }
  TestFolders& folders() { return folders_; }

  std::vector<plat::JournalEntry> journal() const { return plat::Journal::entries(); }
  std::vector<plat::JournalEntry> take_journal() { return plat::Journal::take(); }
  // The next message box gives `answer` (else its default button).
  void answer_next_box(int answer);

  // The layer's log lines so far (not the net log).
  std::vector<std::string> log_lines() const;

 private:
  TestFolders folders_;  // first: init reads the folder overrides
  plat::ManualClock clock_;
  std::shared_ptr<std::vector<std::string>> log_;
  plat::LogSink previous_sink_;
};

}  // namespace test
