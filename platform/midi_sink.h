// Where a MIDI stream's short messages go: the synthesiser, a recorder for
// tests, or nowhere.  The process has one current output that new streams play
// into; it is the null sink until the program or a test installs another.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace plat {

struct MidiSink {
  virtual ~MidiSink() = default;
  // status | data1 << 8 | data2 << 16 (a channel message).
  virtual void short_message(uint32_t msg) = 0;
  // Notes off and controllers reset on all 16 channels.
  virtual void reset() = 0;
};

class NullMidiSink final : public MidiSink {
 public:
  void short_message(uint32_t) override {}
  void reset() override {}
};

// Keeps every message with the clock tick it arrived at; any thread.
class RecordingMidiSink final : public MidiSink {
 public:
  struct Entry {
    uint32_t tick = 0;
    uint32_t msg = 0;
    bool reset = false;  // a reset() call rather than a message
    bool operator==(const Entry&) const = default;
  };

  void short_message(uint32_t msg) override;
  void reset() override;

  std::vector<Entry> entries() const;
  std::vector<Entry> take();  // read and clear

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// The sink streams opened from now on play into.  The sink must outlive them;
// null restores the null sink.  shutdown() restores it too.
MidiSink& midi_output();
void set_midi_output(MidiSink* sink);

}  // namespace plat
