// The real device on SDL's disk driver: it writes the mixed samples (44.1 kHz
// stereo floats) to a file in the test's folder, a few times faster than real
// time, and sox measures how long the written sound lasts.
#include "platform/sdl/sdl_audio_device.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/render/music_module.h"
#include "platform/event.h"
#include "platform/fluid_synth_sink.h"
#include "platform/log.h"
#include "platform/manual_clock.h"
#include "platform/midi_sink.h"
#include "platform/midi_stream.h"
#include "platform/terminate_signal.h"
#include "tests/support/child_process.h"
#include "tests/support/smf_writer.h"
#include "tests/support/sound_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/threads.h"

namespace sdl_audio_device_test {

using Bytes = std::vector<uint8_t>;

struct Measure {
  double seconds = 0;  // from the first to the last sounding sample
  double rms = 0;
};

// sox trims the silence at both ends of the raw output and reports the rest.
std::optional<Measure> measure(const std::string& raw) {
  std::string cmd = "sox -t raw -e floating-point -b 32 -c 2 -r 44100 '" + raw +
                    "' -n silence 1 0.001 0.5% reverse silence 1 0.001 0.5% reverse stat 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  Measure m;
  bool have_length = false;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    if (std::sscanf(line, "Length (seconds): %lf", &m.seconds) == 1) have_length = true;
    std::sscanf(line, "RMS     amplitude: %lf", &m.rms);
  }
  if (pclose(p) != 0 || !have_length) return std::nullopt;
  return m;
}

class DiskDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::have_program("sox")) GTEST_SKIP() << "sox is not installed";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);  // a 512-frame buffer every 2 ms
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
  }

  // Plays the bytes once to their end, closes the device and measures the file.
  std::optional<Measure> play_through(const Bytes& bytes) {
    auto device = plat::sdl::SdlAudioDevice::open();
    if (!device) return std::nullopt;
    uint32_t s = device->create_stream(std::make_shared<const Bytes>(bytes));
    EXPECT_NE(s, 0u);
    device->play(s, false);
    for (int i = 0; i < 4000 && device->is_active(s); ++i) usleep(5000);
    EXPECT_FALSE(device->is_active(s));
    usleep(20000);  // some silence after it
    device.reset();
    return measure(out_);
  }

  // No headless platform: the MIDI stream runs on its own thread, as in the
  // program, and the device needs nothing else of the layer.
  test::TempFolder dir_;
  std::string out_ = dir_ / "out.raw";
};

TEST_F(DiskDeviceTest, EachFormatSoundsForItsLength) {
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    double seconds;
  } cases[] = {
      {"wave", [] { return test::make_wav({22050, 1, 11025}); }, 0.5},
      {"mp3", [] { return test::make_mp3({44100, 2, 30870}); }, 0.7},
      {"ogg", [] { return test::make_ogg({48000, 2, 28800}); }, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = c.make();
    ASSERT_FALSE(bytes.empty());
    std::optional<Measure> m = play_through(bytes);
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->seconds, c.seconds, 0.05);
    EXPECT_NEAR(m->rms, 0.5 / std::sqrt(2.0), 0.05);  // the half-scale sine, unscaled
  }
}

