// What the display tests share: the headless screen of a window as the X
// server would show it, waiting for the X server to show a picture, and the
// comparison that writes both pictures as PNG files when they differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/init.h"
#include "platform/manual_clock.h"
#include "platform/window.h"
#include "tests/display/x_screen.h"
#include "tests/support/headless_platform.h"
#include "tests/support/panel_harness.h"
#include "tests/support/test_folders.h"

namespace test {

// Red, green and blue of each pixel as 0xRRGGBB, rows top-down.
using Rgb = std::vector<uint32_t>;

// The headless screen buffer of top-level window `w`; empty without one.
Rgb HeadlessScreenRgb(plat::Hwnd w);

// The X server draws a window's picture in its own time: pumps and reads
// the top-left width x height pixels until they equal `expected` or
// `timeout_ms` of waiting have passed (a bound that only ends a failing run:
// a loaded machine is slow), and answers the last reading.
Rgb WaitForXScreen(int width, int height, const Rgb& expected, uint32_t timeout_ms = 60000);

// The number of pixels that differ; when some do, both pictures are
// written as render-failures/<name>_{shown,expected}.png (always, with
// TAVREL_KEEP_PICTURES set).
int CountMismatches(const std::string& name, const Rgb& shown, const Rgb& expected, int width,
                    int height);

// The ground the panel scenes stand on: the default skin's packs loaded into
// `engine` and its table picture stretched over the width x height view.
void ShowDefaultSkinTable(PanelEngine& engine, int width, int height);

// Waits `ms` of real time.
void SleepMs(int ms);

// Runs xdotool with `args` and expects it to succeed.
void Xdotool(const std::vector<std::string>& args);

// Writes `rgb` (width x height) as screenshots/<name> under the working
// folder, for a person to look at.
void KeepScreenshot(const std::string& name, const Rgb& rgb, int width, int height);

// A `Scene` (a class whose `Draw()` draws and answers its window) drawn on
// the headless backend: the picture the X server must show.
template <class Scene>
Rgb DrawHeadless() {
  HeadlessPlatform platform;
  Scene scene;
  return HeadlessScreenRgb(scene.Draw());
}

// The same scene drawn through the interactive backend on the X server:
// what the server shows once it equals `expected` or the wait ends.  Empty,
// with a failure, when there is no display.  The scene runs on a manual
// clock at the headless start, so its animations, carets and countdowns
// stand where the headless ones did however long the X server takes; the
// pointer is parked where no scene answers it (ParkXPointer).
template <class Scene>
Rgb ShowOnXServer(int width, int height, const Rgb& expected) {
  plat::ManualClock clock(HeadlessOptions{}.start_tick, HeadlessOptions{}.date);
  TestFolders folders;
  KeepDisplayLibrariesLoaded();
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  if (!plat::init(options)) {
    ADD_FAILURE() << "no X display (the test runs under xvfb-run)";
    return {};
  }
  ParkXPointer();
  Rgb shown;
  {
    Scene scene;
    scene.Draw();
    shown = WaitForXScreen(width, height, expected);
  }
  plat::shutdown();
  return shown;
}

}  // namespace test
