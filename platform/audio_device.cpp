#include "platform/audio_device.h"

#include <atomic>

#include "platform/init.h"
#include "platform/log.h"
#include "platform/recording_audio_device.h"

namespace plat {
namespace {

std::atomic<AudioDeviceOpener> g_opener{nullptr};

}  // namespace

void set_audio_device_opener(AudioDeviceOpener opener) { g_opener = opener; }

std::unique_ptr<AudioDevice> AudioDevice::open() {
  if (is_headless()) return std::make_unique<RecordingAudioDevice>(true);
  if (AudioDeviceOpener opener = g_opener.load()) {
    if (std::unique_ptr<AudioDevice> device = opener()) return device;
  }
  log_line("audio: no sound device; sounds keep time but are not heard");
  return std::make_unique<RecordingAudioDevice>(false);
}

}  // namespace plat
