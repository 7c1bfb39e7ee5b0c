// The program opened on a sample replay, as a user starts it: `tavrel FILE`
// in its own process on the X server.  It shows the table with the replay
// board; clicks on the board's buttons (xdotool) step it and play it.  The
// X server's picture at two record positions is compared with the same
// program drawn headless at those positions; a paused replay shows no turn
// button and no clock, so the picture stands still.  Every wait is for a
// picture, never for a time, so a loaded machine only makes it slower.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "engine/widgets/progress_bar.h"
#include "panels/advert_bar.h"
#include "platform/canvas.h"
#include "platform/command_line.h"
#include "platform/input.h"
#include "platform/message_loop.h"
#include "platform/screen.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "shell/advert_bar_services.h"
#include "shell/replay_wnd.h"
#include "table/game/game_app.h"
#include "table/game/game_view.h"
#include "table/game/game_wnd.h"
#include "tests/display/display_check.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/table/game/quiet_comm_thread.h"
#include "tools/table_skin/table_skin.h"

namespace replay_program_display_test {

using test::SleepMs;
using test::Xdotool;

#if defined(TAVREL_CLIENT_PROGRAM) && defined(TAVREL_SAMPLE_REPLAY)

constexpr int kW = 1280, kH = 1024;
// Steps taken after the first record: the table has had a few plays by then.
constexpr int kSteps = 12;
// Long enough for the deal, the turn clock and the side bar's page timer.
constexpr uint32_t kSettleMs = 40000;
// How long the X server's picture is waited for: a bound that only ends a
// failing run (the program settles for kSettleMs, slower on a loaded machine).
constexpr int kPictureWaitMs = 180000;
// Where the pointer rests between clicks: the felt at the top left of the
// table, where nothing answers it.
constexpr int kRestX = 300, kRestY = 200;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int cx() const { return (left + right) / 2; }
  int cy() const { return (top + bottom) / 2; }
  bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

Box BoxOf(CEngineObject* o) {
  return {int(o->GetLeft()), int(o->GetTop()), int(o->GetRight()), int(o->GetBottom())};
}

// What the headless program shows, and where the board's parts are.
struct HeadlessReplay {
  test::Rgb first;     // after the first record
  test::Rgb later;     // kSteps records further
  test::Rgb open_tip;  // the same with the pointer at rest on the open button
  Box board, play, next_step, open_file, time_text;
  int first_index = 0, later_index = 0;
};

class QuietGameApp : public CGameApp {
 protected:
  std::function<uint32_t()> CommThreadBody() override { return test::QuietCommThread(); }
};

// The side bar's web view is a child window that the interactive backend
// shows as a link panel over the frame's picture, once it has a page; a
// replay has none, so its window stays hidden and the bar's own text, drawn
// in the frame's picture, stands in its place (nothing is added then).
void AddLinkPanel(CGameApp& app, test::Rgb& rgb) {
  CAppTableWindow* wnd = app.GetAppTableWnd();
  auto* bar = wnd ? dynamic_cast<CAdvertBar*>(wnd->FindBar(kAdvertBarName)) : nullptr;
  if (!bar) return;
  const plat::Hwnd view = bar->GetWebControl().GetSafeHwnd();
  if (!view || !plat::is_visible(view)) return;
  const plat::Rect r = plat::window_rect(view);
  plat::Surface panel(r.width(), r.height());
  plat::draw_link_panel(panel, "");
  for (int y = 0; y < panel.height; ++y)
    for (int x = 0; x < panel.width; ++x) {
      const int sx = r.left + x, sy = r.top + y;
      if (sx < 0 || sy < 0 || sx >= kW || sy >= kH) continue;
      const uint8_t* p = &panel.bits[(size_t(y) * panel.width + x) * 4];
      rgb[size_t(sy) * kW + sx] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
}

// Pixels of `a` and `b` that differ inside `in` (or, with `outside`, out of it).
int DifferingPixels(const test::Rgb& a, const test::Rgb& b, const Box& in, bool outside) {
  int n = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (in.Holds(x, y) == outside) continue;
      const size_t i = size_t(y) * kW + x;
      n += i < a.size() && i < b.size() && a[i] != b[i];
    }
  return n;
}

void Settle(test::HeadlessPlatform& platform, uint32_t ms) {
  for (uint32_t t = 0; t < ms; t += 20) {
    platform.clock().advance(20);
    plat::pump();
  }
}

CReplayWnd* ReplayOf(CGameApp& app) {
  COrvalisWnd* frame = app.GetMainFrame();
  auto* wnd = frame ? dynamic_cast<CGameWnd*>(frame->GetRootObject()) : nullptr;
  auto* view = wnd ? dynamic_cast<CGameView*>(wnd->GetGameView()) : nullptr;
  return view ? view->Replay : nullptr;
}

// The same program in this process on the headless backend: the same skin,
// the same file, the same screen.
HeadlessReplay DrawHeadless() {
  HeadlessReplay out;
  test::HeadlessPlatform platform;
  EXPECT_TRUE(WriteDefaultSkin(platform.folders().program()));
  // The X server has no desktop panels: the work area is the whole screen.
  plat::set_screen_size({kW, kH});
  plat::set_screen_size({kW, kH + (kH - plat::work_area().height())});
  plat::set_command_arguments({TAVREL_SAMPLE_REPLAY});
  QuietGameApp app;
  if (!app.InitInstance()) {
    ADD_FAILURE() << "the program did not start on the replay";
    return out;
  }
  Settle(platform, kSettleMs);
  CReplayWnd* replay = ReplayOf(app);
  if (!replay || !replay->IsLoaded()) {
    ADD_FAILURE() << "no replay loaded";
    return out;
  }
  out.first_index = replay->GetRecordIndex();
  // Paused on a table someone plays: no turn button, and no clock (a
  // replay's turns have no time to count).
  CGameView* view = dynamic_cast<CGameView*>(
      dynamic_cast<CGameWnd*>(app.GetMainFrame()->GetRootObject())->GetGameView());
  for (CEngineObject* b : std::initializer_list<CEngineObject*>{
           view->ThrowButton, view->PassButton, view->HintButton, view->AutoPlayButton}) {
    if (!b) continue;
    EXPECT_FALSE(b->IsVisible());
  }
  EXPECT_EQ(view->ClockAction, 0u);
  EXPECT_FALSE(view->Clock && view->Clock->IsVisible()) << "a clock on the paused table";
  out.first = test::HeadlessScreenRgb(app.GetMainWnd());
  AddLinkPanel(app, out.first);
  out.board = BoxOf(replay->GetBoard());
  out.play = BoxOf(replay->GetPlayButton());
  out.next_step = BoxOf(replay->GetNextStepButton());
  out.open_file = BoxOf(replay->GetOpenFileButton());
  const Box bar = BoxOf(replay->GetProgressBar());
  out.time_text = {bar.left, bar.bottom, bar.right, bar.bottom + 16};
  for (int i = 0; i < kSteps; ++i) {
    EngineEvent step{replay->GetId(), kReplayEventNextStep, 0, 0};
    replay->OnEvent(&step);
    plat::pump();
  }
  Settle(platform, kSettleMs);
  out.later_index = replay->GetRecordIndex();
  out.later = test::HeadlessScreenRgb(app.GetMainWnd());
  AddLinkPanel(app, out.later);
  // The pointer at rest on the open button: the button lit and its tip
  // shown; moved off it to the rest place: both gone again.
  const plat::Hwnd w = app.GetMainWnd();
  plat::inject_mouse(w, plat::MouseAction::move, {out.open_file.cx(), out.open_file.cy()});
  Settle(platform, 2000);
  out.open_tip = test::HeadlessScreenRgb(w);
  AddLinkPanel(app, out.open_tip);
  const Box above{out.open_file.left - 20, out.open_file.top - 24, out.open_file.right + 20,
                  out.open_file.top};
  EXPECT_GT(DifferingPixels(out.open_tip, out.later, above, false), 0)
      << "no tip over the open button";
  plat::inject_mouse(w, plat::MouseAction::move, {kRestX, kRestY});
  Settle(platform, 2000);
  test::Rgb rested = test::HeadlessScreenRgb(w);
  AddLinkPanel(app, rested);
  EXPECT_TRUE(rested == out.later) << "the tip stayed once the pointer left the button";
  return out;
}

// The X server's picture once it equals `expected`, or the last one read
// when `ms` have passed.
test::Rgb WaitForPicture(const test::Rgb& expected, int ms) {
  test::Rgb shown;
  for (int waited = 0; waited <= ms; waited += 100) {
    shown = test::ReadXScreen(kW, kH);
    if (shown == expected) break;
    SleepMs(100);
  }
  return shown;
}

// A click on the middle of `b`; the pointer then goes back to rest where
// nothing answers it, so that no button stays lit.
void ClickOn(const Box& b) {
  Xdotool({"mousemove", std::to_string(b.cx()), std::to_string(b.cy()), "click", "1",
           "mousemove", std::to_string(kRestX), std::to_string(kRestY)});
}

// A button's tip goes only when the pointer moves on after resting there;
// a press in between leaves it up.  A loaded machine may count the pointer
// at rest on a button before the click's press reaches the program, and the
// tip then stays after the click.  The player's way to clear it: rest on
// another button (the open button, which a hover leaves alone) until its tip
// shows, then move off it.  Answers the picture shown at rest on the button.
test::Rgb ClearTip(const HeadlessReplay& expected) {
  Xdotool({"mousemove", std::to_string(expected.open_file.cx()),
           std::to_string(expected.open_file.cy())});
  const test::Rgb shown = WaitForPicture(expected.open_tip, kPictureWaitMs);
  Xdotool({"mousemove", std::to_string(kRestX), std::to_string(kRestY)});
  return shown;
}

// The environment the program runs in: its own folders (the same skin as the
// headless run), SDL's silent audio.
class ProgramEnvironment {
 public:
  explicit ProgramEnvironment(const test::TempFolder& root) {
    Set("TAVREL_PROGRAM_DIR", root / "program/");
    Set("TAVREL_DATA_DIR", root / "data/");
    Set("TAVREL_CONFIG_DIR", root / "config/");
    Set("TAVREL_BUS_DIR", root / "bus/");
    Set("SDL_AUDIODRIVER", "dummy");
  }
  ~ProgramEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::make_optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ReplayProgramDisplay, ASampleOpensStepsAndPlaysAsDrawnHeadless) {
  if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  test::TempFolder root;
  const HeadlessReplay expected = DrawHeadless();
  ASSERT_EQ(expected.first.size(), size_t(kW * kH));
  ASSERT_EQ(expected.later.size(), size_t(kW * kH));
  EXPECT_EQ(expected.later_index, expected.first_index + kSteps);
  // The board stands on the table, and the steps moved cards on it.
  EXPECT_LT(expected.board.right - expected.board.left, kW);
  EXPECT_GT(DifferingPixels(expected.first, expected.later, expected.board, true), 0);

  test::KeepDisplayLibrariesLoaded();
  {
    // The program writes its skin where it runs, as the build does.
    test::HeadlessPlatform writer;
    ASSERT_TRUE(WriteDefaultSkin(root / "program/"));
  }
  ProgramEnvironment environment(root);
  // The pointer rests where nothing answers it before the window opens.
  ASSERT_TRUE(test::MoveXPointer(kRestX, kRestY));
  test::ChildProcess program({TAVREL_CLIENT_PROGRAM, TAVREL_SAMPLE_REPLAY}, 600);
  ASSERT_TRUE(program.running());

  // Opened on the file: the table with the board, the first record shown.
  test::Rgb shown = WaitForPicture(expected.first, kPictureWaitMs);
  EXPECT_EQ(test::CountMismatches("replay_program_first", shown, expected.first, kW, kH), 0)
      << "see render-failures/replay_program_first_{shown,expected}.png";
  test::KeepScreenshot("replay_program_first.png", shown, kW, kH);
  // Paused, nothing on the table moves: no clock counts, no turn times out.
  SleepMs(2500);
  EXPECT_EQ(test::CountMismatches("replay_program_paused", test::ReadXScreen(kW, kH),
                                  expected.first, kW, kH),
            0)
      << "the paused table changed; see render-failures/replay_program_paused_*.png";

  // Stepped on by clicks on the board's step button.
  for (int i = 0; i < kSteps; ++i) ClickOn(expected.next_step);
  EXPECT_EQ(test::CountMismatches("replay_program_open_tip", ClearTip(expected),
                                  expected.open_tip, kW, kH),
            0)
      << "see render-failures/replay_program_open_tip_{shown,expected}.png";
  shown = WaitForPicture(expected.later, kPictureWaitMs);
  EXPECT_EQ(test::CountMismatches("replay_program_later", shown, expected.later, kW, kH), 0)
      << "see render-failures/replay_program_later_{shown,expected}.png";
  test::KeepScreenshot("replay_program_later.png", shown, kW, kH);

  // Play: the time text runs and the cards move on by themselves.
  ClickOn(expected.play);
  bool time_moved = false, cards_moved = false;
  for (int waited = 0; waited < 60000 && !(time_moved && cards_moved); waited += 100) {
    SleepMs(100);
    const test::Rgb now = test::ReadXScreen(kW, kH);
    time_moved = time_moved || DifferingPixels(now, expected.later, expected.time_text, false) > 0;
    cards_moved = cards_moved || DifferingPixels(now, expected.later, expected.board, true) > 0;
  }
  EXPECT_TRUE(time_moved) << "the time text did not change after Play";
  EXPECT_TRUE(cards_moved) << "the table did not change after Play";
  program.stop(0);
}

#endif

}  // namespace replay_program_display_test
