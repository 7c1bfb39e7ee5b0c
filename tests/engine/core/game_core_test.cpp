#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/object_module.h"
#include "platform/gbk.h"
#include "platform/manual_clock.h"
#include "platform/message_box.h"
#include "tests/engine/core/recording_module.h"
#include "tests/support/headless_platform.h"

namespace game_core_test {

using test::ModuleJournal;
using test::RecordingModule;

const plat::LocalTime kDate{2015, 1, 3, 9, 5, 7, 0, 6};

class GameCoreTest : public ::testing::Test {
 protected:
  std::string DailyLog() const { return test::read_text(folders_.program() + "Game20150103.log"); }
  RecordingModule* Load(uint32_t id, uint32_t interval = 10, int guarded = 0) {
    auto* m = new RecordingModule(id, &journal_, interval);
    EXPECT_EQ(core_.LoadModule(m, 1, guarded), ORVALIS_RETURN_SUCCESS);
    return m;
  }
  // Events of one kind ("frame", "msg") in journal order, without the id.
  std::vector<std::string> Events(uint32_t id, const std::string& kind) const {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(id) + " " + kind;
    for (const std::string& e : journal_.events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(std::to_string(id).size() + 1));
    return out;
  }
  void TickTo(uint32_t ms) {
    while (core_.GetTime() < ms) {
      clock_.advance(5);
      core_.Tick();
    }
  }

