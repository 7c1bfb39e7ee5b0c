// The engine's host window on the headless backend: the modules it loads and
// how, the 5 ms tick through the loop's timer, view sizes through minimising
// and restoring, copy-data to the root, input to the input module (focus,
// capture, the wheel's point, the key flags), paints, cursor confinement
// and shut-down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input_module.h"
#include "engine/core/object_module.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/core/resource_module.h"
#include "engine/render/paint_module.h"
#include "engine/scene/view_object.h"
#include "platform/bus.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/timer.h"
#include "tests/engine/core/recording_module.h"
#include "tests/support/headless_platform.h"
#include "tests/support/recording_paint_module.h"

namespace orvalis_wnd_test {

using test::ModuleJournal;
using test::RecordingModule;

// The input module's operations as the window calls them.
class RecordingInput : public CInputModule {
 public:
  // The vector is borrowed, not owned: calls are appended to it, so it must exist for as long as
  // the window can send input.
  explicit RecordingInput(std::vector<std::string>* calls) : calls_(calls) {}
  void OnMouseMove(int32_t x, int32_t y, uint32_t keys) override { Note("move", x, y, keys); }
  // The delta stays unsigned, so a backward turn of -120 is recorded as 65416, which is 65536 -
  // 120.
  void OnMouseWheel(int32_t x, int32_t y, uint32_t delta, uint32_t keys) override {
    Note("wheel", x, y, delta, keys);
  }
  void OnLButtonDown(int32_t x, int32_t y, uint32_t keys) override { Note("ldown", x, y, keys); }
  void OnLButtonUp(int32_t x, int32_t y, uint32_t keys) override { Note("lup", x, y, keys); }
  void OnMButtonDown(int32_t x, int32_t y, uint32_t keys) override { Note("mdown", x, y, keys); }
  void OnRButtonDown(int32_t x, int32_t y, uint32_t keys) override { Note("rdown", x, y, keys); }
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override {
    Note("keydown", key, repeat, flags);
  }
  void OnChar(uint32_t code) override { Note("char", code); }
  void OnKillFocus() override { Note("killfocus"); }
  void OnSetCursor() override { Note("setcursor"); }

 private:
  // The fold appends a space and the decimal value for each argument in turn, so Note("move", -3,
  // 40, 4) records "move -3 40 4". The signed coordinates keep their minus sign.
  template <typename... V>
  void Note(const char* what, V... values) {
    std::string line = what;
    ((line += " " + std::to_string(values)), ...);
    calls_->push_back(line);
  }
  std::vector<std::string>* calls_;
};

// Recording modules in place of the real object, paint, music and input
// modules; each may be left out.
struct Factory : CEngineModuleFactory {
  // HostWindow::Make fills this in before it hands the factory to the host, so a test need not set
  // it.
  ModuleJournal* journal = nullptr;
  std::vector<std::string>* input_calls = nullptr;
  // Besides choosing the real CObjectModule, this makes CreatePaintModule return a
  // RecordingPaintModule even when recording_painter is false.
  bool real_objects = false;
  bool recording_painter = false;
  bool paint = true;
  // Where to store the painter once it is made. The pointer arrives with StartEngine, not with
  // Make, and it is just a view of a module the engine holds.
  test::RecordingPaintModule** painter_out = nullptr;

