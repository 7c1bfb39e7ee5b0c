// The engine's host window with its real modules in a real SDL window on
// the X server: a root view shows two pictures from a pack the test writes
// and a canvas label in 宋体; the X server shows what the headless backend
// draws, also with the view moved off the window's centre; xdotool clicks a
// picture and it hears of it at a following tick.  The layer's message box
// on screen is answered by a key press, and the clipboard's text reaches SDL.
#include <SDL.h>
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/core/resource_module.h"
#include "engine/scene/view_object.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/init.h"
#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/midi_sink.h"
#include "platform/synth_source.h"
#include "platform/thread.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/display/x_screen.h"
#include "tests/support/child_process.h"
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"
#include "tests/support/test_folders.h"

namespace host_display_test {

using test::SleepMs;
using test::Xdotool;

constexpr int kW = 240, kH = 160;
constexpr uint32_t kPictureClicked = 80000001;

// The pictures' centres and the label's, in window coordinates.
constexpr int kRedX = 60, kRedY = 50, kBlueX = 170, kBlueY = 60, kLabelX = 120, kLabelY = 125;

std::string PictureBytes(uint32_t width, uint32_t height, uint32_t seed) {
  const test::Bytes bmp = test::write_bmp(test::colour_picture(width, height, false, seed));
  return std::string(bmp.begin(), bmp.end());
}

// The game's root: it lays out its children when the view is first sized,
// moved `shift` pixels off the window's centre, and hears of clicks.
class TableRoot : public CViewObject {
 public:
  explicit TableRoot(int shift) : shift_(shift) {}

  void OnViewResized() override {
    if (built_) return;
    built_ = true;
    // The scene's point (x, y) shows at (x, y) - shift in the window.
    if (shift_) GetObjectModule()->MoveView(kW / 2 + shift_, kH / 2 + shift_);
    const std::vector<uint8_t> pack = test::PackWriter()
                                          .add("red.imge", ".bmp", PictureBytes(40, 30, 1))
                                          .add("blue.imge", ".bmp", PictureBytes(50, 44, 2))
                                          .build();
    LoadPackMemory(pack.data(), uint32_t(pack.size()));
    for (const char* name : {"red", "blue"}) {
      const ImageFrameRecord frame = LoadResource(name, 0);
      CImageObject* picture = CreateImage(&frame);
      const bool red = name[0] == 'r';
      picture->Show();
      picture->MoveTo((red ? kRedX : kBlueX) + shift_, (red ? kRedY : kBlueY) + shift_);
      picture->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, GetId(), kPictureClicked,
                           picture->GetId(), 0);
      pictures.push_back(picture->GetId());
    }
    CCanvasObject* label = CreateCanvas(120, 24, 0xF0F0F0);
    label->SetFont(16, 400, "宋体");
    label->SetTextColour(0x800000, 1.0);
    label->DrawText(4, 4, "宋体标签");
    label->SetAlpha(1.0);
    label->Show();
    label->MoveTo(kLabelX + shift_, kLabelY + shift_);
    label->Invalidate();  // shown after it was placed: the store hears of it
  }

  uint32_t OnEvent(EngineEvent* event) override {
    if (event->id == kPictureClicked) clicks.push_back(uint32_t(event->p1));
    return CViewObject::OnEvent(event);
  }

  std::vector<uint32_t> pictures;
  std::vector<uint32_t> clicks;

 private:
  int shift_;
  bool built_ = false;
};

// Notes at which tick a left press reached the window.
class Host : public COrvalisWnd {
 public:
  static constexpr uint32_t kStop = plat::msg::user + 5;
  void OnEngineTick() override {
    ++ticks;
    COrvalisWnd::OnEngineTick();
  }
  int ticks = 0;
  int press_tick = -1;

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t w, uintptr_t l) override {
    if (message == plat::msg::lbutton_down) press_tick = ticks;
    if (message == kStop) plat::post_quit_message(ticks);
    return COrvalisWnd::WindowProc(message, w, l);
  }
};

template <int Shift>
class HostScene {
 public:
  plat::Hwnd Draw() {
    host.Create("tavrel host test", ORVALIS_WS_VISIBLE, 0, plat::Rect{0, 0, kW, kH}, 0);
    plat::set_main_window(host.GetSafeHwnd());
    root = new TableRoot(Shift);
    host.StartEngine(root, nullptr);
    // Headless, the clock moves only when asked: a few frames' worth.
    if (plat::is_headless())
      for (int i = 0; i < 20; ++i) {
        plat::Clock::sleep_ms(5);
        plat::pump();
      }
    return host.GetSafeHwnd();
  }

  Host host;
  TableRoot* root = nullptr;  // the object module owns it
};

// Pumps for at most 10 s of real time until `done`.
template <typename Done>
bool PumpUntil(Done done) {
  for (int t = 0; t < 10000; t += 5) {
    plat::pump();
    if (done()) return true;
    SleepMs(5);
  }
  return false;
}

// The interactive backend on temporary folders, for one test.
struct SdlSession {
  SdlSession() {
    test::KeepDisplayLibrariesLoaded();
    started = plat::init({plat::Backend::sdl, 1});
    test::ParkXPointer();
  }
  ~SdlSession() {
    if (started) plat::shutdown();
  }
  test::TestFolders folders;
  bool started = false;
};

uint32_t At(const test::Rgb& rgb, int x, int y) { return rgb[size_t(y) * kW + x]; }

