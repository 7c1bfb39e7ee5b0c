// Builds the sound files tests play: WAV written here byte by byte, Ogg
// Vorbis through libvorbisenc, MP3 through the `lame` encoder.  Every sound is
// a steady sine tone, so its length can be measured from the samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct ToneSpec {
  int rate = 44100;
  int channels = 1;
  uint32_t frames = 4410;  // 100 ms at 44.1 kHz
  double frequency = 440;
  double amplitude = 0.5;
};

// PCM wave of 8 or 16 bit samples.
std::vector<uint8_t> make_wav(const ToneSpec& tone, int bits = 16);
std::vector<uint8_t> make_ogg(const ToneSpec& tone);
// Empty when `lame` is missing or fails.
std::vector<uint8_t> make_mp3(const ToneSpec& tone);

}  // namespace test
