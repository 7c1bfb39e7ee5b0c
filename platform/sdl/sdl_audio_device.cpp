#include "platform/sdl/sdl_audio_device.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/terminate_signal.h"

namespace plat::sdl {
namespace {

// A program that links the interactive backend opens its sound through SDL.
struct AudioRegistrar {
  AudioRegistrar() {
    set_audio_device_opener([]() -> std::unique_ptr<AudioDevice> { return SdlAudioDevice::open(); });
  }
} g_audio_registrar;

// ALSA writes its own lines about a failed opening (about eight for a missing
// card) straight to standard error.  While SDL opens the output they are kept
// here instead, the last one with our own line when that is logged.
std::mutex g_alsa_mutex;
std::string g_alsa_last;

void keep_alsa_line(const char*, int, const char*, int err, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard lock(g_alsa_mutex);
  g_alsa_last = text;
  if (err) (g_alsa_last += ": ") += snd_strerror(err);
}

class AlsaLinesKept {
 public:
  AlsaLinesKept() {
    {
      std::lock_guard lock(g_alsa_mutex);
      g_alsa_last.clear();
    }
    snd_lib_error_set_handler(&keep_alsa_line);
  }
  ~AlsaLinesKept() { snd_lib_error_set_handler(nullptr); }  // ALSA's own again
  std::string last() const {
    std::lock_guard lock(g_alsa_mutex);
    return g_alsa_last;
  }
};

}  // namespace

// The device's lock, and SDL's device lock while the output is open.
class SdlAudioDevice::Lock {
 public:
  explicit Lock(const SdlAudioDevice& d) : guard_(d.mutex_), device_(d.device_) {
    if (device_) SDL_LockAudioDevice(device_);
  }
  ~Lock() {
    if (device_) SDL_UnlockAudioDevice(device_);
  }

 private:
  std::lock_guard<std::mutex> guard_;
  uint32_t device_;
};

std::unique_ptr<AudioDevice> SdlAudioDevice::open() { return open(kCloseAfterMs); }

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(uint32_t close_after_ms) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_line("audio: SDL audio does not start: %s", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(close_after_ms));
  SdlAudioDevice* self = device.get();
  // Without a watcher an opened output stays open until the device goes.
  device->watcher_ = Thread::start("audio watcher", [self]() -> uint32_t {
    self->watch();
    return 0;
  });
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.set();
  // Told to quit, the watcher ends at once (it touches this object).
  if (watcher_) watcher_->join();
  watcher_.reset();
  {
    std::lock_guard lock(mutex_);
    close_output();
  }
  // SDL's quit waits for its device watcher, which may be looking through
  // every sound card: once the program is ending it goes with the process.
  if (!ending()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::open_output() {
  if (device_ != 0) return true;
  // Once the program is ending no output opens (opening one probes every
  // sound card): nobody would hear it.
  if (ending()) return false;
  SDL_AudioSpec want{};
  want.freq = AudioMixer::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioMixer::kChannels;
  want.samples = 512;  // about 12 ms a buffer: a sound starts well within 50 ms
  want.callback = &SdlAudioDevice::callback;
  want.userdata = this;
  // A missing device is looked for again only after a pause: each try reads
  // the sound system's configuration and probes the cards.
  const uint32_t now = Clock::tick_ms();
  if (failing_ && ticks_since(failed_at_, now) < kRetryAfterMs) return false;
  SDL_AudioSpec have{};
  AlsaLinesKept alsa;
  // No changes allowed: SDL converts to whatever the hardware takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    std::string why = SDL_GetError();
    if (std::string detail = alsa.last(); !detail.empty()) why += " (" + detail + ")";
    // Once for a run of failures, and again when the reason changes.
    if (!failing_ || why != failure_)
      log_line("audio: no sound device: %s; sounds are not heard (tried again at a sound at least %u s later)",
               why.c_str(), kRetryAfterMs / 1000);
    failing_ = true;
    failed_at_ = now;
    failure_ = std::move(why);
    return false;
  }
  if (failing_) log_line("audio: the sound device opens again");
  failing_ = false;
  failure_.clear();
  idle_ms_ = 0;
  SDL_PauseAudioDevice(device_, 0);
  wake_.set();  // the watcher counts the idle time from now
  return true;
}

void SdlAudioDevice::close_output() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for a running callback
  device_ = 0;
}

