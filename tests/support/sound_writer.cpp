/*
 * Generates a sine tone and encodes it as WAV, Ogg Vorbis or MP3 bytes. The WAV and Ogg builders
 * both take their samples from one sine function and give every channel the same signal. The MP3
 * builder writes the WAV into a temporary folder, runs an external encoder on it and reads the
 * result back.
 */
#include "tests/support/sound_writer.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/words.h"

namespace test {
namespace {

void put_tag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// The phase comes from the absolute frame number, so blocks encoded one after another join without
// a jump.
double sample(const ToneSpec& t, uint32_t frame) {
  return t.amplitude * std::sin(2 * M_PI * t.frequency * frame / t.rate);
}

// A file that cannot be opened reads as an empty vector.
std::vector<uint8_t> read_all(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> make_wav(const ToneSpec& t, int bits) {
  // Bytes per frame over all channels: 16-bit stereo gives 2 * 16 / 8 = 4.
  const uint32_t block = uint32_t(t.channels * bits / 8);
  const uint32_t data_size = t.frames * block;
  std::vector<uint8_t> out;
  put_tag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field: the 44 header bytes less 8 give 36.
  put32(out, 36 + data_size);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);
  put16(out, uint32_t(t.channels));
  put32(out, uint32_t(t.rate));
  put32(out, uint32_t(t.rate) * block);
  put16(out, block);
  put16(out, uint32_t(bits));
  put_tag(out, "data");
  put32(out, data_size);
  for (uint32_t i = 0; i < t.frames; ++i) {
    double v = sample(t, i);
    for (int c = 0; c < t.channels; ++c) {
      // 8-bit samples are unsigned around 128 and 16-bit ones signed around 0, so a value of 0.5
      // becomes 192 or 16384. Amplitudes up to 1 stay in range.
      if (bits == 8)
        out.push_back(uint8_t(std::lround(128 + v * 127)));
      else
        put16(out, uint16_t(int16_t(std::lround(v * 32767))));
    }
  }
  return out;
}

std::vector<uint8_t> make_ogg(const ToneSpec& t) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, t.channels, t.rate, 0.4f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  std::vector<uint8_t> out;
  ogg_page page;
  auto write_page = [&] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  // Vorbis wants its three header packets first, in this order; the flush after them ends the
  // page, so that audio starts on a fresh one.
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  while (ogg_stream_flush(&stream, &page)) write_page();

  const uint32_t kStep = 1024;
  // 4410 frames go in as four steps of 1024 and one of 314; a last pass with n = 0 then marks the
  // end and drains what the encoder still holds.
  for (uint32_t done = 0;;) {
    uint32_t n = std::min(kStep, t.frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, int(n));
      for (uint32_t i = 0; i < n; ++i)
        for (int c = 0; c < t.channels; ++c) buffer[c][i] = float(sample(t, done + i));
    }
    vorbis_analysis_wrote(&dsp, int(n));  // 0: the end
    done += n;
    // The encoder buffers samples, so one step may yield no block or several.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) write_page();
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&stream, &page)) write_page();
  // The block and the encoder state go before the info, because the state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<uint8_t> make_mp3(const ToneSpec& t) {
  if (!have_program("lame")) return {};
  TempFolder dir;
  std::vector<uint8_t> wav = make_wav(t);
  write_text(dir / "tone.wav", std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()));
  ChildProcess lame({"lame", "--quiet", "-b", "128", dir / "tone.wav", dir / "tone.mp3"}, 60);
  if (lame.stop(30000) != 0) return {};
  return read_all(dir / "tone.mp3");
}

}  // namespace test
