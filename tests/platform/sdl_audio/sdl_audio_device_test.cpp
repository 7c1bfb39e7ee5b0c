// The real device on SDL's disk driver: it writes the mixed samples (44.1 kHz
// stereo floats) to a file in the test's folder, a few times faster than real
// time, and sox measures how long the written sound lasts.
#include "platform/sdl/sdl_audio_device.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/headless_platform.h"
#include "tests/support/sound_writer.h"
#include "tests/support/temp_folder.h"

namespace {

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

  test::HeadlessPlatform hp_;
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

}  // namespace