// The output runs only while something sounds: not after the device opened,
// from a stream's start until a moment after its end, and while the
// synthesiser's music is held.  The disk driver's file appears only when the
// output opens.
TEST_F(DiskDeviceTest, TheOutputRunsOnlyWhileSomethingSounds) {
  constexpr uint32_t kCloseAfterMs = 40;
  auto device = plat::sdl::SdlAudioDevice::open(kCloseAfterMs);
  ASSERT_TRUE(device);
  auto wait_closed = [&] {
    for (int i = 0; i < 2000 && device->is_running(); ++i) usleep(5000);
    return !device->is_running();
  };
  uint32_t s = device->create_stream(std::make_shared<const Bytes>(test::make_wav({22050, 1, 2205})));
  ASSERT_NE(s, 0u);
  device->set_volume(0.5f);
  EXPECT_FALSE(device->is_running());
  EXPECT_NE(access(out_.c_str(), F_OK), 0);

  ASSERT_TRUE(device->play(s, false));
  EXPECT_TRUE(device->is_running());
  EXPECT_EQ(access(out_.c_str(), F_OK), 0);
  EXPECT_TRUE(wait_closed());
  EXPECT_FALSE(device->is_active(s));  // it closed only after the sound ended
  EXPECT_FLOAT_EQ(device->volume(), 0.5f);

  device->hold_synth(true);
  EXPECT_TRUE(device->is_running());
  usleep(10 * kCloseAfterMs * 1000);  // many closing delays: still open
  EXPECT_TRUE(device->is_running());
  device->hold_synth(false);
  EXPECT_TRUE(wait_closed());

  // The stream plays again from a closed output.
  ASSERT_TRUE(device->play(s, true));
  EXPECT_TRUE(device->is_running());
  EXPECT_TRUE(wait_closed());
  EXPECT_FALSE(device->is_active(s));
}

// A synthesiser small enough to trust: a half-scale 440 Hz sine while any
// note is held.  The MIDI stream's thread sends it notes while the audio
// thread renders it.
class ToneSynth final : public plat::MidiSink, public plat::SynthSource {
 public:
  void short_message(uint32_t msg) override {
    const uint32_t status = msg & 0xF0, velocity = (msg >> 16) & 0x7F;
    if (status == 0x90 && velocity) ++held_;
    else if (status == 0x80 || status == 0x90) --held_;
  }
  void reset() override { held_ = 0; }
  void render(float* out, size_t frames, int rate) override {
    if (held_ <= 0) return;
    for (size_t i = 0; i < frames; ++i, phase_ += 2 * M_PI * 440 / rate) {
      out[2 * i] += float(0.5 * std::sin(phase_));
      out[2 * i + 1] += float(0.5 * std::sin(phase_));
    }
  }

 private:
  std::atomic<int> held_{0};
  double phase_ = 0;
};

// The MIDI stream and the device on one time: a manual clock that moves with
// the frames the device renders.  Before each buffer the MIDI stream's
// scheduler has played every event due by the buffer's start, so a note
// sounds from the first buffer at or past its time, however busy the machine.
class ClockedSynth final : public plat::MidiSink, public plat::SynthSource {
 public:
  ClockedSynth(plat::MidiSink& sink, plat::SynthSource& source) : sink_(sink), source_(source) {}
  void short_message(uint32_t msg) override { sink_.short_message(msg); }
  void reset() override { sink_.reset(); }
  void render(float* out, size_t frames, int rate) override {
    if (!plat::wait_midi_streams_caught_up(30000)) stalled_ = true;
    source_.render(out, frames, rate);
    frames_ += frames;
    const uint64_t ms = frames_ * 1000 / uint64_t(rate);
    clock_.advance(uint32_t(ms - clock_.elapsed_ms()));
    rendered_.set();
  }
  bool stalled() const { return stalled_; }
  // Waits (real time, bounded) until the device has rendered `ms` of sound.
  bool wait_rendered(uint32_t ms) {
    while (clock_.elapsed_ms() < ms)
      if (!rendered_.wait_for(30000)) return false;
    return true;
  }

 private:
  plat::ManualClock clock_;
  plat::MidiSink& sink_;
  plat::SynthSource& source_;
  uint64_t frames_ = 0;  // rendered (audio thread only)
  std::atomic<bool> stalled_{false};
  plat::Event rendered_{plat::Reset::automatic, false};
};