  test::HeadlessPlatform platform_{{0, kDate, 1}};
  test::TestFolders& folders_ = platform_.folders();
  plat::ManualClock& clock_ = platform_.clock();
  ModuleJournal journal_;
  GameCore core_;
};

TEST_F(GameCoreTest, LoadAndUnloadAnswerTheirCodes) {
  RecordingModule* first = Load(1002);
  ASSERT_EQ(core_.GetModule(1002), first);

  auto* duplicate = new RecordingModule(1002, &journal_);
  EXPECT_EQ(core_.LoadModule(duplicate, 1, 0), ORVALIS_RETURN_MODULE_CRASH);
  EXPECT_EQ(journal_.destroyed, std::vector<uint32_t>{1002});  // the second object
  EXPECT_EQ(core_.GetModule(1002), first);

  auto* failing = new RecordingModule(1003, &journal_);
  failing->init_result = 0;
  failing->name = "PaintModule";
  EXPECT_EQ(core_.LoadModule(failing, 1, 0), ORVALIS_RETURN_MODULE_INITIAL_FAILD);
  EXPECT_EQ(core_.GetModule(1003), nullptr);

  auto* skipping = new RecordingModule(1004, &journal_);
  skipping->SetFlags(CEngineModule::kFlagSkipInit);
  EXPECT_EQ(core_.LoadModule(skipping, 0, 1), ORVALIS_RETURN_SUCCESS);
  EXPECT_TRUE(Events(1004, "init").empty());
  EXPECT_FALSE(skipping->IsActive());
  EXPECT_EQ(skipping->IsGuarded(), 1);
  EXPECT_EQ(skipping->GetRefCount(), 1u);

  EXPECT_EQ(core_.UnloadModule(1005), ORVALIS_RETURN_MODULE_NOT_FOUND);
  EXPECT_EQ(core_.GetModuleCount(), 2u);
  EXPECT_EQ(core_.UnloadModule(1002), ORVALIS_RETURN_SUCCESS);
  EXPECT_EQ(Events(1002, "uninit").size(), 1u);
  EXPECT_EQ(journal_.destroyed.back(), 1002u);
  EXPECT_EQ(core_.GetModuleCount(), 1u);

  const std::string log = DailyLog();
  const std::string prefix = "2015/01/03     09:05:07      ";
  EXPECT_EQ(log, prefix + "GameCore::LoadModule---->ORVALIS_RETURN_MODULE_CRASH\r\n" + prefix +
                     "GameCore::LoadModule---->ORVALIS_RETURN_MODULE_INITIAL_FAILD\r\n" + prefix +
                     "ErrorModulePaintModule\r\n");
}

TEST_F(GameCoreTest, ModulesRunStrictlyAfterTheirInterval) {
  // The engine clock and module intervals must hold across the 32-bit wrap
  // of the tick count too.
  for (uint32_t start : {0u, 0xFFFFFF60u}) {
    SCOPED_TRACE(start);
    plat::ManualClock clock(start, kDate);
    ModuleJournal journal;
    GameCore core;
    core.LoadModule(new RecordingModule(1002, &journal, 10), 1, 0);
    core.LoadModule(new RecordingModule(1005, &journal, 100), 1, 1);
    for (int i = 0; i < 45; ++i) {
      clock.advance(5);
      core.Tick();
    }
    std::vector<std::string> object, input;
    for (const std::string& e : journal.events) {
      if (e.rfind("1002 frame", 0) == 0) object.push_back(e.substr(11));
      if (e.rfind("1005 frame", 0) == 0) input.push_back(e.substr(11));
    }
    EXPECT_EQ(object, (std::vector<std::string>{"15", "30", "45", "60", "75", "90", "105", "120",
                                                "135", "150", "165", "180", "195", "210", "225"}));
    EXPECT_EQ(input, (std::vector<std::string>{"105", "210"}));
  }
}

TEST_F(GameCoreTest, RunAnswersZeroWhenInactiveAndKeepsItsLastRun) {
  RecordingModule m(1001, &journal_, 10);
  EXPECT_EQ(m.Run(111), 0);
  EXPECT_EQ(m.GetLastRunTime(), 0u);
  m.Activate();
  EXPECT_EQ(m.Run(100), 1);
  EXPECT_EQ(m.Run(110), 1);  // exactly the interval: not yet
  EXPECT_EQ(m.GetLastRunTime(), 100u);
  EXPECT_EQ(m.Run(111), 1);
  EXPECT_EQ(m.GetLastRunTime(), 111u);
}

TEST_F(GameCoreTest, PostedMessagesReachLaterModulesInTheSameTick) {
  RecordingModule* object = Load(1002, 0);
  RecordingModule* paint = Load(1003, 0);
  object->on_frame = [&](RecordingModule& self) {
    if (self.GetLastRunTime() == 5) self.PostModuleMessage(1003, 1033, 7, 8);
  };
  paint->on_frame = [&](RecordingModule& self) {
    if (self.GetLastRunTime() == 5) self.PostModuleMessage(1002, 1016, 1, 2);
  };
  clock_.advance(5);
  core_.Tick();
  EXPECT_EQ(Events(1003, "msg"), std::vector<std::string>{"msg 1033 7 8"});
  // The object module came first: its message waits for the next tick.
  EXPECT_TRUE(Events(1002, "msg").empty());
  EXPECT_EQ(core_.GetPostedCount(), 1u);
  clock_.advance(5);
  core_.Tick();
  EXPECT_EQ(Events(1002, "msg"), std::vector<std::string>{"msg 1016 1 2"});
  EXPECT_EQ(core_.GetPostedCount(), 0u);
}

TEST_F(GameCoreTest, PostedCoreCommandsRunAfterAllModules) {
  Load(1002, 0);
  Load(1005, 0, 1);
  core_.PostModuleMessage(0, ORVALIS_MSG_DEACTIVATE_MODULE, 1005, 0);
  TickTo(5);
  EXPECT_EQ(Events(1005, "frame").size(), 1u);  // still ran in that tick
  TickTo(10);
  EXPECT_EQ(Events(1005, "frame").size(), 1u);
  core_.PostModuleMessage(0, ORVALIS_MSG_ACTIVATE_MODULE, 1005, 0);
  TickTo(15);
  EXPECT_EQ(Events(1005, "frame").size(), 1u);
  TickTo(20);
  EXPECT_EQ(Events(1005, "frame").size(), 2u);

  // Load and unload by command; a frame that unloads its own module.
  core_.PostModuleMessage(0, ORVALIS_MSG_LOAD_MODULE,
                          reinterpret_cast<uintptr_t>(new RecordingModule(1004, &journal_, 0)), 0);
  TickTo(25);
  ASSERT_NE(core_.GetModule(1004), nullptr);
  EXPECT_FALSE(core_.GetModule(1004)->IsActive());
  EXPECT_EQ(core_.GetModule(1004)->IsGuarded(), 1);
  auto* self_unloading = static_cast<RecordingModule*>(core_.GetModule(1002));
  self_unloading->on_frame = [](RecordingModule& self) {
    self.SendModuleMessage(0, ORVALIS_MSG_UNLOAD_MODULE, 1002, 0);
  };
  const size_t input_frames = Events(1005, "frame").size();
  TickTo(30);
  EXPECT_EQ(core_.GetModule(1002), nullptr);
  EXPECT_EQ(Events(1005, "frame").size(), input_frames + 1);  // the next module still ran
  EXPECT_EQ(journal_.destroyed.back(), 1002u);
}

TEST_F(GameCoreTest, SendAnswersOneOnlyWhenHandled) {
  RecordingModule* m = Load(1001);
  EXPECT_EQ(core_.SendModuleMessage(1001, 5, 6, 7), 1);
  m->handled = false;
  EXPECT_EQ(core_.SendModuleMessage(1001, 5, 6, 7), 0);
  EXPECT_EQ(core_.SendModuleMessage(1234, 5, 6, 7), 0);
  EXPECT_EQ(core_.SendModuleMessage(0, 999, 0, 0), 1);  // any core command
  EXPECT_EQ(Events(1001, "msg").size(), 2u);
}

TEST_F(GameCoreTest, OverfullRingIsEmptiedBeforeNewPostsMoveIn) {
  struct Case {
    uint32_t waiting;
    uint32_t kept;
  };
  for (const Case& c : {Case{1024, 1024}, Case{1025, 0}}) {
    SCOPED_TRACE(c.waiting);
    ModuleJournal journal;
    GameCore core;
    auto* input = new RecordingModule(1005, &journal, 0);
    core.LoadModule(input, 0, 1);  // inactive: messages gather
    for (uint32_t i = 0; i < c.waiting; ++i) core.PostModuleMessage(1005, 1, i, 0);
    clock_.advance(5);
    core.Tick();
    ASSERT_EQ(input->GetRing().Size(), c.waiting);
    core.PostModuleMessage(1005, 2, 0, 0);
    input->Activate();
    clock_.advance(5);
    core.Tick();
    std::vector<std::string> msgs;
    for (const std::string& e : journal.events)
      if (e.rfind("1005 msg", 0) == 0) msgs.push_back(e);
    ASSERT_EQ(msgs.size(), c.kept + 1);
    EXPECT_EQ(msgs.back(), "1005 msg 2 0 0");
  }
}

TEST_F(GameCoreTest, GuardedModuleThatThrowsIsDeactivatedAndReported) {
  core_.AttachWindow(77);
  Load(1002, 0);
  RecordingModule* paint = Load(1003, 0, 1);
  paint->name = "PaintModule";
  paint->on_frame = [](RecordingModule&) { throw std::runtime_error("fault"); };
  Load(1004, 0);
  Load(1005, 0, 1);
  TickTo(5);
  // Modules take their turns in load order.
  std::vector<std::string> frames;
  for (const std::string& e : journal_.events)
    if (e.find(" frame ") != std::string::npos) frames.push_back(e.substr(0, 4));
  EXPECT_EQ(frames, (std::vector<std::string>{"1002", "1003", "1004", "1005"}));
  EXPECT_FALSE(paint->IsActive());
  EXPECT_EQ(core_.GetModule(1003), paint);  // still loaded
  EXPECT_EQ(Events(1004, "frame").size(), 1u);
  EXPECT_EQ(Events(1005, "frame").size(), 1u);
  TickTo(10);
  EXPECT_EQ(Events(1003, "frame").size(), 1u);  // never runs again
  EXPECT_EQ(Events(1005, "frame").size(), 2u);
  EXPECT_EQ(DailyLog(), plat::gbk::to_utf8("2015/01/03     09:05:07      "
                                           "模块:<PaintModule>因故障关闭!\r\n"));
  // One box over the engine's window, OK only, shown before the line is logged.
  const auto boxes = platform_.journal();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, plat::JournalKind::message_box);
  EXPECT_EQ(boxes[0].owner, 77u);
  EXPECT_EQ(boxes[0].text, "模块:<PaintModule>因故障关闭!");
  EXPECT_EQ(boxes[0].values.at(0), int64_t(plat::Buttons::ok));
}

