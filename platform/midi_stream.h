// A timed MIDI stream: buffers of 12-byte events {delta ticks, stream id,
// event word} are queued, played at their times into a MidiSink and handed
// back through the callback.  The stream opens paused with a tempo of 500000
// µs a quarter note.
//
// Event words: the high byte is the kind (0 a short message, 1 a tempo in µs
// a quarter note, 2 nothing) with flag 0x40 asking for a position callback
// once the event is played and flag 0x80 for a long event whose low 24 bits
// give the byte count of the parameters that follow (skipped).
//
// Callbacks (open, close, done, position) all run in order on one thread: the
// stream's scheduler thread, or with the headless backend the thread that
// opened the stream, inside service_midi_streams() (called by its message
// loop's pass) and inside stop(), reset() and close().  Never stop, reset or
// close a stream from its own callback; queueing from it is fine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/midi_sink.h"

namespace plat {

// What the callback is told (the values of the system's stream messages).
constexpr uint32_t kMidiOpen = 967;
constexpr uint32_t kMidiClose = 968;
constexpr uint32_t kMidiDone = 969;
constexpr uint32_t kMidiPosition = 970;

// Event word parts.
constexpr uint32_t kMidiEventTempo = 0x01000000u;
constexpr uint32_t kMidiEventNop = 0x02000000u;
constexpr uint32_t kMidiEventCallback = 0x40000000u;
constexpr uint32_t kMidiEventLong = 0x80000000u;

// Buffer flags the stream keeps.
constexpr uint32_t kMidiBufferDone = 0x01;    // handed back
constexpr uint32_t kMidiBufferQueued = 0x10;  // on the stream

struct MidiBuffer {
  uint8_t* data = nullptr;
  uint32_t length = 0;          // bytes at data
  uint32_t bytes_recorded = 0;  // bytes of events to play
  uintptr_t user = 0;
  uint32_t flags = 0;
  uint32_t offset = 0;  // in a position callback: where the played event starts
};

// (message, buffer): the buffer for done and position callbacks, else null.
using MidiCallback = std::function<void(uint32_t message, MidiBuffer* buffer)>;

class MidiStream {
 public:
  // Paused; the open callback is the first one delivered.  Null when the
  // scheduler thread could not be made.  The sink must outlive the stream.
  static std::unique_ptr<MidiStream> open(MidiSink& sink, MidiCallback callback);
  ~MidiStream();  // close()
  MidiStream(const MidiStream&) = delete;
  MidiStream& operator=(const MidiStream&) = delete;

  // Ticks a quarter note, or with bit 15 set the SMPTE form: the high byte
  // the negative frames a second (-24, -25, -29 for 29.97, -30), the low
  // byte ticks a frame.  Zero is refused (the division stays).
  bool set_time_division(uint32_t division);
  // False for a null, empty-capacity, already queued buffer or a closed
  // stream.  Events past bytes_recorded, or cut short by it, are not played.
  bool queue(MidiBuffer* buffer);
  // Runs the stream (from where it was paused).
  void restart();
  // Freezes the stream's time and silences the notes it holds.
  void pause();
  // Hands every queued buffer back at once, silences held notes, pauses and
  // sets the position back to zero.
  void stop();
  // stop(), then the sink's reset (notes off, controllers reset).
  void reset();
  // Stops, delivers the close callback and ends the scheduler; afterwards
  // the stream plays nothing and refuses buffers.  Returns once the
  // scheduler thread is joined: no callback runs after it, also once the
  // program is ending (Thread::join).
  void close();

  struct Core;

 private:
  explicit MidiStream(std::shared_ptr<Core> core);
  std::shared_ptr<Core> core_;
};

// Headless backend: plays the events due by the clock of every stream the
// calling thread opened and delivers their callbacks.  A pass of the message
// loop calls it; tests may call it directly.
void service_midi_streams();

// For tests on a ManualClock, whose moves a scheduler thread notices only
// when it next looks: wakes the scheduler thread of every open stream and
// waits until each has played every event due by the clock's time at the
// call and delivered the callbacks that followed (a stream changed since its
// last look, say restarted or given a buffer, is looked at again).  False
// when one has not within timeout_ms of real time.  Headless streams are not
// waited for: their thread services them.
bool wait_midi_streams_caught_up(uint32_t timeout_ms);

}  // namespace plat