  CEngineModule* CreateObjectModule() override {
    if (real_objects) return new CObjectModule;
    return new RecordingModule(ORVALIS_MODULE_OBJECT, journal);
  }
  CEngineModule* CreatePaintModule() override {
    if (!paint) return nullptr;
    // The real object module sends draw batches, which only a painter frees.
    if (recording_painter || real_objects) {
      auto* p = new test::RecordingPaintModule;
      if (painter_out) *painter_out = p;
      return p;
    }
    return new RecordingModule(ORVALIS_MODULE_PAINT, journal);
  }
  CEngineModule* CreateMusicModule() override {
    // The interval of 100 replaces the recorder's default of 10, so a test that needs a music
    // frame must move the clock further than one tick.
    return new RecordingModule(ORVALIS_MODULE_MUSIC, journal, 100);
  }
  CEngineModule* CreateInputModule() override {
    // With input_calls set, input is noted call by call in that vector. Otherwise a plain recorder
    // stands in and writes to the shared journal.
    if (input_calls) return new RecordingInput(input_calls);
    return new RecordingModule(ORVALIS_MODULE_INPUT, journal, 100);
  }
};

// The root view: what the window asks of it.
class Root : public CViewObject {
 public:
  void OnViewResized() override { ++resized; }
  // Keeps the address, not the contents, so a test can check that the very structure it sent has
  // arrived.
  void OnCopyData(const plat::CopyData* data) override { copies.push_back(data); }
  int resized = 0;
  std::vector<const plat::CopyData*> copies;
};

// Counts what the window does, and takes a user message of its own as the
// frame's windows do.
class Host : public COrvalisWnd {
 public:
  // Counts and then runs the real resize, so the view size and the root still follow the window.
  void ResizeView() override {
    ++resizes;
    COrvalisWnd::ResizeView();
  }
  void OnEngineTick() override {
    ++ticks;
    COrvalisWnd::OnEngineTick();
  }
  int resizes = 0;
  int ticks = 0;
  std::vector<uintptr_t> user_messages;

 protected:
  // The message user + 1 ends here with 0, and its wparam is kept for the tests. Everything else
  // has to go on to COrvalisWnd::WindowProc, or the host would lose the window's own handling.
  intptr_t WindowProc(uint32_t message, uintptr_t w, uintptr_t l) override {
    if (message == plat::msg::user + 1) {
      user_messages.push_back(w);
      return 0;
    }
    return COrvalisWnd::WindowProc(message, w, l);
  }
};

// A test's Host is a local of its body, so it is gone before the fixture's members are. This
// matters because a RecordingModule still writes to the journal in its destructor.
class HostWindow : public ::testing::Test {
 protected:
  // Timer ids are counted across hosts. Without the reset, the ids a test sees would depend on how
  // many engines earlier tests had started.
  void SetUp() override { COrvalisWnd::ResetTimerIds(); }

  // A visible top-level host at (100, 50), 320 x 200, with its factory.
  void Make(Host& host, std::unique_ptr<Factory> factory = nullptr) {
    // The journal must be set while this function still holds the factory, because the move below
    // gives it to the host. The rectangle is by edges: 420 - 100 = 320 wide and 250 - 50 = 200
    // high.
    if (!factory) factory = std::make_unique<Factory>();
    factory->journal = &journal;
    host.SetModuleFactory(std::move(factory));
    ASSERT_TRUE(host.Create("host", ORVALIS_WS_VISIBLE, 0, plat::Rect{100, 50, 420, 250}, 0));
  }

  // Pumping moves no time. Timers fall due when a test advances the platform's clock, so extra
  // passes show that nothing more was waiting.
  void Pump(int passes = 1) {
    for (int i = 0; i < passes; ++i) plat::pump();
  }

  test::HeadlessPlatform platform;
  ModuleJournal journal;
};

// Modules are compared by id, active state and guard flag, and the journal then gives the order of
// their Init calls.
TEST_F(HostWindow, LoadsTheFiveModulesInOrderWithTheirGuardFlags) {
  Host host;
  Make(host);
  host.StartEngine(nullptr, nullptr);
  GameCore* core = host.GetCore();
  ASSERT_EQ(core->GetModuleCount(), 5u);
  const struct {
    uint32_t id;
    int guarded;
  } expected[] = {{ORVALIS_MODULE_RESOURCE, 1}, {ORVALIS_MODULE_OBJECT, 0},
                  {ORVALIS_MODULE_PAINT, 1},    {ORVALIS_MODULE_MUSIC, 0},
                  {ORVALIS_MODULE_INPUT, 1}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    CEngineModule* m = core->GetModule(e.id);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsActive());
    EXPECT_EQ(m->IsGuarded(), e.guarded);
  }
  // The factory has no hand in the resource module: the window makes a real one when StartEngine
  // is given none. That is why the journal below starts at 1002 and holds four entries for five
  // modules.
  EXPECT_NE(dynamic_cast<CResourceModule*>(core->GetModule(ORVALIS_MODULE_RESOURCE)), nullptr);
  EXPECT_EQ(journal.events, (std::vector<std::string>{"1002 init", "1003 init", "1004 init",
                                                       "1005 init"}));
  EXPECT_EQ(core->GetWindowHandle(), host.GetSafeHwnd());
}

