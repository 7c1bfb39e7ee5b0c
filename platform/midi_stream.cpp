#include "platform/midi_stream.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/init.h"
#include "platform/thread.h"

namespace plat {
namespace {

constexpr uint32_t kDefaultTempo = 500000;  // µs a quarter note
constexpr uint32_t kDefaultDivision = 96;
constexpr uint32_t kEventBytes = 12;
// Longest sleep of the scheduler: it also notices a clock that a test moves.
constexpr uint32_t kMaxWaitMs = 10;

struct Pending {
  uint32_t message;
  MidiBuffer* buffer;
  uint32_t offset;
};

uint64_t now_us() {
  const unsigned __int128 c = Clock::counter();
  return uint64_t(c * 1000000u / Clock::counter_frequency());
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

uint32_t read_u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

struct MidiStream::Core {
  std::mutex mutex;
  MidiSink* sink = nullptr;
  MidiCallback callback;
  bool headless = false;
  ThreadId owner = 0;

  // Time of one tick is num / den µs.  PPQN: tempo / division; SMPTE: fixed.
  uint32_t division = kDefaultDivision;
  bool smpte = false;
  uint64_t num = kDefaultTempo;
  uint64_t den = kDefaultDivision;
  uint32_t tempo = kDefaultTempo;

  // Stream time: frozen at paused_us while paused, else base_us plus the
  // real time since resumed_at.
  bool paused = true;
  uint64_t paused_us = 0;
  uint64_t base_us = 0;
  uint64_t resumed_at = 0;
  // The time of the last event played, in µs x den.
  uint64_t last_units = 0;

  std::deque<MidiBuffer*> queue;
  uint32_t front_pos = 0;  // read offset in queue.front()
  std::vector<Pending> pending;
  uint64_t held[16][2] = {};  // notes sounding, per channel

  bool closed = false;
  bool delivering = false;  // headless: a drain is running on the owner thread
  Event wake{Reset::automatic, false};
  std::unique_ptr<Thread> thread;

  // Scheduler thread: each change to the stream counts; idle_us is the clock
  // time (µs) of the last pass that played what was due and delivered every
  // callback, idle_version the count that pass saw.
  uint64_t version = 0;
  uint64_t idle_version = UINT64_MAX;
  uint64_t idle_us = 0;
  std::condition_variable idle;

  // A caller changed the stream: the scheduler looks at it again.  The
  // caller holds the lock.
  void changed() {
    ++version;
    wake.set();
  }

  bool caught_up(uint64_t at_us) const {
    return closed || (idle_version == version && idle_us >= at_us);
  }

  uint64_t stream_us() const {
    return paused ? paused_us : base_us + (now_us() - resumed_at);
  }

  void track_note(uint32_t msg) {
    const uint32_t status = msg & 0xF0, ch = msg & 0x0F, note = (msg >> 8) & 0x7F;
    const uint64_t bit = uint64_t(1) << (note & 63);
    uint64_t& word = held[ch][note >> 6];
    if (status == 0x90 && ((msg >> 16) & 0x7F) != 0)
      word |= bit;
    else if (status == 0x80 || status == 0x90)
      word &= ~bit;
    else if (status == 0xB0 && (note == 120 || note == 123))  // all sound / notes off
      held[ch][0] = held[ch][1] = 0;
  }

  void silence() {
    for (uint32_t ch = 0; ch < 16; ++ch)
      for (uint32_t half = 0; half < 2; ++half)
        for (uint64_t w = held[ch][half]; w != 0; w &= w - 1) {
          const uint32_t note = half * 64 + uint32_t(__builtin_ctzll(w));
          sink->short_message(0x80 | ch | note << 8);
        }
    std::memset(held, 0, sizeof held);
  }

  // Hands every queued buffer back; the caller holds the lock.
  void return_all() {
    for (MidiBuffer* b : queue) {
      b->flags = (b->flags & ~kMidiBufferQueued) | kMidiBufferDone;
      pending.push_back(Pending{kMidiDone, b, 0});
    }
    queue.clear();
    front_pos = 0;
  }

  void stop_locked() {
    return_all();
    silence();
    paused = true;
    paused_us = 0;
    last_units = 0;
  }

  void finish_front() {
    MidiBuffer* b = queue.front();
    queue.pop_front();
    front_pos = 0;
    b->flags = (b->flags & ~kMidiBufferQueued) | kMidiBufferDone;
    pending.push_back(Pending{kMidiDone, b, 0});
  }

  // Plays every event due by now; the caller holds the lock.  Answers the
  // stream time of the next event, or UINT64_MAX when nothing waits.
  uint64_t advance() {
    if (closed) return UINT64_MAX;
    const uint64_t now = stream_us();
    while (!queue.empty() && !paused) {
      MidiBuffer* b = queue.front();
      const uint32_t end = std::min(b->bytes_recorded, b->length);
      if (end < kEventBytes || front_pos > end - kEventBytes) {
        finish_front();
        continue;
      }
      const uint8_t* e = b->data + front_pos;
      const uint32_t delta = read_u32(e);
      const uint32_t word = read_u32(e + 8);
      const uint64_t due = saturating_add(last_units, uint64_t(delta) * num);
      if (due / den > now) return due / den;
      last_units = due;
      const uint32_t at = front_pos;
      front_pos += kEventBytes;
      if (word & kMidiEventLong) {
        const uint32_t skip = ((word & 0xFFFFFF) + 3) & ~3u;
        front_pos = skip > end - front_pos ? end : front_pos + skip;
      } else {
        play(word);
      }
      if (word & kMidiEventCallback) pending.push_back(Pending{kMidiPosition, b, at});
      if (end - front_pos < kEventBytes) finish_front();
    }
    return UINT64_MAX;
  }

  void play(uint32_t word) {
    switch (word >> 24 & 0x3F) {
      case 0:
        sink->short_message(word & 0xFFFFFF);
        track_note(word);
        break;
      case 1:
        if ((word & 0xFFFFFF) != 0) {
          tempo = word & 0xFFFFFF;
          if (!smpte) num = tempo;
        }
        break;
      default:  // nothing, or a kind we do not play
        break;
    }
  }

  std::vector<Pending> take_pending() {
    std::vector<Pending> out;
    out.swap(pending);
    return out;
  }

  // Runs the callbacks taken from the list, without the lock.
  void deliver(const std::vector<Pending>& list) {
    for (const Pending& p : list) {
      if (p.buffer && p.message == kMidiPosition) p.buffer->offset = p.offset;
      if (callback) callback(p.message, p.buffer);
    }
  }

  // Headless: plays what is due and delivers callbacks on this thread until
  // nothing more happens.  Not re-entered from a callback.
  void drain() {
    if (delivering) return;
    delivering = true;
    for (;;) {
      std::vector<Pending> list;
      {
        std::lock_guard<std::mutex> lock(mutex);
        advance();
        list = take_pending();
      }
      if (list.empty()) break;
      deliver(list);
    }
    delivering = false;
  }

  void run() {
    for (;;) {
      std::vector<Pending> list;
      uint64_t next;
      bool done;
      uint64_t pass_us, pass_version;
      {
        std::lock_guard<std::mutex> lock(mutex);
        pass_us = now_us();
        pass_version = version;
        next = advance();
        list = take_pending();
        done = closed;
        if (next != UINT64_MAX) {
          const uint64_t now = stream_us();
          next = next > now ? next - now : 0;
        }
      }
      deliver(list);
      if (done) return;
      if (!list.empty()) continue;  // a callback may have queued buffers
      {
        std::lock_guard<std::mutex> lock(mutex);
        idle_us = pass_us;
        idle_version = pass_version;
      }
      idle.notify_all();
      uint32_t ms = kMaxWaitMs;
      if (next != UINT64_MAX) ms = uint32_t(std::min<uint64_t>((next + 999) / 1000, kMaxWaitMs));
      if (ms) wake.wait_for(ms);
    }
  }
};

namespace {

// Open streams: the headless ones, serviced by the thread that opened them,
// and those with a scheduler thread.
struct MidiStreamList {
  std::mutex mutex;
  std::vector<std::shared_ptr<MidiStream::Core>> cores;
};

MidiStreamList& headless_streams() {
  static MidiStreamList* s = new MidiStreamList;
  return *s;
}

MidiStreamList& threaded_streams() {
  static MidiStreamList* s = new MidiStreamList;
  return *s;
}

}  // namespace

MidiStream::MidiStream(std::shared_ptr<Core> core) : core_(std::move(core)) {}

MidiStream::~MidiStream() { close(); }

std::unique_ptr<MidiStream> MidiStream::open(MidiSink& sink, MidiCallback callback) {
  auto core = std::make_shared<Core>();
  core->sink = &sink;
  core->callback = std::move(callback);
  core->headless = is_headless();
  core->owner = current_thread_id();
  core->pending.push_back(Pending{kMidiOpen, nullptr, 0});
  if (core->headless) {
    MidiStreamList& hs = headless_streams();
    std::lock_guard<std::mutex> lock(hs.mutex);
    hs.cores.push_back(core);
  } else {
    core->thread = Thread::start("midi stream", [core]() -> uint32_t {
      core->run();
      return 0;
    });
    if (!core->thread) return nullptr;
    MidiStreamList& ts = threaded_streams();
    std::lock_guard<std::mutex> lock(ts.mutex);
    ts.cores.push_back(core);
  }
  return std::unique_ptr<MidiStream>(new MidiStream(core));
}

bool MidiStream::set_time_division(uint32_t division) {
  Core& c = *core_;
  std::lock_guard<std::mutex> lock(c.mutex);
  uint64_t den;
  if (division & 0x8000) {
    const int fps = -int(int8_t(division >> 8));
    const uint32_t per_frame = division & 0xFF;
    if (fps <= 0 || per_frame == 0) return false;
    if (fps == 29) {  // 29.97 frames a second
      c.num = 100100;
      den = 3u * per_frame;
    } else {
      c.num = 1000000;
      den = uint64_t(fps) * per_frame;
    }
    c.smpte = true;
  } else {
    if (division == 0) return false;
    c.smpte = false;
    c.num = c.tempo;
    den = division;
  }
  c.last_units = c.last_units / c.den * den;
  c.den = den;
  c.division = division;
  c.changed();
  return true;
}

bool MidiStream::queue(MidiBuffer* buffer) {
  Core& c = *core_;
  if (!buffer || !buffer->data || buffer->length == 0) return false;
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.closed || (buffer->flags & kMidiBufferQueued)) return false;
  buffer->flags = (buffer->flags & ~kMidiBufferDone) | kMidiBufferQueued;
  c.queue.push_back(buffer);
  c.changed();
  return true;
}

void MidiStream::restart() {
  Core& c = *core_;
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.closed || !c.paused) return;
  c.base_us = c.paused_us;
  c.resumed_at = now_us();
  c.paused = false;
  c.changed();
}

void MidiStream::pause() {
  Core& c = *core_;
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.closed || c.paused) return;
  c.paused_us = c.stream_us();
  c.paused = true;
  c.silence();
  c.changed();
}

