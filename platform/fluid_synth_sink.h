// The General MIDI synthesiser: MIDI streams play into it and the audio
// device pulls its samples (attach it with AudioDevice::attach_synth).  Its
// SoundFont loads on a thread of its own; messages before that are kept and
// played when it has loaded, so no caller waits for the load.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/event.h"
#include "platform/midi_sink.h"
#include "platform/synth_source.h"
#include "platform/thread.h"

namespace plat {

// From the timgm6mb-soundfont package.
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class FluidSynthSink final : public MidiSink, public SynthSource {
 public:
  // Starts loading `soundfont` (a GBK path) for output at `sample_rate`.
  // Null, with one log line, when there is no SoundFont there: MIDI then
  // plays into the null sink, silent but on time.
  static std::unique_ptr<FluidSynthSink> create(const std::string& soundfont = kDefaultSoundFont,
                                                int sample_rate = 44100);
  // Detach it from the audio device and close its streams first.
  ~FluidSynthSink() override;

  // True once the SoundFont is loaded; false on a time-out or a failed load
  // (logged), after which the sink stays silent.
  bool wait_loaded(uint32_t ms);

  // Before the SoundFont has loaded these are kept (up to kMaxPending; later
  // ones are dropped) and applied, in order, as the load finishes.  Once it
  // has, a synthesiser that is not rendered (no sound output) takes a bounded
  // number of messages until it next is and drops the rest; program changes
  // and resets always go through.
  void short_message(uint32_t msg) override;
  void reset() override;
  // Audio thread: adds the synthesiser's output (rendered at the rate given
  // to create) to `out`.  Silence until the SoundFont is loaded.
  void render(float* out, size_t frames, int sample_rate) override;

  struct Synth;

 private:
  // What the loader thread shares with the sink.  The sink's end cancels a
  // load still under way (its reads stop) and joins the loader.
  struct Core {
    // A tune's opening (instruments, controllers, first notes) fits easily.
    static constexpr size_t kMaxPending = 1024;

    std::string path_utf8;
    int sample_rate = 0;
    std::unique_ptr<Synth> synth;  // made by the loader thread
    std::atomic<Synth*> ready{nullptr};
    Event loaded{Reset::manual, false};
    std::atomic<bool> failed{false};
    std::atomic<bool> cancel{false};
    // The messages that came before the load, guarded by pending_lock;
    // ready is set under it once they have been applied.
    std::mutex pending_lock;
    uint32_t pending[kMaxPending];
    size_t pending_count = 0;
    // Messages taken since the synthesiser was last rendered (see
    // kMaxUnrendered in the .cpp).
    std::atomic<uint32_t> unrendered{0};
  };

  explicit FluidSynthSink(std::shared_ptr<Core> core);
  static void load(Core& c);
  void keep(uint32_t msg);

  std::shared_ptr<Core> core_;
  std::unique_ptr<Thread> loader_;
  float scratch_[2 * 256];  // the audio thread's, so render never allocates
};

}  // namespace plat