// The scene's pictures are where they were put: black (the cleared view)
// around them, their pixels and the label's background inside.
void ExpectLaidOut(const test::Rgb& rgb) {
  ASSERT_EQ(rgb.size(), size_t(kW * kH));
  EXPECT_EQ(At(rgb, 2, 2), 0u);
  EXPECT_NE(At(rgb, kRedX, kRedY), 0u);
  EXPECT_EQ(At(rgb, kRedX - 21, kRedY), 0u);
  EXPECT_NE(At(rgb, kRedX - 19, kRedY), 0u);
  EXPECT_NE(At(rgb, kBlueX, kBlueY), 0u);
  EXPECT_EQ(At(rgb, kLabelX - 59, kLabelY - 11), 0xF0F0F0u);
  EXPECT_EQ(At(rgb, kLabelX - 61, kLabelY - 11), 0u);
}

TEST(HostDisplay, XServerShowsTheEngineAsTheHeadlessScreenHoldsIt) {
  const test::Rgb expected = test::DrawHeadless<HostScene<0>>();
  ExpectLaidOut(expected);
  const test::Rgb shown = test::ShowOnXServer<HostScene<0>>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("host_display", shown, expected, kW, kH), 0)
      << "see render-failures/host_display_{shown,expected}.png";
}

TEST(HostDisplay, AViewMovedOffTheCentreShowsTheSceneMovedWithIt) {
  const test::Rgb expected = test::DrawHeadless<HostScene<30>>();
  ExpectLaidOut(expected);
  const test::Rgb shown = test::ShowOnXServer<HostScene<30>>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("host_display_moved", shown, expected, kW, kH), 0)
      << "see render-failures/host_display_moved_{shown,expected}.png";
}

class HostOnXServer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session.started); }
  SdlSession session;
};

TEST(HostDisplay, AClickedPictureHearsOfItAtAFollowingTick) {
  const test::Rgb expected = test::DrawHeadless<HostScene<0>>();
  SdlSession session;
  ASSERT_TRUE(session.started);
  {
    HostScene<0> scene;
    scene.Draw();
    test::WaitForXScreen(kW, kH, expected);
    ASSERT_EQ(scene.root->pictures.size(), 2u);
    Xdotool({"mousemove", std::to_string(kBlueX), std::to_string(kBlueY), "click", "1"});
    ASSERT_TRUE(PumpUntil([&] { return !scene.root->clicks.empty(); }));
    EXPECT_EQ(scene.root->clicks, (std::vector<uint32_t>{scene.root->pictures[1]}));
    ASSERT_GE(scene.host.press_tick, 0);
    EXPECT_GT(scene.host.ticks, scene.host.press_tick);
    // The engine's music module makes the process's synthesiser (and loads
    // its SoundFont) only for MIDI music, which this scene never plays.
    EXPECT_EQ(dynamic_cast<plat::SynthSource*>(&plat::midi_output()), nullptr);
  }
  EXPECT_EQ(dynamic_cast<plat::SynthSource*>(&plat::midi_output()), nullptr);
}

TEST_F(HostOnXServer, TheProgramsLoopTicksTheEngineUntilAPostFromAnotherThreadEndsIt) {
  HostScene<0> scene;
  scene.Draw();
  const plat::Hwnd w = scene.host.GetSafeHwnd();
  auto stopper = plat::Thread::start("stopper", [w]() -> uint32_t {
    SleepMs(300);
    plat::post_message(w, Host::kStop, 0, 0);
    return 0;
  });
  const uint32_t began = plat::Clock::tick_ms();
  const int ticks = plat::run_message_loop();
  const uint32_t took = plat::Clock::tick_ms() - began;
  EXPECT_TRUE(stopper->join_for(5000));
  // The loop's timer ticked the engine, never more often than every 5 ms
  // (how often it managed depends on the machine's load), and the post from
  // the other thread ended the loop.
  EXPECT_GE(ticks, 1);
  EXPECT_LE(ticks, int(took / 5) + 1);
}

TEST_F(HostOnXServer, AMessageBoxIsAnsweredByItsDefaultButtonFromTheKeyboard) {
  // Waits for the box to show (xdotool's own search does not see SDL's box
  // window), gives it the focus, waits until it has it, and presses Enter.
  test::ChildProcess presser(
      {"sh", "-c",
       "until xwininfo -name 'tavrel box test' 2>/dev/null | grep -q IsViewable; do sleep 0.1; done; "
       "id=$(xwininfo -name 'tavrel box test' | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'); "
       "xdotool windowfocus --sync \"$id\" key Return"},
      120);
  const int answer = plat::message_box(0, "要离开牌桌吗?", "tavrel box test",
                                       plat::Buttons::yes_no, plat::Icon::question, 1);
  EXPECT_EQ(answer, plat::answer_no);
  EXPECT_EQ(presser.stop(20000), 0);
}

TEST_F(HostOnXServer, ClipboardTextSetByUsIsWhatSdlReads) {
  ASSERT_TRUE(plat::clipboard_set_text("牌局\r\nline two"));
  char* text = SDL_GetClipboardText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "\xE7\x89\x8C\xE5\xB1\x80\nline two");
  SDL_free(text);
  EXPECT_EQ(plat::clipboard_get_text(), "牌局\r\nline two");
}

}  // namespace host_display_test