// Finding the same pointer under the resource id shows that no second module was made in its
// place. The test does not delete it, since StartEngine takes it over.
TEST_F(HostWindow, AGivenResourceModuleIsUsedAsItIs) {
  Host host;
  Make(host);
  auto* resources = new CResourceModule;
  host.StartEngine(nullptr, resources);
  EXPECT_EQ(host.GetCore()->GetModule(ORVALIS_MODULE_RESOURCE), resources);
}

// Both windows exist before either engine starts, so the ids follow the order of the StartEngine
// calls.
TEST_F(HostWindow, EachStartedEngineTakesTheNextTimerId) {
  Host first, second;
  Make(first);
  Make(second);
  first.StartEngine(nullptr, nullptr);
  second.StartEngine(nullptr, nullptr);
  EXPECT_EQ(first.GetTimerId(), 19840323u);
  EXPECT_EQ(second.GetTimerId(), 19840324u);
}

TEST_F(HostWindow, TicksOnceEveryFiveMillisecondsOfTheClock) {
  Host host;
  Make(host);
  host.StartEngine(nullptr, nullptr);
  Pump();
  EXPECT_EQ(host.ticks, 0);
  // Four milliseconds are one short of the period. The single millisecond added below completes
  // it, and three passes at that same moment still give one tick.
  platform.clock().advance(4);
  Pump();
  EXPECT_EQ(host.ticks, 0);
  platform.clock().advance(1);
  Pump(3);
  EXPECT_EQ(host.ticks, 1);
  // Twenty full periods, each pumped once, add 20 ticks to the first one: 21.
  for (int i = 0; i < 20; ++i) {
    platform.clock().advance(5);
    Pump();
  }
  EXPECT_EQ(host.ticks, 21);
  // Late by a second: one tick, then the next five milliseconds on.
  platform.clock().advance(1000);
  // The delay of 1000 ms covers 200 periods, yet the missed ones are not made up, however often
  // the loop is pumped.
  Pump(3);
  EXPECT_EQ(host.ticks, 22);
  platform.clock().advance(5);
  Pump();
  EXPECT_EQ(host.ticks, 23);
}

// The box is opened from deep inside a tick: the host's tick runs the core, the core runs the
// music module's frame, and its hook shows the box.
TEST_F(HostWindow, NoTickRunsUnderAModalBoxNorInsideAnother) {
  Host host;
  Make(host);
  host.StartEngine(nullptr, nullptr);
  // A box shown from a tick pumps the loop while it is up (as a scripted
  // shower may): neither the tick nor anything posted runs inside it.
  int boxes = 0;
  // While the box is up, 50 ms pass, enough for ten ticks, and a message is posted. Three passes
  // then give the loop every chance to run them.
  plat::set_message_box_shower([&](const plat::MessageBoxRequest&) {
    platform.clock().advance(50);
    plat::post_message(host.GetSafeHwnd(), plat::msg::user + 1, 7, 0);
    Pump(3);
    return int(plat::answer_ok);
  });
  auto* core = host.GetCore();
  // The cast holds because Factory makes a RecordingModule for music in every case.
  auto* music = static_cast<RecordingModule*>(core->GetModule(ORVALIS_MODULE_MUSIC));
  // The counter also counts music frames, so a frame run inside the box would raise it to 2.
  // Showing the box at the first frame alone keeps such a failure from nesting without end.
  music->on_frame = [&](RecordingModule&) {
    if (boxes++ == 0) plat::message_box(host.GetSafeHwnd(), "x", "", plat::Buttons::ok,
                                        plat::Icon::none);
  };
  // 200 ms are well past the music module's interval of 100, so its frame is due in this tick.
  platform.clock().advance(200);
  Pump();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(host.ticks, 1);
  // The posted message is held back, not lost: it is still queued here and arrives with the next
  // pass.
  EXPECT_TRUE(host.user_messages.empty());
  Pump();
  EXPECT_EQ(host.user_messages, (std::vector<uintptr_t>{7}));
}