TEST_F(GameCoreTest, MessagesLeftByAFaultedDrainAreDeliveredInOrderLater) {
  struct Faulting : RecordingModule {
    using RecordingModule::RecordingModule;
    int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override {
      if (message == 666) throw std::runtime_error("fault");
      return RecordingModule::OnMessage(message, wparam, lparam);
    }
  };
  ASSERT_EQ(core_.LoadModule(new Faulting(1003, &journal_, 0), 1, 1), ORVALIS_RETURN_SUCCESS);
  core_.PostModuleMessage(1003, 1, 0, 0);
  core_.PostModuleMessage(1003, 666, 0, 0);
  core_.PostModuleMessage(1003, 2, 0, 0);
  TickTo(5);  // the drain stops at 666: message 2 stays behind in the ring
  // Gathered while the module is off: the ring wraps round and then grows.
  for (uint32_t i = 3; i < 40; ++i) core_.PostModuleMessage(1003, i, 0, 0);
  TickTo(10);
  core_.PostModuleMessage(0, ORVALIS_MSG_ACTIVATE_MODULE, 1003, 0);
  TickTo(20);
  std::vector<std::string> expected;
  for (uint32_t i = 1; i < 40; ++i) expected.push_back("msg " + std::to_string(i) + " 0 0");
  EXPECT_EQ(Events(1003, "msg"), expected);
}

