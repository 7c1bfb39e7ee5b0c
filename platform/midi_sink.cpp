/*
 * Keeps the process's current output in one atomic pointer, and the recorder's messages and resets
 * in one mutex-guarded list, in arrival order.
 */
#include "platform/midi_sink.h"

#include <atomic>

#include "platform/clock.h"

namespace plat {
namespace {

NullMidiSink g_null_sink;
std::atomic<MidiSink*> g_output{nullptr};

}  // namespace

void RecordingMidiSink::short_message(uint32_t msg) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stamped with the lock held, so a thread that had to wait gets the tick of its insertion.
  entries_.push_back(Entry{Clock::tick_ms(), msg, false});
}

void RecordingMidiSink::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(Entry{Clock::tick_ms(), 0, true});
}

std::vector<RecordingMidiSink::Entry> RecordingMidiSink::entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

std::vector<RecordingMidiSink::Entry> RecordingMidiSink::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Entry> out;
  // Swapped under the lock, so no entry falls between the read and the clear.
  out.swap(entries_);
  return out;
}

MidiSink& midi_output() {
  // Loaded once: a null stored after the test cannot be dereferenced.
  MidiSink* sink = g_output.load();
  return sink ? *sink : g_null_sink;
}

void set_midi_output(MidiSink* sink) { g_output.store(sink); }

}  // namespace plat