// A MIDI file played by the music module's MIDI player sounds, through the
// device's mix of the MIDI output, for as long as its note is held.  A
// one-note tune; what the disk driver wrote, measured.  `sink` and `source`
// are the synthesiser's two sides: the MIDI output, which the player has the
// device mix.
std::optional<Measure> PlayTune(const std::string& out, plat::MidiSink& sink, plat::SynthSource& source) {
  ClockedSynth synth(sink, source);
  plat::set_midi_output(&synth);
  {
    auto device = plat::sdl::SdlAudioDevice::open();
    if (!device) return std::nullopt;
    test::SmfTrack track;
    // A church organ (program 19) holds its level until the note ends.
    track.tempo(0, 500000).event(0, {0xC0, 19}).event(0, {0x90, 69, 127}).event(480, {0x80, 69, 0}).end();
    std::unique_ptr<MusicMidiPlayer> player = MakeMidiStreamPlayer(*device);
    EXPECT_EQ(player->Open(test::make_smf(0, 480, {track})), 1);
    EXPECT_EQ(player->Restart(0), 1);
    // The device's buffers move the clock, so the music ends as they go.
    for (int i = 0; i < 2000 && player->IsPlaying(); ++i) usleep(5000);
    EXPECT_EQ(player->IsPlaying(), 0);
    // The output stays open a while after the music: the second after the
    // tune is written too, its release with it.
    EXPECT_TRUE(synth.wait_rendered(1500));
    player.reset();
  }
  plat::set_midi_output(nullptr);
  EXPECT_FALSE(synth.stalled());
  return measure(out);
}

TEST_F(DiskDeviceTest, MidiMusicSoundsForItsLength) {
  ToneSynth synth;
  std::optional<Measure> m = PlayTune(out_, synth, synth);
  ASSERT_TRUE(m);
  // Half a second, within the device's buffer (512 frames, 11.6 ms).
  EXPECT_NEAR(m->seconds, 0.5, 0.012);
  EXPECT_NEAR(m->rms, 0.5 / std::sqrt(2.0), 0.05);
}

// The same tune through the General MIDI synthesiser: heard for the held half
// second and the organ's short release.
TEST_F(DiskDeviceTest, MidiMusicSoundsThroughTheSynthesiser) {
  std::unique_ptr<plat::FluidSynthSink> synth = plat::FluidSynthSink::create();
  if (!synth) GTEST_SKIP() << "no General MIDI SoundFont";
  ASSERT_TRUE(synth->wait_loaded(20000));
  std::optional<Measure> m = PlayTune(out_, *synth, *synth);
  ASSERT_TRUE(m);
  // The organ lets go in a few tens of milliseconds (about 50 with the
  // SoundFont the project installs).
  EXPECT_GE(m->seconds, 0.53);
  EXPECT_LE(m->seconds, 0.6);
  EXPECT_GT(m->rms, 0.005);
}

