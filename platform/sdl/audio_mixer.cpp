/*
 * Decodes sounds, converts them to one float format and sums them into the caller's buffer.
 * prepare builds a stream without touching the mixer, add files it under a number, and play, pause
 * and stop find it by that number to change its state. mix pulls from the playing streams chunk by
 * chunk through one shared scratch buffer. Reaching the end of a sound changes the same state from
 * inside mix, so these calls must not overlap.
 */
#include "platform/sdl/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"

namespace plat::sdl {

using StreamState = AudioMixer::Stream::State;

AudioMixer::Stream::~Stream() { SDL_FreeAudioStream(converter); }

AudioMixer::AudioMixer() : scratch_(new float[kChunk * kChannels]) {}

AudioMixer::~AudioMixer() = default;

std::unique_ptr<AudioMixer::Stream> AudioMixer::prepare(
    std::shared_ptr<const std::vector<uint8_t>> data) {
  auto s = std::make_unique<Stream>();
  s->decoder = open_sound_decoder(std::move(data));
  if (!s->decoder) return nullptr;
  const int channels = s->decoder->channels();
  s->converter = SDL_NewAudioStream(AUDIO_S16SYS, uint8_t(channels), s->decoder->sample_rate(),
                                    AUDIO_F32SYS, kChannels, kRate);
  if (!s->converter) {
    log_line("audio: no converter from %d Hz: %s", s->decoder->sample_rate(), SDL_GetError());
    return nullptr;
  }
  s->pcm.reset(new int16_t[kChunk * size_t(channels)]);
  // One buffer through the converter and back sizes its queues now, so the
  // audio callback finds them grown.
  std::vector<float> out(kChunk * kChannels * 2);
  size_t n = s->decoder->read(s->pcm.get(), kChunk);
  SDL_AudioStreamPut(s->converter, s->pcm.get(), int(n * size_t(channels) * sizeof(int16_t)));
  SDL_AudioStreamGet(s->converter, out.data(), int(out.size() * sizeof(float)));
  // The trial run used up decoder frames; without this the sound would start late.
  rewind(*s);
  return s;
}

uint32_t AudioMixer::add(std::unique_ptr<Stream> stream) {
  if (!stream) return 0;
  uint32_t handle = next_handle_++;
  // When the counter wraps it skips 0, which stands for a failed creation.
  if (next_handle_ == 0) next_handle_ = 1;
  streams_.emplace(handle, std::move(stream));
  return handle;
}

std::unique_ptr<AudioMixer::Stream> AudioMixer::remove(uint32_t stream) {
  auto it = streams_.find(stream);
  if (it == streams_.end()) return nullptr;
  std::unique_ptr<Stream> s = std::move(it->second);
  streams_.erase(it);
  return s;
}

uint32_t AudioMixer::create_stream(std::shared_ptr<const std::vector<uint8_t>> data) {
  return add(prepare(std::move(data)));
}

AudioMixer::Stream* AudioMixer::find(uint32_t stream) {
  auto it = streams_.find(stream);
  return it == streams_.end() ? nullptr : it->second.get();
}

// Leaves the state to the caller. If the decoder cannot rewind, the stream counts as drained with
// no decoded frames, so pull finds a length of 0 and ends it silently.
void AudioMixer::rewind(Stream& s) {
  SDL_AudioStreamClear(s.converter);
  s.drained = !s.decoder->rewind();
  s.decoded = 0;
  s.emitted = 0;
}

bool AudioMixer::play(uint32_t stream, bool restart) {
  Stream* s = find(stream);
  if (!s) return false;
  // A paused stream goes on where it was unless a restart is asked for; an ended one has nothing
  // left and starts over either way.
  if (restart || s->state == StreamState::ended) rewind(*s);
  s->state = StreamState::playing;
  return true;
}

void AudioMixer::pause(uint32_t stream) {
  Stream* s = find(stream);
  // Pausing a stopped or ended stream must not make it count as active.
  if (s && s->state == StreamState::playing) s->state = StreamState::paused;
}

void AudioMixer::stop(uint32_t stream) {
  Stream* s = find(stream);
  if (!s) return;
  s->state = StreamState::stopped;
  rewind(*s);
}

void AudioMixer::free_stream(uint32_t stream) { remove(stream); }

bool AudioMixer::is_active(uint32_t stream) {
  Stream* s = find(stream);
  return s && (s->state == StreamState::playing || s->state == StreamState::paused);
}

bool AudioMixer::any_playing() const {
  for (const auto& [handle, s] : streams_)
    if (s->state == StreamState::playing) return true;
  return false;
}

void AudioMixer::set_volume(float volume) {
  // NaN is caught first because clamp would let it through.
  volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

// Up to `frames` converted frames of the stream into `out`; fewer only at its end.
//
// SDL's converter holds back the tail of a resampled sound even when flushed
// (at 22.05 kHz a whole 23 ms), so the decoded sound is followed by silence
// that pushes the tail through, and the output is cut at the length the
// decoded frames make at the device rate.
size_t AudioMixer::pull(Stream& s, float* out, size_t frames) {
  const int want = int(frames * kChannels * sizeof(float));
  const size_t channels = size_t(s.decoder->channels());
  const size_t chunk_bytes = kChunk * channels * sizeof(int16_t);
  while (SDL_AudioStreamAvailable(s.converter) < want) {
    if (!s.drained) {
      size_t n = s.decoder->read(s.pcm.get(), kChunk);
      s.decoded += n;
      if (n == 0) {
        s.drained = true;
        // From here on this buffer is the silence fed in on each later pass; nothing is decoded
        // into it until a rewind.
        std::memset(s.pcm.get(), 0, chunk_bytes);
        continue;
      }
      if (SDL_AudioStreamPut(s.converter, s.pcm.get(), int(n * channels * sizeof(int16_t))) != 0)
        break;  // out of memory inside SDL: what is there plays, then the sound ends
    } else if (SDL_AudioStreamPut(s.converter, s.pcm.get(), int(chunk_bytes)) != 0) {
      break;
    }
  }
  int got = SDL_AudioStreamGet(s.converter, out, want);
  uint64_t frames_got = got > 0 ? uint64_t(got) / (kChannels * sizeof(float)) : 0;
  if (s.drained) {
    // Rounded up: 1000 frames at 48000 Hz make 918.75, so 919 are let out.
    const uint64_t length = (s.decoded * kRate + uint64_t(s.decoder->sample_rate()) - 1) /
                            uint64_t(s.decoder->sample_rate());
    // The inner min keeps the unsigned subtraction from wrapping once the whole length is out.
    frames_got = std::min(frames_got, length - std::min(length, s.emitted));
  }
  s.emitted += frames_got;
  // A sound that exactly fills the request stays playing and ends on the next pull, which gets 0
  // frames.
  if (frames_got < frames) s.state = StreamState::ended;
  return size_t(frames_got);
}

void AudioMixer::mix(float* out, size_t frames) {
  std::memset(out, 0, frames * kChannels * sizeof(float));
  for (size_t done = 0; done < frames;) {
    // scratch_ holds one chunk, so 2500 frames go as 1024, 1024 and 452.
    size_t n = std::min(kChunk, frames - done);
    float* dst = out + done * kChannels;
    for (auto& [handle, s] : streams_) {
      if (s->state != StreamState::playing) continue;
      size_t got = pull(*s, scratch_.get(), n);
      for (size_t i = 0; i < got * kChannels; ++i) dst[i] += scratch_[i] * volume_;
    }
    if (synth_) synth_->render(dst, n, kRate);
    done += n;
  }
  // Clamped only after everything is summed, since several loud streams together can pass 1.
  for (size_t i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace plat::sdl
