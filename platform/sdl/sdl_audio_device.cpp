#include "platform/sdl/sdl_audio_device.h"

#include <SDL.h>

#include "platform/log.h"

namespace plat::sdl {
namespace {

// A program that links the interactive backend opens its sound through SDL.
struct AudioRegistrar {
  AudioRegistrar() { set_audio_device_opener(&SdlAudioDevice::open); }
} g_audio_registrar;

}  // namespace

class SdlAudioDevice::Lock {
 public:
  explicit Lock(uint32_t device) : device_(device) { SDL_LockAudioDevice(device_); }
  ~Lock() { SDL_UnlockAudioDevice(device_); }

 private:
  uint32_t device_;
};

std::unique_ptr<AudioDevice> SdlAudioDevice::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_line("audio: SDL audio does not start: %s", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(0));
  SDL_AudioSpec want{};
  want.freq = AudioMixer::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioMixer::kChannels;
  want.samples = 512;  // about 12 ms a buffer: a sound starts well within 50 ms
  want.callback = &SdlAudioDevice::callback;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device->device_ == 0) {
    log_line("audio: no sound device: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(device->device_, 0);
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for a running callback
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
  Lock lock(device_);
  return mixer_.add(std::move(stream));
}

bool SdlAudioDevice::play(uint32_t stream, bool restart) {
  Lock lock(device_);
  return mixer_.play(stream, restart);
}

void SdlAudioDevice::pause(uint32_t stream) {
  Lock lock(device_);
  mixer_.pause(stream);
}

void SdlAudioDevice::stop(uint32_t stream) {
  Lock lock(device_);
  mixer_.stop(stream);
}

void SdlAudioDevice::free_stream(uint32_t stream) {
  std::unique_ptr<AudioMixer::Stream> gone;
  {
    Lock lock(device_);
    gone = mixer_.remove(stream);
  }  // the decoder closes after the callback may run again
}

bool SdlAudioDevice::is_active(uint32_t stream) {
  Lock lock(device_);
  return mixer_.is_active(stream);
}

void SdlAudioDevice::set_volume(float volume) {
  Lock lock(device_);
  mixer_.set_volume(volume);
}

float SdlAudioDevice::volume() const {
  Lock lock(device_);
  return mixer_.volume();
}

void SdlAudioDevice::attach_synth(SynthSource* synth) {
  Lock lock(device_);
  mixer_.attach_synth(synth);
}

}  // namespace plat::sdl
