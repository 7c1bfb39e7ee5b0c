#include "platform/sound_decoders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/headless_platform.h"
#include "tests/support/sound_writer.h"

namespace sound_decoders_test {

using plat::SoundFormat;
using Bytes = std::vector<uint8_t>;

std::shared_ptr<const Bytes> share(Bytes b) { return std::make_shared<const Bytes>(std::move(b)); }

// Every frame the decoder gives, read in odd-sized steps.
std::vector<int16_t> decode_all(plat::SoundDecoder& d) {
  std::vector<int16_t> all, buf(777 * size_t(d.channels()));
  while (size_t n = d.read(buf.data(), 777)) all.insert(all.end(), buf.begin(), buf.begin() + n * d.channels());
  return all;
}

TEST(SoundDecodersTest, ReadsEachFormatWhole) {
  test::HeadlessPlatform hp;
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    SoundFormat format;
    int rate, channels;
    uint32_t frames;
    uint32_t frames_slack;  // MP3 frames are whole 1152-sample blocks at best
  } cases[] = {
      {"16-bit stereo wave", [] { return test::make_wav({44100, 2, 4410}); }, SoundFormat::wav, 44100, 2, 4410, 0},
      {"8-bit mono wave", [] { return test::make_wav({11025, 1, 1000}, 8); }, SoundFormat::wav, 11025, 1, 1000, 0},
      {"vorbis mono 22 kHz", [] { return test::make_ogg({22050, 1, 11025}); }, SoundFormat::ogg, 22050, 1, 11025, 0},
      {"vorbis stereo", [] { return test::make_ogg({44100, 2, 8820}); }, SoundFormat::ogg, 44100, 2, 8820, 0},
      {"mp3 stereo", [] { return test::make_mp3({44100, 2, 22050}); }, SoundFormat::mp3, 44100, 2, 22050, 1152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = c.make();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(plat::sniff_sound_format(bytes), c.format);
    auto d = plat::open_sound_decoder(share(bytes));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->sample_rate(), c.rate);
    EXPECT_EQ(d->channels(), c.channels);
    EXPECT_NEAR(double(d->frame_count()), c.frames, c.frames_slack);
    std::vector<int16_t> first = decode_all(*d);
    EXPECT_EQ(first.size(), d->frame_count() * c.channels);
    int peak = 0;
    for (int16_t s : first) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 10000);  // the half-scale tone is there
    ASSERT_TRUE(d->rewind());
    EXPECT_EQ(decode_all(*d), first);
  }
}

TEST(SoundDecodersTest, EightBitSamplesAreCentredOnZero) {
  test::HeadlessPlatform hp;
  Bytes wav = test::make_wav({8000, 1, 3}, 8);
  const uint8_t raw[] = {0x80, 0xFF, 0x00};
  std::memcpy(&wav[44], raw, 3);
  auto d = plat::open_sound_decoder(share(wav));
  ASSERT_TRUE(d);
  int16_t out[3];
  ASSERT_EQ(d->read(out, 3), 3u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0x7F00);
  EXPECT_EQ(out[2], -32768);
}

// A file cut inside its data chunk plays the whole frames it holds.
TEST(SoundDecodersTest, CutWavePlaysWhatItHolds) {
  test::HeadlessPlatform hp;
  Bytes wav = test::make_wav({8000, 2, 100});
  wav.resize(wav.size() - 41);  // 10 whole frames and one byte gone
  auto d = plat::open_sound_decoder(share(wav));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->frame_count(), 89u);
  EXPECT_EQ(decode_all(*d).size(), 89u * 2);
}

TEST(SoundDecodersTest, RefusesWhatIsNotASound) {
  test::HeadlessPlatform hp;
  auto wav_with = [](size_t offset, std::vector<uint8_t> patch) {
    Bytes wav = test::make_wav({8000, 1, 100});
    std::copy(patch.begin(), patch.end(), wav.begin() + offset);
    return wav;
  };
  Bytes ogg = test::make_ogg({8000, 1, 800});
  Bytes mp3 = test::make_mp3({44100, 1, 4410});
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
      {"RIFF of another kind", wav_with(8, {'A', 'V', 'I', ' '})},
      {"float wave", wav_with(20, {3, 0})},
      {"24-bit wave", wav_with(34, {24, 0})},
      {"six channels", wav_with(22, {6, 0})},
      {"rate zero", wav_with(24, {0, 0, 0, 0})},
      {"no data chunk", wav_with(36, {'j', 'u', 'n', 'k'})},
      {"no samples", Bytes(test::make_wav({8000, 1, 0}))},
      {"wave header only", [] { Bytes b = test::make_wav({8000, 1, 10}); b.resize(20); return b; }()},
      {"ogg pages cut short", Bytes(ogg.begin(), ogg.begin() + 60)},
      {"ogg sync then noise", [] { Bytes b(400, 0x5A); std::memcpy(b.data(), "OggS", 4); return b; }()},
      {"id3 tag then nothing", [] { Bytes b(64, 0); std::memcpy(b.data(), "ID3\x03\x00\x00\x00\x00\x00\x10", 10); return b; }()},
      {"mp3 frame header only", Bytes(mp3.begin(), mp3.begin() + 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t lines = hp.log_lines().size();
    EXPECT_FALSE(plat::open_sound_decoder(share(c.bytes)));
    EXPECT_EQ(hp.log_lines().size(), lines + 1);
  }
  EXPECT_FALSE(plat::open_sound_decoder(nullptr));
}

// The length tag lame writes (its Info frame) is believed while the bytes
// can hold the frames it declares: the encoder's delay and padding are cut
// and the length is exact.  A tag that declares four billion frames in a few
// kilobytes is not: the file plays as if the tag frame were sound, in whole
// frames of 1152 samples.  The files the fuzz target found (a tag frame of
// another rate than the sound after it, where believing the tag kept
// libmpg123 counting for a minute) open and play to their end.
TEST(SoundDecodersTest, ALengthTagIsBelievedOnlyWhenTheBytesCanHoldIt) {
  test::HeadlessPlatform hp;
  const Bytes good = test::make_mp3({44100, 1, 4410});
  const char info[] = "Info";
  const auto tag = std::search(good.begin(), good.end(), info, info + 4);
  ASSERT_LT(tag + 12, good.end()) << "no length tag";
  ASSERT_EQ(tag[7] & 1, 1) << "the tag's frame count is there";
  Bytes lying = good;
  const size_t count_at = size_t(tag - good.begin()) + 8;
  for (int i = 0; i < 4; ++i) lying[count_at + size_t(i)] = uint8_t(0xF4000004u >> (24 - 8 * i));

  auto d = plat::open_sound_decoder(share(good));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->frame_count(), 4410u);
  d = plat::open_sound_decoder(share(lying));
  ASSERT_TRUE(d);
  EXPECT_GT(d->frame_count(), 4410u);
  EXPECT_EQ(d->frame_count() % 1152, 0u);
  EXPECT_EQ(decode_all(*d).size(), d->frame_count());

  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const char* name : {"length_tag_past_the_bytes.mp3", "length_tag_past_the_bytes_resynced.mp3"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::filesystem::path(source) / "fuzz" / "corpus" / "sound_readers" / name,
                     std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty()) << "missing corpus file";
    d = plat::open_sound_decoder(share(bytes));
    if (!d) continue;
    const std::vector<int16_t> first = decode_all(*d);
    EXPECT_LE(first.size(), d->frame_count() * size_t(d->channels()));
    if (d->rewind()) {
      EXPECT_EQ(decode_all(*d), first);
    }
  }
}

}  // namespace sound_decoders_test