TEST_F(HostWindow, MinimisingAndRestoringResizesOnlyForANewSize) {
  Host host;
  Make(host);
  EXPECT_EQ(host.resizes, 1);  // the size message of creation
  EXPECT_EQ(host.GetViewWidth(), 320);
  EXPECT_EQ(host.GetViewHeight(), 200);
  host.StartEngine(nullptr, nullptr);
  // Starting the engine may resize too, so counting begins afresh after it.
  host.resizes = 0;
  plat::show_window(host.GetSafeHwnd(), plat::Show::minimise);
  plat::show_window(host.GetSafeHwnd(), plat::Show::restore);
  // Neither minimising nor coming back to 320 x 200 counts as a new size, and the view width is
  // not set to zero on the way.
  EXPECT_EQ(host.resizes, 0);
  EXPECT_EQ(host.GetViewWidth(), 320);
  plat::show_window(host.GetSafeHwnd(), plat::Show::minimise);
  // The size changes while the window is minimised: 500 - 100 = 400 wide and 350 - 50 = 300 high.
  // One resize is counted over the three calls, and the view must show the new size after the
  // restore.
  plat::set_window_rect(host.GetSafeHwnd(), plat::Rect{100, 50, 500, 350});
  plat::show_window(host.GetSafeHwnd(), plat::Show::restore);
  EXPECT_EQ(host.resizes, 1);
  EXPECT_EQ(host.GetViewWidth(), 400);
  EXPECT_EQ(host.GetViewHeight(), 300);
}