TEST_F(GameCoreTest, ErrorReportsPostedToTheSinkAreLoggedAndDropped) {
  core_.PostModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_ERROR_REPORT, 1001, 0);
  core_.PostModuleMessage(777, 1, 0, 0);  // unknown module: waits for one of that id
  TickTo(5);
  EXPECT_EQ(core_.GetPostedCount(), 1u);
  EXPECT_NE(DailyLog().find("GameCore::ErrorReport---->1002,1001,0\r\n"), std::string::npos);
}

TEST_F(GameCoreTest, TicksNeverNest) {
  RecordingModule* m = Load(1002, 0);
  int nested = 0;
  m->on_frame = [&](RecordingModule&) {
    ++nested;
    clock_.advance(5);
    core_.Tick();  // as from inside a fault box
  };
  TickTo(5);
  EXPECT_EQ(nested, 1);
}

TEST_F(GameCoreTest, SettingsAndTheRunLogBanner) {
  EXPECT_EQ(core_.GetIntSetting(5), -1);
  EXPECT_EQ(core_.GetStringSetting(22), nullptr);
  core_.SetIntSetting(5, 99);
  core_.AttachWindow(42);
  EXPECT_EQ(core_.GetWindowHandle(), 42u);
  EXPECT_EQ(core_.GetIntSetting(5), 14);  // defaults overwrite
  EXPECT_EQ(core_.GetIntSetting(17), 19840388);
  EXPECT_EQ(core_.GetIntSetting(11), 0xFF0080);
  EXPECT_STREQ(core_.GetStringSetting(22), "ScrollBar_VertBack");
  EXPECT_STREQ(core_.GetStringSetting(31), "ScrollBar_HorzRightBtn");
  EXPECT_EQ(core_.GetIntSetting(50007), -1);
  core_.SetStringSetting(50007, "x");
  EXPECT_STREQ(core_.GetStringSetting(50007), "x");

  const std::string log = test::read_text(folders_.program() + "GameRun.log");
  const std::string prefix = "2015/01/03     09:05:07     ";
  const std::string expected_start = prefix + "GameCore Start\r\n" + prefix +
                                     "OrvalisVesion:1.000000\r\n" + prefix +
                                     "OrvalisLastBulid:<";
  EXPECT_EQ(log.substr(0, expected_start.size()), expected_start);
  // The build's date in the compiler's form ("Dec 13 2026"), the core's own:
  // a build spanning midnight gives this file another.
  EXPECT_EQ(log.substr(expected_start.size() + sizeof __DATE__ - 1, 3), ">,<") << log;
  // A second start truncates the run log.
  core_.AttachWindow(42);
  EXPECT_EQ(test::read_text(folders_.program() + "GameRun.log"), log);
}

