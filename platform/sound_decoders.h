// Readers of the sound formats the game ships, over bytes held in memory: our
// own WAV reader (PCM, 8 and 16 bit), MP3 through libmpg123 and Ogg Vorbis
// through libvorbisfile.  The format is told from the bytes, never from a
// name.  A decoder gives interleaved signed 16-bit frames at its own rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace plat {

enum class SoundFormat { unknown, wav, mp3, ogg };

SoundFormat sniff_sound_format(std::span<const uint8_t> bytes);
const char* sound_format_name(SoundFormat format);

class SoundDecoder {
 public:
  virtual ~SoundDecoder() = default;

  SoundFormat format() const { return format_; }
  int sample_rate() const { return rate_; }
  int channels() const { return channels_; }  // 1 or 2
  uint64_t frame_count() const { return frames_; }
  // Whole milliseconds the sound lasts, rounded up.
  uint32_t duration_ms() const;

  // Up to `frames` frames into `out` (frames x channels samples); 0 at the end
  // or after a damaged part, which ends the sound there.  Never allocates.
  virtual size_t read(int16_t* out, size_t frames) = 0;
  // Back to the first frame; false when the data cannot be read again.
  virtual bool rewind() = 0;

 protected:
  SoundFormat format_ = SoundFormat::unknown;
  int rate_ = 0;
  int channels_ = 0;
  uint64_t frames_ = 0;
};

// The decoder for the bytes, which it keeps alive; null (and a log line) when
// the bytes are empty, of an unknown kind, damaged before the first frame, or
// hold no sound at all.
std::unique_ptr<SoundDecoder> open_sound_decoder(
    std::shared_ptr<const std::vector<uint8_t>> data);

}  // namespace plat