// Needs the real object module, since the recorder cannot place a root. The painter records what
// that module sends.
TEST_F(HostWindow, PlacesTheRootInACentredViewAndFollowsResizes) {
  Host host;
  test::RecordingPaintModule* painter = nullptr;
  auto f = std::make_unique<Factory>();
  f->real_objects = true;
  f->recording_painter = true;
  f->painter_out = &painter;
  Make(host, std::move(f));
  auto* root = new Root;
  host.StartEngine(root, nullptr);
  EXPECT_EQ(host.GetRootObject(), root);
  EXPECT_NE(root->GetId(), 0u);
  EXPECT_EQ(root->GetCore(), host.GetCore());
  // Placing the root already tells it the size once, so a root needs no later resize to learn its
  // first one.
  EXPECT_EQ(root->resized, 1);
  auto* objects = static_cast<CObjectModule*>(host.GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
  RECT view;
  objects->GetViewRect(&view);
  // The view is measured from the window's own corner, so the position (100, 50) does not appear
  // in it.
  EXPECT_EQ(view, (RECT{0, 0, 320, 200}));
  // 341 - 100 = 241 wide and 150 - 50 = 100 high. Half of 241 is not a whole number, so a view
  // built around its centre could lose a pixel here.
  plat::set_window_rect(host.GetSafeHwnd(), plat::Rect{100, 50, 341, 150});
  EXPECT_EQ(root->resized, 2);
  objects->GetViewRect(&view);
  EXPECT_EQ(view, (RECT{0, 0, 241, 100}));  // an odd width keeps the corner too
  // The same check for an odd height: 151 - 50 = 101.
  plat::set_window_rect(host.GetSafeHwnd(), plat::Rect{100, 50, 341, 151});
  objects->GetViewRect(&view);
  EXPECT_EQ(view, (RECT{0, 0, 241, 101}));
  ASSERT_NE(painter, nullptr);
}

// Placing a root takes both a working object module and a working paint module. Each way of
// lacking one must leave the root alone without stopping the other modules or the tick.
TEST_F(HostWindow, WithoutAnObjectOrPaintModuleNoRootIsPlacedAndTheTickStillRuns) {
  enum class Fault { no_object_module, no_paint_module, paint_fails_to_load };
  for (Fault fault : {Fault::no_object_module, Fault::no_paint_module, Fault::paint_fails_to_load}) {
    SCOPED_TRACE(int(fault));
    // Overrides just the two modules at fault and leaves music and input to Factory.
    struct Partial : Factory {
      Fault fault{};
      CEngineModule* CreateObjectModule() override {
        return fault == Fault::no_object_module ? nullptr : Factory::CreateObjectModule();
      }
      CEngineModule* CreatePaintModule() override {
        if (fault == Fault::no_paint_module) return nullptr;
        if (fault == Fault::no_object_module) return Factory::CreatePaintModule();
        // This module exists but answers 0 from Init, so loading it fails, unlike the case above
        // where there is no module to load.
        auto* failing = new RecordingModule(ORVALIS_MODULE_PAINT, journal);
        failing->init_result = 0;
        return failing;
      }
    };
    auto f = std::make_unique<Partial>();
    f->real_objects = true;
    f->fault = fault;
    Host host;
    Make(host, std::move(f));
    auto* root = new Root;
    host.StartEngine(root, nullptr);
    EXPECT_NE(host.GetCore()->GetModule(ORVALIS_MODULE_INPUT), nullptr);  // the rest loaded
    EXPECT_EQ(host.GetRootObject(), nullptr);
    EXPECT_EQ(root->resized, 0);
    // The clock runs on from one case to the next. Each host starts its own timer, so 5 ms more
    // give each its first tick.
    platform.clock().advance(5);
    Pump();
    EXPECT_EQ(host.ticks, 1);
    // With no root set, the window's resize has to pass without reaching the root the test still
    // holds.
    plat::set_window_rect(host.GetSafeHwnd(), plat::Rect{0, 0, 50, 60});
    EXPECT_EQ(root->resized, 0);
    plat::invalidate(host.GetSafeHwnd(), nullptr);
    Pump();  // a paint nobody answers
    delete root;  // never placed, so nobody else owns it
  }
}

// Data sent before StartEngine is dropped, not saved up: the list at the end holds one entry, from
// the second dispatch.
TEST_F(HostWindow, CopyDataReachesTheRootOnlyOnceItIsSet) {
  Host host;
  auto f = std::make_unique<Factory>();
  f->real_objects = true;
  Make(host, std::move(f));
  plat::CopyData data{3, 0, nullptr};
  // The structure's address travels in lparam. Dispatching the message directly calls the window
  // at once, without the queue.
  const plat::Msg copy{host.GetSafeHwnd(), plat::msg::copy_data, 0,
                       reinterpret_cast<uintptr_t>(&data)};
  auto* root = new Root;
  plat::dispatch_message(copy);
  EXPECT_TRUE(root->copies.empty());
  host.StartEngine(root, nullptr);
  plat::dispatch_message(copy);
  EXPECT_EQ(root->copies, (std::vector<const plat::CopyData*>{&data}));
}

TEST_F(HostWindow, HandsInputToTheInputModule) {
  Host host;
  std::vector<std::string> calls;
  auto f = std::make_unique<Factory>();
  f->input_calls = &calls;
  Make(host, std::move(f));
  host.StartEngine(nullptr, nullptr);
  const plat::Hwnd w = host.GetSafeHwnd();
  namespace msg = plat::msg;
  // Each row is one message and the one call it must cause. For the key, the low word of lparam is
  // the count 3, and the high word is 0x1E + 0x4000 = 30 + 16384 = 16414. For the wheel, the point
  // is (130 - 100, 80 - 50) = (30, 30), and -120 in the high word of wparam reads as 65416.
  const struct {
    const char* name;
    uint32_t id;
    uintptr_t wparam, lparam;
    const char* call;
  } cases[] = {
      {"move", msg::mouse_move, msg::mk_shift, msg::point_lparam(-3, 40), "move -3 40 4"},
      // The wheel's screen point becomes the window's: (100, 50) is its corner.
      {"wheel", msg::mouse_wheel, uintptr_t(uint16_t(-120)) << 16 | msg::mk_control,
       msg::point_lparam(130, 80), "wheel 30 30 65416 8"},
      {"middle press", msg::mbutton_down, msg::mk_mbutton, msg::point_lparam(1, 2),
       "mdown 1 2 16"},
      // Repeat count 3, scan code 0x1E, previously down.
      {"key", msg::key_down, 'A', 3 | 0x1E << 16 | 1u << 30, "keydown 65 3 16414"},
      {"character", msg::character, 0xB0, 1, "char 176"},
      {"set cursor", msg::set_cursor, w, 0, "setcursor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first means the comparison also catches a message that causes a second call.
    calls.clear();
    plat::dispatch_message(plat::Msg{w, c.id, c.wparam, c.lparam});
    EXPECT_EQ(calls, (std::vector<std::string>{c.call}));
  }
  // The middle button took neither focus nor capture; the left takes both.
  EXPECT_NE(plat::focus_window(), w);
  // This depends on the order of the test: the middle press is the one button press so far, so the
  // checks must come before the left press.
  EXPECT_EQ(plat::capture_window(), 0u);
  plat::dispatch_message(plat::Msg{w, msg::lbutton_down, msg::mk_lbutton, msg::point_lparam(5, 6)});
  EXPECT_EQ(plat::focus_window(), w);
  EXPECT_EQ(plat::capture_window(), w);
  // Letting go of the left button releases the capture, so the next check shows that the right
  // button takes it by itself.
  plat::dispatch_message(plat::Msg{w, msg::lbutton_up, 0, msg::point_lparam(5, 6)});
  EXPECT_EQ(plat::capture_window(), 0u);
  plat::dispatch_message(plat::Msg{w, msg::rbutton_down, msg::mk_rbutton, msg::point_lparam(5, 6)});
  EXPECT_EQ(plat::capture_window(), w);
}

// StartEngine is not called here. The messages still pass through the window procedure, and each
// must be answered with 0.
TEST_F(HostWindow, InputWithoutAnInputModuleDoesNothing) {
  Host host;
  Make(host);
  const plat::Hwnd w = host.GetSafeHwnd();
  // Before the engine starts there is no input module at all.
  for (uint32_t id : {plat::msg::mouse_move, plat::msg::lbutton_down, plat::msg::key_down,
                      plat::msg::mouse_wheel, plat::msg::kill_focus, plat::msg::set_cursor})
    EXPECT_EQ(plat::dispatch_message(plat::Msg{w, id, 0, 0}), 0);
}

TEST_F(HostWindow, ConfinesTheCursorInScreenCoordinatesUntilTheFocusGoes) {
  Host host;
  auto f = std::make_unique<Factory>();
  f->real_objects = true;
  std::vector<std::string> calls;
  f->input_calls = &calls;
  Make(host, std::move(f));
  host.StartEngine(nullptr, nullptr);
  auto* objects = static_cast<CObjectModule*>(host.GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
  // The clip rectangle and the flag are both set before the press, because the press is what
  // confines the cursor.
  CEngineObject* o = objects->CreateObject(nullptr);
  o->SetClipRect(RECT{10, 20, 110, 220});
  o->AddFlags(OBJECT_FLAG_CONFINE_CURSOR);
  // The press is given to the object directly, since the input module here just records and passes
  // nothing on.
  EngineEvent down{o->GetId(), ORVALIS_EVENT_LBUTTON_DOWN, 0, 0};
  o->OnEvent(&down);
  // The clip rectangle moves by the window's corner (100, 50): left 10 + 100 = 110, top 20 + 50 =
  // 70, right 110 + 100 = 210, bottom 220 + 50 = 270.
  EXPECT_EQ(plat::cursor_clip(), (plat::Rect{110, 70, 210, 270}));
  plat::dispatch_message(plat::Msg{host.GetSafeHwnd(), plat::msg::kill_focus, 0, 0});
  EXPECT_FALSE(plat::cursor_clip().has_value());
  // Freeing the cursor does not use up the message: the input module still hears of the lost
  // focus, once.
  EXPECT_EQ(calls, (std::vector<std::string>{"killfocus"}));
}

// Posting queues the message and the next pass delivers it. No engine is started, so the window
// alone is enough.
TEST_F(HostWindow, APostToTheWindowArrives) {
  Host host;
  Make(host);
  ASSERT_TRUE(plat::post_message(host.GetSafeHwnd(), plat::msg::user + 1, 42, 0));
  Pump();
  EXPECT_EQ(host.user_messages, (std::vector<uintptr_t>{42}));
}

TEST_F(HostWindow, APaintAsksThePaintModuleToShowItsPicture) {
  Host host;
  Make(host);
  host.StartEngine(nullptr, nullptr);
  // Drops the four init entries, so that what follows comes from the paint alone. The clock stands
  // still, so no frame entries can mix in.
  journal.events.clear();
  plat::invalidate(host.GetSafeHwnd(), nullptr);
  Pump();
  EXPECT_EQ(journal.events, (std::vector<std::string>{"1003 msg 1034 0 0"}));
}

TEST_F(HostWindow, AMinimisedMainWindowBuildsNoBatch) {
  Host host;
  test::RecordingPaintModule* painter = nullptr;
  auto f = std::make_unique<Factory>();
  f->real_objects = true;
  f->recording_painter = true;
  f->painter_out = &painter;
  Make(host, std::move(f));
  // The host has to be the main window for this test, as it is the main window's minimised state
  // that holds batches back.
  plat::set_main_window(host.GetSafeHwnd());
  host.StartEngine(new Root, nullptr);
  // Advances and pumps one tick at a time, because a single long advance would give one late tick
  // instead of n.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      platform.clock().advance(5);
      Pump();
    }
  };
  frames(3);
  ASSERT_EQ(painter->batches.size(), 1u);  // the whole view, invalidated at the start
  EXPECT_EQ(painter->batches[0].rects, (std::vector<RECT>{RECT{0, 0, 320, 200}}));
  auto* objects = static_cast<CObjectModule*>(host.GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
  plat::show_window(host.GetSafeHwnd(), plat::Show::minimise);
  // Gives the object module something to draw, so the unchanged count after six more ticks is due
  // to the minimised window and not to an empty view.
  objects->InvalidateAll();
  frames(6);
  EXPECT_EQ(painter->batches.size(), 1u);
  plat::show_window(host.GetSafeHwnd(), plat::Show::restore);
  // Once the window is back, drawing resumes with one batch within 15 ms.
  frames(3);
  EXPECT_EQ(painter->batches.size(), 2u);
}

TEST_F(HostWindow, DestroyingUnloadsTheModulesAndStopsTheTick) {
  Host host;
  Make(host);
  auto* root = new Root;
  host.StartEngine(root, nullptr);
  const plat::Hwnd w = host.GetSafeHwnd();
  journal.events.clear();
  plat::destroy_window(w);
  // The core itself outlives the window, so it can still be asked for its modules, of which none
  // are left.
  EXPECT_EQ(host.GetCore()->GetModuleCount(), 0u);
  // The modules are shut down in the order they were loaded, not in reverse. The real resource
  // module writes nothing here.
  EXPECT_EQ(journal.events, (std::vector<std::string>{"1002 uninit", "1003 uninit",
                                                       "1004 uninit", "1005 uninit"}));
  EXPECT_EQ(host.GetRootObject(), nullptr);
  // False means there was no such timer left to stop: destroying the window had already ended it.
  EXPECT_FALSE(plat::kill_timer(w, host.GetTimerId()));
  EXPECT_EQ(COrvalisWnd::FromHandle(w), nullptr);
  // 50 ms would be time for ten ticks if the timer were still running.
  platform.clock().advance(50);
  Pump();
  EXPECT_EQ(host.ticks, 0);
  delete root;  // the recording object module never took it
}

// The close request waits for the loop, so the pump is what destroys the window, and the modules
// are unloaded along with it.
TEST_F(HostWindow, ClosingAHostNobodyStoppedDestroysIt) {
  Host host;
  Make(host);
  host.StartEngine(nullptr, nullptr);
  plat::inject_close(host.GetSafeHwnd());
  Pump();
  EXPECT_FALSE(plat::is_window(host.GetSafeHwnd()));
  EXPECT_EQ(host.GetCore()->GetModuleCount(), 0u);
}

}  // namespace orvalis_wnd_test