TEST(MessageRing, DoublesBeforeTheSixteenthPushAndKeepsOrder) {
  CMessageRing ring;
  for (uint32_t i = 0; i < 15; ++i) ring.Push(1, i, i, 0);
  EXPECT_EQ(ring.Capacity(), 16u);
  ring.Push(1, 15, 15, 0);  // count 15 = capacity - 1: grows first
  EXPECT_EQ(ring.Capacity(), 32u);
  ASSERT_EQ(ring.Size(), 16u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ring.Pop().message, i);
  EXPECT_EQ(ring.Size(), 0u);
  ring.Clear();
  EXPECT_EQ(ring.Capacity(), 32u);  // storage is reused
}

// The tick rests only when every module can tell it would do nothing: work
// for a module or the core, or a module that cannot tell, keeps it awake.
TEST_F(GameCoreTest, RestsOnlyWhenEveryModuleRestsAndNothingIsPosted) {
  auto* objects = new CObjectModule;
  ASSERT_EQ(core_.LoadModule(objects, 1, 0), ORVALIS_RETURN_SUCCESS);
  objects->CenterView(100, 100);
  TickTo(20);
  EXPECT_TRUE(core_.IsResting());
  objects->AddDirtyRect(RECT{0, 0, 10, 10});
  EXPECT_FALSE(core_.IsResting());
  TickTo(40);  // the frame takes the dirty rectangle (no painter: the batch is freed)
  EXPECT_TRUE(core_.IsResting());
  objects->PostModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_INVALIDATE_ALL, 0, 0);
  EXPECT_FALSE(core_.IsResting());
  TickTo(60);
  EXPECT_TRUE(core_.IsResting());
  core_.PostModuleMessage(0, ORVALIS_MSG_DEACTIVATE_MODULE, 1005, 0);
  EXPECT_FALSE(core_.IsResting());
  TickTo(80);
  EXPECT_TRUE(core_.IsResting());
  Load(1005);
  EXPECT_FALSE(core_.IsResting());
}

// Work a module has now is done in its next frame: the tick waits for that
// frame, never ticking sooner for nothing; work due later waits for its time.
TEST_F(GameCoreTest, WorkWaitsForTheModulesNextFrame) {
  auto* objects = new CObjectModule;
  ASSERT_EQ(core_.LoadModule(objects, 1, 0), ORVALIS_RETURN_SUCCESS);
  objects->CenterView(100, 100);
  TickTo(20);  // the object module's frame ran at 15
  ASSERT_EQ(objects->GetLastRunTime(), 15u);
  EXPECT_EQ(core_.MsUntilWork(), CEngineModule::kNoWorkDue);
  objects->AddDirtyRect(RECT{0, 0, 10, 10});
  EXPECT_EQ(core_.MsUntilWork(), 6u);  // the frame runs at 26, strictly after 10 ms
  clock_.advance(5);
  core_.Tick();  // at 25: no frame yet
  EXPECT_EQ(objects->GetLastRunTime(), 15u);
  EXPECT_EQ(core_.MsUntilWork(), 1u);
  clock_.advance(1);
  core_.Tick();
  EXPECT_EQ(objects->GetLastRunTime(), 26u);
  EXPECT_EQ(core_.MsUntilWork(), CEngineModule::kNoWorkDue);

  // A module that cannot tell (never resting) with a frame every 100 ms.
  RecordingModule* slow = Load(1005, 100);
  TickTo(135);  // at 136; its frame ran at 101
  ASSERT_EQ(slow->GetLastRunTime(), 101u);
  EXPECT_EQ(core_.MsUntilWork(), 66u);
  clock_.advance(65);
  EXPECT_EQ(core_.MsUntilWork(), 1u);
  clock_.advance(1);
  EXPECT_EQ(core_.MsUntilWork(), 0u);
  core_.Tick();
  EXPECT_EQ(slow->GetLastRunTime(), 202u);
  // Posted work is delivered by any tick.
  core_.PostModuleMessage(0, ORVALIS_MSG_DEACTIVATE_MODULE, 1005, 0);
  EXPECT_EQ(core_.MsUntilWork(), 0u);
}

}  // namespace game_core_test
