#include "platform/audio_device.h"

#include <atomic>

#include "platform/init.h"
#include "platform/log.h"
#include "platform/recording_audio_device.h"
#include "platform/terminate_signal.h"

namespace plat {
namespace {

std::atomic<AudioDeviceOpener> g_opener{nullptr};

}  // namespace

void set_audio_device_opener(AudioDeviceOpener opener) { g_opener = opener; }

std::unique_ptr<AudioDevice> AudioDevice::open() {
  if (is_headless()) return std::make_unique<RecordingAudioDevice>(true);
  // A program that is ending opens no output (finding one probes every
  // sound card): nobody would hear it.
  if (ending()) return std::make_unique<RecordingAudioDevice>(false);
  if (AudioDeviceOpener opener = g_opener.load()) {
    if (std::unique_ptr<AudioDevice> device = opener()) return device;
  }
  log_line("audio: no sound device; sounds keep time but are not heard");
  return std::make_unique<RecordingAudioDevice>(false);
}

bool AudioDevice::play_wave_once(std::span<const uint8_t> wav) {
  std::lock_guard lock(once_mutex_);
  // The ones played before and ended go first.
  std::erase_if(once_streams_, [this](uint32_t s) {
    if (is_active(s)) return false;
    free_stream(s);
    return true;
  });
  uint32_t stream =
      create_stream(std::make_shared<const std::vector<uint8_t>>(wav.begin(), wav.end()));
  if (!stream) return false;
  if (!play(stream, true)) {
    free_stream(stream);
    return false;
  }
  once_streams_.push_back(stream);
  return true;
}

}  // namespace plat
