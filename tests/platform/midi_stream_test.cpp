// The timed MIDI stream: headless on the manual clock, and once on its real
// scheduler thread.
#include "platform/midi_stream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/manual_clock.h"
#include "platform/event.h"
#include "platform/message_loop.h"
#include "platform/terminate_signal.h"
#include "platform/thread.h"
#include "tests/support/headless_platform.h"
#include "tests/support/threads.h"

namespace midi_stream_test {

using Entry = plat::RecordingMidiSink::Entry;

// A buffer of {delta, 0, word} events.
struct Buffer {
  explicit Buffer(std::vector<std::pair<uint32_t, uint32_t>> events) {
    for (auto [delta, word] : events) {
      const uint32_t e[3] = {delta, 0, word};
      const size_t at = bytes.size();
      bytes.resize(at + 12);
      std::memcpy(bytes.data() + at, e, 12);
    }
    bytes.resize(bytes.size() + 12);  // room past what is recorded
    header.data = bytes.data();
    header.length = uint32_t(bytes.size());
    header.bytes_recorded = uint32_t(bytes.size() - 12);
  }
  std::vector<uint8_t> bytes;
  plat::MidiBuffer header;
};

struct Callbacks {
  std::mutex mutex;
  std::vector<std::pair<uint32_t, plat::MidiBuffer*>> seen;
  std::vector<uint32_t> offsets;  // of position callbacks
  std::vector<plat::ThreadId> threads;
  plat::Event done{plat::Reset::automatic, false};

  plat::MidiCallback fn() {
    return [this](uint32_t message, plat::MidiBuffer* b) {
      std::lock_guard<std::mutex> lock(mutex);
      seen.emplace_back(message, b);
      threads.push_back(plat::current_thread_id());
      if (message == plat::kMidiPosition) offsets.push_back(b->offset);
      if (message == plat::kMidiDone) done.set();
    };
  }
};

class MidiStreamTest : public ::testing::Test {
 protected:
  void Play(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      plat::pump();
      platform.clock().advance(1);
    }
    plat::pump();
  }
  std::vector<std::pair<uint32_t, uint32_t>> Heard(uint32_t from) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const Entry& e : sink.take()) out.emplace_back(e.tick - from, e.reset ? 0xFFFFFFFF : e.msg);
    return out;
  }

  test::HeadlessPlatform platform;
  plat::RecordingMidiSink sink;
  Callbacks calls;
};

TEST_F(MidiStreamTest, PlaysEventsAtTheirTimesWithTempoChanges) {
  auto stream = plat::MidiStream::open(sink, calls.fn());
  ASSERT_TRUE(stream);
  stream->set_time_division(100);  // 500000 µs / 100: 5 ms a tick
  Buffer a({{0, 0x403C90},
            {10, 0x3C80 | plat::kMidiEventCallback},
            {0, 250000 | plat::kMidiEventTempo},  // now 2.5 ms a tick
            {0, 20 | plat::kMidiEventLong},       // 20 bytes of parameters, skipped
            {0, 0},
            {0, 0}});
  std::memset(a.bytes.data() + 48, 0xEE, 24);  // the long event's parameters
  Buffer b({{4, 0x3E90}});
  ASSERT_TRUE(stream->queue(&a.header));
  ASSERT_TRUE(stream->queue(&b.header));
  EXPECT_FALSE(stream->queue(&a.header));  // already queued
  const uint32_t start = platform.clock().tick();
  Play(100);
  EXPECT_TRUE(sink.entries().empty());  // opened paused
  stream->restart();
  Play(100);
  const std::vector<std::pair<uint32_t, uint32_t>> heard = {{100, 0x403C90}, {150, 0x3C80}, {160, 0x3E90}};
  EXPECT_EQ(Heard(start), heard);
  const std::vector<std::pair<uint32_t, plat::MidiBuffer*>> seen = {
      {plat::kMidiOpen, nullptr},
      {plat::kMidiPosition, &a.header},
      {plat::kMidiDone, &a.header},
      {plat::kMidiDone, &b.header}};
  EXPECT_EQ(calls.seen, seen);
  EXPECT_EQ(calls.offsets, std::vector<uint32_t>{12});
  EXPECT_EQ(a.header.flags & (plat::kMidiBufferDone | plat::kMidiBufferQueued), plat::kMidiBufferDone);
}

TEST_F(MidiStreamTest, SmpteDivisionIgnoresTempo) {
  auto stream = plat::MidiStream::open(sink, {});
  // 25 frames of 40 ticks: a millisecond a tick, whatever the tempo.
  ASSERT_TRUE(stream->set_time_division(uint32_t(uint8_t(-25)) << 8 | 40 | 0x8000));
  EXPECT_FALSE(stream->set_time_division(0));
  Buffer a({{0, 1000000 | plat::kMidiEventTempo}, {30, 0x3C90}, {30, 0x3D90}});
  stream->queue(&a.header);
  const uint32_t start = platform.clock().tick();
  stream->restart();
  Play(100);
  EXPECT_EQ(Heard(start), (std::vector<std::pair<uint32_t, uint32_t>>{{30, 0x3C90}, {60, 0x3D90}}));
}