// Looks at the output a few times within the closing delay while it is open;
// sleeps until the next opening while it is closed.
void SdlAudioDevice::watch() {
  const uint32_t step = std::clamp(close_after_ms_ / 4, 10u, 250u);
  for (;;) {
    bool open;
    {
      std::lock_guard lock(mutex_);
      if (quit_) return;
      open = device_ != 0;
    }
    wake_.wait_for(open ? step : kInfinite);
    std::lock_guard lock(mutex_);
    if (quit_) return;
    if (device_ == 0) continue;
    SDL_LockAudioDevice(device_);
    const bool sounding = synth_held_ || mixer_.any_playing();
    SDL_UnlockAudioDevice(device_);
    if (sounding) {
      idle_ms_ = 0;
    } else if ((idle_ms_ += step) >= close_after_ms_) {
      close_output();
    }
  }
}

bool SdlAudioDevice::is_running() const {
  std::lock_guard lock(mutex_);
  return device_ != 0;
}

void SdlAudioDevice::callback(void* self, uint8_t* out, int bytes) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  device->mixer_.mix(reinterpret_cast<float*>(out),
                     size_t(bytes) / (sizeof(float) * AudioMixer::kChannels));
}

uint32_t SdlAudioDevice::create_stream(std::shared_ptr<const std::vector<uint8_t>> data) {
  // The decoder opens outside the lock: finding an MP3's length reads it all.
  std::unique_ptr<AudioMixer::Stream> stream = AudioMixer::prepare(std::move(data));
  if (!stream) return 0;
  Lock lock(*this);
  return mixer_.add(std::move(stream));
}

bool SdlAudioDevice::play(uint32_t stream, bool restart) {
  std::lock_guard lock(mutex_);
  idle_ms_ = 0;
  if (device_ == 0) {
    // No callback runs: the mixer is ours alone until the output opens.
    if (!mixer_.play(stream, restart)) return false;
    if (open_output()) return true;
    mixer_.stop(stream);  // nothing would ever end it
    return false;
  }
  SDL_LockAudioDevice(device_);
  const bool ok = mixer_.play(stream, restart);
  SDL_UnlockAudioDevice(device_);
  return ok;
}

void SdlAudioDevice::pause(uint32_t stream) {
  Lock lock(*this);
  mixer_.pause(stream);
}

void SdlAudioDevice::stop(uint32_t stream) {
  Lock lock(*this);
  mixer_.stop(stream);
}

void SdlAudioDevice::free_stream(uint32_t stream) {
  std::unique_ptr<AudioMixer::Stream> gone;
  {
    Lock lock(*this);
    gone = mixer_.remove(stream);
  }  // the decoder closes after the callback may run again
}

bool SdlAudioDevice::is_active(uint32_t stream) {
  Lock lock(*this);
  return mixer_.is_active(stream);
}

void SdlAudioDevice::set_volume(float volume) {
  Lock lock(*this);
  mixer_.set_volume(volume);
}

float SdlAudioDevice::volume() const {
  Lock lock(*this);
  return mixer_.volume();
}

void SdlAudioDevice::attach_synth(SynthSource* synth) {
  Lock lock(*this);
  mixer_.attach_synth(synth);
}

void SdlAudioDevice::hold_synth(bool held) {
  std::lock_guard lock(mutex_);
  synth_held_ = held;
  idle_ms_ = 0;
  if (held) open_output();
}

}  // namespace plat::sdl
