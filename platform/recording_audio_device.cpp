/*
 * Simulates playback by arithmetic on the clock: a stream stores a position and the tick at which
 * it began to run from there, and its current place is computed when asked for. No timer marks the
 * end, so a finished sound stays in the playing state and is recognised by its position having
 * reached the duration. Public calls take the mutex, and position and note rely on their caller
 * holding it.
 */
#include "platform/recording_audio_device.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/journal.h"
#include "platform/sound_decoders.h"

namespace plat {

uint32_t RecordingAudioDevice::create_stream(std::shared_ptr<const std::vector<uint8_t>> data) {
  // The decoder serves only to learn the duration and format. It is opened before data is moved
  // into the stream.
  std::unique_ptr<SoundDecoder> decoder = open_sound_decoder(data);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!decoder) {
    note("create", {0});
    return 0;
  }
  uint32_t handle = next_handle_++;
  // Handle 0 means failure, so the counter skips it when it wraps.
  if (next_handle_ == 0) next_handle_ = 1;
  Stream& s = streams_[handle];
  s.data = std::move(data);
  s.duration_ms = decoder->duration_ms();
  note("create", {handle, s.duration_ms}, sound_format_name(decoder->format()));
  return handle;
}

uint32_t RecordingAudioDevice::position(const Stream& s) const {
  if (s.state != State::playing) return s.position_ms;
  // The unsigned difference survives a wrap of the tick: from 0xFFFFFFF0 to 0x10 is 32 ms. The sum
  // is made in 64 bits so it cannot wrap before it is capped at the duration.
  uint64_t at = uint64_t(s.position_ms) + uint32_t(Clock::tick_ms() - s.since);
  return uint32_t(std::min<uint64_t>(at, s.duration_ms));
}

bool RecordingAudioDevice::play(uint32_t stream, bool restart) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = streams_.find(stream);
  note("play", {stream, restart ? 1 : 0});
  if (it == streams_.end()) return false;
  Stream& s = it->second;
  uint32_t at = position(s);
  // A sound still running is left alone, so its start tick and position stay valid.
  if (s.state == State::playing && !restart && at < s.duration_ms) return true;
  // A paused stream at 400 ms goes on from 400; one that has reached its end starts over at 0.
  s.position_ms = restart || at >= s.duration_ms ? 0 : at;
  s.state = State::playing;
  s.since = Clock::tick_ms();
  return true;
}

void RecordingAudioDevice::pause(uint32_t stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  note("pause", {stream});
  auto it = streams_.find(stream);
  if (it == streams_.end() || it->second.state != State::playing) return;
  Stream& s = it->second;
  s.position_ms = position(s);
  // A sound that has already ended stays ended: there is nothing to freeze.
  s.state = s.position_ms < s.duration_ms ? State::paused : State::stopped;
}

void RecordingAudioDevice::stop(uint32_t stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  note("stop", {stream});
  auto it = streams_.find(stream);
  if (it == streams_.end()) return;
  it->second.state = State::stopped;
  it->second.position_ms = 0;
}

void RecordingAudioDevice::free_stream(uint32_t stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  note("free", {stream});
  streams_.erase(stream);
}

bool RecordingAudioDevice::is_active(uint32_t stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = streams_.find(stream);
  if (it == streams_.end()) return false;
  const Stream& s = it->second;
  // A paused stream counts as active however long it waits.
  return s.state == State::paused || (s.state == State::playing && position(s) < s.duration_ms);
}

void RecordingAudioDevice::set_volume(float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  // NaN is caught first because clamp would let it through.
  volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  note("volume", {int64_t(std::lround(volume_ * 1000))});
}

float RecordingAudioDevice::volume() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return volume_;
}

void RecordingAudioDevice::attach_synth(SynthSource* synth) {
  std::lock_guard<std::mutex> lock(mutex_);
  synth_ = synth;
  note("synth", {synth ? 1 : 0});
}

size_t RecordingAudioDevice::stream_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return streams_.size();
}

void RecordingAudioDevice::note(const char* what, std::vector<int64_t> values, const char* detail) {
  if (!journal_) return;
  JournalEntry e;
  e.kind = JournalKind::sound;
  e.text = what;
  e.detail = detail;
  e.values = std::move(values);
  Journal::record(std::move(e));
}

}  // namespace plat
