/*
 * Brings the platform layer up for one test: the constructor initialises it, empties the journal
 * and installs a capturing log sink; the destructor restores the earlier sink, then shuts the
 * layer down.
 */
#include "tests/support/headless_platform.h"

#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "platform/init.h"
#include "platform/message_box.h"

namespace test {
namespace {
std::mutex g_log_mutex;
}

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : clock_(options.start_tick, options.date),
      log_(std::make_shared<std::vector<std::string>>()) {
  plat::InitOptions init;
  init.backend = options.backend;
  init.seed = options.seed;
  EXPECT_TRUE(plat::init(init));
  plat::Journal::clear();
  // The lambda shares ownership of the vector, so the lines outlive this object while the sink is
  // held.
  previous_sink_ = plat::set_log_sink([log = log_](std::string_view line) {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    log->emplace_back(line);
  });
}

HeadlessPlatform::~HeadlessPlatform() {
  plat::set_log_sink(previous_sink_);
  plat::shutdown();
}

void HeadlessPlatform::answer_next_box(int answer) { plat::queue_message_box_answer(answer); }

std::vector<std::string> HeadlessPlatform::log_lines() const {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  return *log_;
}

}  // namespace test