TEST_F(MidiStreamTest, PauseFreezesTimeAndLetsHeldNotesGo) {
  auto stream = plat::MidiStream::open(sink, {});
  stream->set_time_division(100);  // 5 ms a tick
  Buffer a({{0, 0x403C90}, {0, 0x403E91}, {0, 0x3E81}, {20, 0x3C80}});
  stream->queue(&a.header);
  const uint32_t start = platform.clock().tick();
  stream->restart();
  Play(40);
  stream->pause();
  Play(500);
  stream->restart();
  Play(100);
  EXPECT_EQ(Heard(start), (std::vector<std::pair<uint32_t, uint32_t>>{
                              {0, 0x403C90}, {0, 0x403E91}, {0, 0x3E81}, {40, 0x3C80}, {600, 0x3C80}}));
}

TEST_F(MidiStreamTest, StopAndResetHandBuffersBackAtOnce) {
  auto stream = plat::MidiStream::open(sink, calls.fn());
  Buffer a({{0, 0x403C90}, {1000, 0x3C80}});
  Buffer b({{0, 0x3E90}});
  stream->queue(&a.header);
  stream->queue(&b.header);
  const uint32_t start = platform.clock().tick();
  stream->restart();
  Play(10);
  stream->stop();  // delivered before it returns: no pump needed
  EXPECT_EQ(calls.seen.size(), 3u);
  EXPECT_EQ(calls.seen[1], std::make_pair(plat::kMidiDone, &a.header));
  EXPECT_EQ(calls.seen[2], std::make_pair(plat::kMidiDone, &b.header));
  // The held note is let go; the position is zero and the stream paused.
  EXPECT_EQ(Heard(start), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x403C90}, {10, 0x3C80}}));
  stream->queue(&b.header);
  Play(10);
  EXPECT_TRUE(sink.entries().empty());
  stream->reset();
  EXPECT_EQ(calls.seen.back(), std::make_pair(plat::kMidiDone, &b.header));
  EXPECT_EQ(Heard(start), (std::vector<std::pair<uint32_t, uint32_t>>{{20, 0xFFFFFFFF}}));
  stream->close();
  EXPECT_EQ(calls.seen.back().first, plat::kMidiClose);
  EXPECT_FALSE(stream->queue(&b.header));
}

// A sink the scheduler thread plays into: each message with the tick it
// was played at, and an event the test waits on.
class WaitableSink final : public plat::MidiSink {
 public:
  void short_message(uint32_t msg) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      heard_.push_back({plat::Clock::tick_ms(), msg});
    }
    more_.set();
  }
  void reset() override {}
  // Waits (real time, bounded) until `count` messages were played.
  bool wait_for_count(size_t count) {
    while (heard().size() < count)
      if (!more_.wait_for(30000)) return false;
    return true;
  }
  std::vector<std::pair<uint32_t, uint32_t>> heard() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<uint32_t, uint32_t>> heard_;
  plat::Event more_{plat::Reset::automatic, false};
};

// The real scheduler thread (no headless platform) on a manual clock: the
// thread reads the clock the test moves, so what it plays and when is
// exact however busy the machine is; only the thread's own waits are real.
TEST(MidiStreamThread, PlaysOnTimeWithCallbacksInOrderOnOneThread) {
  plat::ManualClock clock(5000);
  WaitableSink sink;
  Callbacks calls;
  auto stream = plat::MidiStream::open(sink, calls.fn());
  ASSERT_TRUE(stream);
  stream->set_time_division(500);  // a millisecond a tick
  Buffer a({{0, 0x3C90}, {40, 0x3C80 | plat::kMidiEventCallback}});
  Buffer b({{40, 0x3E90}});
  stream->queue(&a.header);
  stream->queue(&b.header);
  stream->restart();
  ASSERT_TRUE(sink.wait_for_count(1));
  // Until the clock reaches the next event the thread only waits.
  clock.advance(39);
  ASSERT_TRUE(plat::wait_midi_streams_caught_up(30000));
  EXPECT_EQ(sink.heard().size(), 1u);
  clock.advance(1);
  ASSERT_TRUE(calls.done.wait_for(30000));  // a's last event, then a is done
  ASSERT_TRUE(sink.wait_for_count(2));
  clock.advance(40);
  ASSERT_TRUE(calls.done.wait_for(30000));
  EXPECT_EQ(sink.heard(), (std::vector<std::pair<uint32_t, uint32_t>>{
                              {5000, 0x3C90}, {5040, 0x3C80}, {5080, 0x3E90}}));
  stream->close();
  std::lock_guard<std::mutex> lock(calls.mutex);
  ASSERT_EQ(calls.seen.size(), 5u);
  EXPECT_EQ(calls.seen.front().first, plat::kMidiOpen);
  EXPECT_EQ(calls.seen[1].first, plat::kMidiPosition);
  EXPECT_EQ(calls.seen[2], std::make_pair(plat::kMidiDone, &a.header));
  EXPECT_EQ(calls.seen[3], std::make_pair(plat::kMidiDone, &b.header));
  EXPECT_EQ(calls.seen.back().first, plat::kMidiClose);
  for (plat::ThreadId id : calls.threads) {
    EXPECT_EQ(id, calls.threads.front());
    EXPECT_NE(id, plat::current_thread_id());
  }
}