// The device's end wakes its watcher and joins it, also with the output
// open and once the program is ending, when waits give up at once.
TEST_F(DiskDeviceTest, TheWatcherEndsWithTheDeviceOnceTheProgramIsEnding) {
  auto device = plat::sdl::SdlAudioDevice::open(60000);
  ASSERT_TRUE(device);
  device->hold_synth(true);
  ASSERT_TRUE(device->is_running());
  plat::install_terminate_signals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  while (plat::detail::terminate_grace_left_ms() > 0) usleep(10000);
  device.reset();
  EXPECT_EQ(test::ThreadsNamed("audio watcher"), 0);
  plat::detail::reset_terminate_signals();
  // The ending device left SDL's audio running: the next test chooses its own driver.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A device that cannot be opened (the disk driver's file in a folder not made
// yet) is looked for again only once the pause since the last try has passed,
// on the manual clock; a run of failures is one log line, a new reason another.
// Once the folder is there the next try opens it and the sound plays.
TEST(MissingDeviceTest, IsTriedAgainAfterAPauseAndLoggedOnceARun) {
  using plat::sdl::SdlAudioDevice;
  constexpr uint32_t kRetry = SdlAudioDevice::kRetryAfterMs;
  test::TempFolder dir;
  const std::string later = dir / "later", other = dir / "other";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (later + "/out.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "2", 1);
  std::vector<std::string> lines;
  plat::LogSink previous = plat::set_log_sink([&](std::string_view line) {
    if (line.starts_with("audio:")) lines.emplace_back(line);
  });
  plat::ManualClock clock;
  {
    auto device = SdlAudioDevice::open(60000);
    ASSERT_TRUE(device);
    uint32_t s = device->create_stream(std::make_shared<const Bytes>(test::make_wav({22050, 1, 2205})));
    ASSERT_NE(s, 0u);

    for (int i = 0; i < 3; ++i, clock.advance(kRetry)) {
      EXPECT_FALSE(device->play(s, true));
      EXPECT_FALSE(device->is_active(s));  // dropped, nothing waits to play
      device->hold_synth(true);
      device->hold_synth(false);
      EXPECT_FALSE(device->is_running());
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no sound device"), std::string::npos) << lines[0];

    setenv("SDL_DISKAUDIOFILE", (other + "/out.raw").c_str(), 1);
    EXPECT_FALSE(device->play(s, true));
    EXPECT_EQ(lines.size(), 2u);  // failing for a new reason

    setenv("SDL_DISKAUDIOFILE", (later + "/out.raw").c_str(), 1);
    ASSERT_EQ(mkdir(later.c_str(), 0700), 0);
    clock.advance(kRetry - 1);
    EXPECT_FALSE(device->play(s, true));  // not looked for yet
    EXPECT_FALSE(device->is_running());
    clock.advance(1);
    ASSERT_TRUE(device->play(s, true));
    EXPECT_TRUE(device->is_running());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("opens again"), std::string::npos) << lines[2];
    for (int i = 0; i < 4000 && device->is_active(s); ++i) usleep(5000);
    EXPECT_FALSE(device->is_active(s));  // played to its end
  }
  plat::set_log_sink(previous);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  struct stat st{};
  EXPECT_EQ(stat((later + "/out.raw").c_str(), &st), 0);
  EXPECT_GT(st.st_size, 0);
}

// On ALSA without a card, ALSA's own lines about the failed opening (eight
// for each try) stay off standard error; our one log line says why.  Only
// where SDL's ALSA driver runs and finds no device.
TEST(MissingDeviceTest, AlsaWritesNothingOfItsOwnOnAFailedOpening) {
  using plat::sdl::SdlAudioDevice;
  test::TempFolder dir;
  const std::string err = dir / "stderr";
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  std::vector<std::string> lines;
  plat::LogSink previous = plat::set_log_sink([&](std::string_view line) {
    if (line.starts_with("audio:")) lines.emplace_back(line);
  });
  plat::ManualClock clock;
  const int saved = dup(2);
  const int file = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  close(file);
  bool opened = false, started = false;
  {
    auto device = SdlAudioDevice::open(60000);
    if ((started = device != nullptr)) {
      uint32_t s = device->create_stream(std::make_shared<const Bytes>(test::make_wav({22050, 1, 2205})));
      for (int i = 0; i < 2 && !opened; ++i, clock.advance(SdlAudioDevice::kRetryAfterMs))
        opened = device->play(s, true);
    }
  }
  dup2(saved, 2);
  close(saved);
  plat::set_log_sink(previous);
  unsetenv("SDL_AUDIODRIVER");
  if (!started) GTEST_SKIP() << "SDL has no ALSA driver here";
  if (opened) GTEST_SKIP() << "ALSA has a sound device here";
  std::string written;
  if (FILE* f = std::fopen(err.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) written.append(buf, n);
    std::fclose(f);
  }
  EXPECT_EQ(written.find("ALSA lib"), std::string::npos) << written;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no sound device"), std::string::npos) << lines[0];
}

}  // namespace sdl_audio_device_test