void MidiStream::stop() {
  Core& c = *core_;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.closed) return;
    c.stop_locked();
    c.changed();
  }
  if (c.headless) c.drain();
}

void MidiStream::reset() {
  Core& c = *core_;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.closed) return;
    c.stop_locked();
    c.sink->reset();
    c.changed();
  }
  if (c.headless) c.drain();
}

void MidiStream::close() {
  Core& c = *core_;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.closed) return;
    c.stop_locked();
    c.closed = true;
    c.pending.push_back(Pending{kMidiClose, nullptr, 0});
    c.wake.set();
  }
  if (c.headless) {
    c.drain();
    MidiStreamList& hs = headless_streams();
    std::lock_guard<std::mutex> lock(hs.mutex);
    std::erase(hs.cores, core_);
  } else if (c.thread) {
    c.idle.notify_all();  // a closed stream is not waited for
    {
      MidiStreamList& ts = threaded_streams();
      std::lock_guard<std::mutex> lock(ts.mutex);
      std::erase(ts.cores, core_);
    }
    // Woken and closed, the scheduler delivers what it has taken (the
    // buffers handed back, the close) and returns: whoever frees the buffers
    // and the callback's object after close() finds nothing calling them.
    // A callback that closes its own stream cannot wait for itself; it
    // returns to the scheduler's last look.
    if (c.thread->id() == current_thread_id())
      c.thread->detach();
    else
      c.thread->join();
    c.thread.reset();
  }
}

void service_midi_streams() {
  std::vector<std::shared_ptr<MidiStream::Core>> mine;
  {
    MidiStreamList& hs = headless_streams();
    std::lock_guard<std::mutex> lock(hs.mutex);
    const ThreadId me = current_thread_id();
    for (const auto& c : hs.cores)
      if (c->owner == me) mine.push_back(c);
  }
  for (const auto& c : mine) c->drain();
}

bool wait_midi_streams_caught_up(uint32_t timeout_ms) {
  std::vector<std::shared_ptr<MidiStream::Core>> cores;
  {
    MidiStreamList& ts = threaded_streams();
    std::lock_guard<std::mutex> lock(ts.mutex);
    cores = ts.cores;
  }
  const uint64_t at = now_us();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (const auto& c : cores) {
    std::unique_lock<std::mutex> lock(c->mutex);
    c->wake.set();  // it notices the clock's time now, not after its longest sleep
    if (!c->idle.wait_until(lock, deadline, [&] { return c->caught_up(at); })) return false;
  }
  return true;
}

}  // namespace plat