// A test that moves the clock waits until the scheduler thread has caught up
// with it: every event due by then played and the callbacks that followed
// delivered, a buffer queued from one of them included; a restart is seen
// too.  A scheduler held up in a callback is reported, not waited for.
TEST(MidiStreamThread, WaitsUntilTheSchedulerCaughtUpWithTheClock) {
  plat::ManualClock clock(5000);
  WaitableSink sink;
  Buffer a({{0, 0x3C90}, {40, 0x3C80}});
  Buffer b({{0, 0x3E90}});  // queued when a is done, due at once
  Buffer c({{10, 0x4090}});
  plat::Event release{plat::Reset::manual, false};
  std::atomic<plat::MidiStream*> opened{nullptr};
  auto stream = plat::MidiStream::open(sink, [&](uint32_t message, plat::MidiBuffer* buffer) {
    if (message != plat::kMidiDone) return;
    if (buffer == &a.header) opened.load()->queue(&b.header);
    if (buffer == &c.header) release.wait_for(30000);
  });
  ASSERT_TRUE(stream);
  opened = stream.get();
  stream->set_time_division(500);  // a millisecond a tick
  stream->queue(&a.header);
  using Heard = std::vector<std::pair<uint32_t, uint32_t>>;
  ASSERT_TRUE(plat::wait_midi_streams_caught_up(30000));
  EXPECT_EQ(sink.heard(), Heard{});  // paused
  stream->restart();
  ASSERT_TRUE(plat::wait_midi_streams_caught_up(30000));
  EXPECT_EQ(sink.heard(), (Heard{{5000, 0x3C90}}));
  clock.advance(39);
  ASSERT_TRUE(plat::wait_midi_streams_caught_up(30000));
  EXPECT_EQ(sink.heard().size(), 1u);
  clock.advance(1);
  ASSERT_TRUE(plat::wait_midi_streams_caught_up(30000));
  EXPECT_EQ(sink.heard(), (Heard{{5000, 0x3C90}, {5040, 0x3C80}, {5040, 0x3E90}}));

  stream->queue(&c.header);
  clock.advance(10);
  EXPECT_FALSE(plat::wait_midi_streams_caught_up(50));  // c's callback holds it
  release.set();
  EXPECT_TRUE(plat::wait_midi_streams_caught_up(30000));
  EXPECT_EQ(sink.heard().back(), std::make_pair(5050u, 0x4090u));
  stream->close();
}

void SleepMs(long ms) {
  const timespec step{ms / 1000, ms % 1000 * 1000000};
  nanosleep(&step, nullptr);
}

// Once the program is ending, waits on the UI thread give up at once; the
// close of a stream still returns only after its scheduler thread ended, so
// whoever frees the buffers and the callback's object next finds nothing
// calling them.  Here a callback is under way when the close comes: it goes
// on a little after the close began, and the close returns after it.  (Its
// waits are plain ones: before the platform starts every thread counts as
// the UI thread, whose waits the signal would cut short.)
TEST(MidiStreamThread, CloseOnceEndingReturnsOnlyAfterTheCallbackUnderWay) {
  plat::ManualClock clock(5000);
  WaitableSink sink;
  Buffer a({{0, 0x3C90}});
  plat::Event entered{plat::Reset::manual, false};
  std::atomic<bool> closing{false}, ended{false};
  std::atomic<int> closes{0};
  auto stream = plat::MidiStream::open(sink, [&](uint32_t message, plat::MidiBuffer* buffer) {
    if (message == plat::kMidiClose) ++closes;
    if (message != plat::kMidiDone || buffer != &a.header || entered.is_set()) return;
    entered.set();
    while (!closing) SleepMs(1);
    SleepMs(50);  // long enough for a close that did not wait to be back already
    ended = true;
  });
  ASSERT_TRUE(stream);
  stream->queue(&a.header);
  stream->restart();
  ASSERT_TRUE(entered.wait_for(120000));

  plat::install_terminate_signals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  // A wait begun from now on gives up at once.
  while (plat::detail::terminate_grace_left_ms() > 0) SleepMs(10);
  closing = true;
  stream->close();
  EXPECT_TRUE(ended) << "the close returned while its scheduler was still in a callback";
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(test::ThreadsNamed("midi stream"), 0);
  stream.reset();
  plat::detail::reset_terminate_signals();
}

}  // namespace midi_stream_test
