// The object module's frame in a game core ticking every 5 ms on a manual
// clock: timed actions on the module's clock, their completion and cancel
// events, grouped actions of removed objects, the group error reports, dirty
// rectangles from object changes, and the draw batches a recording paint
// module receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/draw_batch.h"
#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
#include "engine/core/object_module.h"
#include "platform/manual_clock.h"
#include "tests/support/recording_paint_module.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_folders.h"

namespace object_module_frame_test {

const plat::LocalTime kDate{2016, 5, 7, 10, 0, 0, 0, 6};

// An object with a picture to draw.
class Picture : public CEngineObject {
 public:
  CImageHolder* GetImage() override { return &holder; }
  CImageHolder holder;
};

// Records which of its two event entries an event reaches.
class Probe : public CEngineObject {
 public:
  explicit Probe(std::vector<std::string>* journal) : journal_(journal) {}
  uint32_t OnEvent(EngineEvent* e) override {
    journal_->push_back("OnEvent " + std::to_string(e->id));
    return 1;
  }
  uint32_t OnEventEx(EngineEvent* e) override {
    journal_->push_back("OnEventEx " + std::to_string(e->id));
    return 1;
  }

 private:
  std::vector<std::string>* journal_;
};

// What an action's callback sees; `then` runs at each call.
struct Script {
  CObjectModule* module = nullptr;
  uint32_t runs = 1;  // done at this call
  std::vector<std::pair<uint32_t, uint32_t>> calls;  // (frame time, elapsed)
  std::function<void()> then;
};

uint32_t RunScript(CEngineObject*, void* params, GameCore*, uint32_t elapsed) {
  Script* s = *static_cast<Script**>(params);
  s->calls.push_back({s->module->GetLastRunTime(), elapsed});
  if (s->then) s->then();
  return s->calls.size() >= s->runs ? 1 : 0;
}

bool g_minimised = false;
bool IsMinimised() { return g_minimised; }

class ObjectFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(core.LoadModule(module, 1, 0), ORVALIS_RETURN_SUCCESS);
    ASSERT_EQ(core.LoadModule(paint, 1, 0), ORVALIS_RETURN_SUCCESS);
    module->CenterView(200, 100);  // -100..100 x -50..50
    g_minimised = false;
    module->SetMinimisedQuery(IsMinimised);
  }

  // Ticks until the object module has run one more frame; its time.
  uint32_t NextFrame() {
    const uint32_t last = module->GetLastRunTime();
    do {
      clock.advance(5);
      core.Tick();
    } while (module->GetLastRunTime() == last);
    return module->GetLastRunTime();
  }

  // Posts an action as the starters do; answers its serial.
  uint64_t Start(Script& script, CEngineObject* target = nullptr, uint32_t interval = 0,
                 EngineEvent completion = {}) {
    script.module = module;
    ActionRecord* a = module->NewAction();
    Script* p = &script;
    std::memcpy(a->params, &p, sizeof p);
    a->callback = RunScript;
    a->target = target;
    a->interval = interval;
    a->completion = completion;
    core.PostModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_ADD_ACTION,
                           reinterpret_cast<uintptr_t>(a), 0);
    return a->serial;
  }
  void Post(uint32_t message, uintptr_t wparam = 0, uintptr_t lparam = 0) {
    core.PostModuleMessage(ORVALIS_MODULE_OBJECT, message, wparam, lparam);
  }

  template <class T = CEngineObject>
  T* Place(double x, double y, double side = 10) {
    T* o = new T;
    module->AddObject(o, nullptr);
    o->MoveTo(x, y);
    o->SetSize(side, side);
    o->Show();
    o->Invalidate();
    return o;
  }

  test::TestFolders folders;
  plat::ManualClock clock{0, kDate};
  GameCore core;
  CObjectModule* module = new CObjectModule;  // owned by the core
  test::RecordingPaintModule* paint = new test::RecordingPaintModule;
};

TEST_F(ObjectFrame, ActionsRunOnTheFrameClock) {
  Script thirty;
  thirty.runs = 3;
  Script chained;
  Script first;
  first.then = [&] {
    if (first.calls.size() == 1) Start(chained);  // posted from inside a frame
  };
  first.runs = 2;
  Start(thirty, nullptr, 30);
  Start(first);
  const uint32_t f0 = NextFrame();
  const uint32_t f1 = NextFrame();
  EXPECT_EQ(f1 - f0, 15u) << "frames need strictly more than 10 ms at 5 ms ticks";
  NextFrame();
  const uint32_t f3 = NextFrame();
  NextFrame();
  NextFrame();
  const uint32_t f6 = NextFrame();
  using Calls = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(thirty.calls, (Calls{{f0, 0}, {f0 + 30, 30}, {f0 + 60, 60}}));
  EXPECT_EQ(f3, f0 + 45);
  EXPECT_EQ(f6, f0 + 90);
  EXPECT_EQ(chained.calls, (Calls{{f1, 0}})) << "first called in the next frame, elapsed 0";
  EXPECT_EQ(module->GetRunningActionCount(), 0u);
}

TEST_F(ObjectFrame, CompletionAndCancelEventsReachTheTargetsEntries) {
  std::vector<std::string> journal;
  auto* probe = new Probe(&journal);
  module->AddObject(probe, nullptr);
  Script done, cancelled;
  cancelled.runs = 1000;
  Start(done, nullptr, 0, EngineEvent{probe->GetId(), 777, 0, 0});
  const uint64_t serial = Start(cancelled, nullptr, 0, EngineEvent{probe->GetId(), 778, 0, 0});
  NextFrame();
  EXPECT_EQ(journal, (std::vector<std::string>{"OnEvent 777", "OnEventEx 777"}));
  Post(ORVALIS_MSG_CANCEL_ACTION, uintptr_t(serial));
  NextFrame();
  EXPECT_EQ(journal.back(), "OnEventEx 778");
  EXPECT_EQ(journal.size(), 3u);
  EXPECT_EQ(cancelled.calls.size(), 1u);
}

TEST_F(ObjectFrame, GroupMisuseIsReportedToTheSinkAndLogged) {
  Post(ORVALIS_MSG_END_GROUP);
  Post(ORVALIS_MSG_NEXT_GROUP, reinterpret_cast<uintptr_t>(module->NewGroup()));
  NextFrame();
  EXPECT_EQ(core.GetPostedCount(), 0u) << "nothing waits in the posted list";
  const std::string log = test::read_text(folders.program() + "Game20160507.log");
  EXPECT_NE(log.find("can't EndGroup without BeginGroup!"), std::string::npos) << log;
  EXPECT_NE(log.find("can't NextGroup without BeginGroup!"), std::string::npos) << log;
}

// Removing an object cancels its own actions and no other object's, among
// many running: not even one that took over the record of an action of the
// removed object that had ended.
TEST_F(ObjectFrame, RemovingAnObjectCancelsOnlyItsOwnActions) {
  CEngineObject* a = module->CreateObject(nullptr);
  CEngineObject* b = module->CreateObject(nullptr);
  std::vector<CEngineObject*> others;
  std::vector<Script> endless(20);
  for (Script& s : endless) {
    s.runs = 1000;
    others.push_back(module->CreateObject(nullptr));
    Start(s, others.back());
  }
  Script a_once, a_endless, b_endless;
  a_endless.runs = b_endless.runs = 1000;
  Start(a_once, a);
  NextFrame();
  ASSERT_EQ(a_once.calls.size(), 1u) << "ended, its record back in the pool";
  Start(b_endless, b);
  Start(a_endless, a);
  NextFrame();
  module->RemoveObject(a->GetId());
  module->RemoveObject(others[7]->GetId());
  NextFrame();
  NextFrame();
  EXPECT_EQ(a_endless.calls.size(), 1u);
  EXPECT_EQ(b_endless.calls.size(), 3u);
  for (size_t i = 0; i < endless.size(); ++i)
    EXPECT_EQ(endless[i].calls.size(), i == 7 ? 2u : 4u) << i;
  EXPECT_EQ(module->GetRunningActionCount(), 20u);
}

// Removing objects whose actions run or wait in a group chain cancels them;
// the chain goes on with the other objects' actions.
TEST_F(ObjectFrame, RemovedObjectsLeaveTheirGroupedActions) {
  std::vector<std::string> journal;
  auto* watcher = new Probe(&journal);
  module->AddObject(watcher, nullptr);
  CEngineObject* a = module->CreateObject(nullptr);
  CEngineObject* b = module->CreateObject(nullptr);
  CEngineObject* c = module->CreateObject(nullptr);
  const uint32_t a_id = a->GetId();
  auto done_event = [&](uint32_t id) { return EngineEvent{watcher->GetId(), id, 0, 0}; };
  Script a_forever, b_short, a_later, b_later;
  a_forever.runs = 1000;
  b_short.runs = 3;
  Post(ORVALIS_MSG_BEGIN_GROUP, reinterpret_cast<uintptr_t>(module->NewGroup()));
  Start(a_forever, a, 0, done_event(1));
  Start(b_short, b, 0, done_event(2));
  Post(ORVALIS_MSG_NEXT_GROUP, reinterpret_cast<uintptr_t>(module->NewGroup()));
  Start(a_later, a, 0, done_event(3));
  Start(b_later, b, 0, done_event(4));
  Post(ORVALIS_MSG_END_GROUP);
  NextFrame();
  EXPECT_EQ(module->GetRunningActionCount(), 4u);

  module->RemoveObject(a_id);  // one running and one waiting action
  EXPECT_EQ(module->GetRunningActionCount(), 2u);
  // The next cancellation walks past a's finished records, whose target is gone.
  Post(ORVALIS_MSG_REMOVE_OBJECT, reinterpret_cast<uintptr_t>(c), c->GetId());
  NextFrame();
  NextFrame();  // b_short done: the second step is released
  EXPECT_EQ(a_forever.calls.size(), 1u);
  EXPECT_TRUE(a_later.calls.empty());
  EXPECT_EQ(b_later.calls.size(), 1u);
  EXPECT_EQ(journal, (std::vector<std::string>{"OnEventEx 1", "OnEvent 2", "OnEventEx 2",
                                               "OnEventEx 3", "OnEvent 4", "OnEventEx 4"}));
  EXPECT_EQ(module->GetRunningActionCount(), 0u);

  // A chain still waiting when its objects and the module go.
  Script endless, waiting;
  endless.runs = 1000;
  Post(ORVALIS_MSG_BEGIN_GROUP, reinterpret_cast<uintptr_t>(module->NewGroup()));
  Start(endless, b);
  Post(ORVALIS_MSG_NEXT_GROUP, reinterpret_cast<uintptr_t>(module->NewGroup()));
  Start(waiting, b);
  Post(ORVALIS_MSG_END_GROUP);
  NextFrame();
  Post(ORVALIS_MSG_REMOVE_OBJECT, reinterpret_cast<uintptr_t>(b), b->GetId());
  NextFrame();
  EXPECT_TRUE(waiting.calls.empty());
  EXPECT_EQ(core.UnloadModule(ORVALIS_MODULE_OBJECT), ORVALIS_RETURN_SUCCESS);
}

TEST_F(ObjectFrame, ChangesMarkTheOldAndNewAreas) {
  struct Case {
    const char* name;
    std::function<void(CEngineObject*)> change;
    std::vector<RECT> dirty;
  } cases[] = {
      {"moved: old and new area",
       [](CEngineObject* o) { o->MoveBy(20, 20); },
       {{-5, -5, 5, 5}, {15, 15, 25, 25}}},
      {"alpha only: the current area", [](CEngineObject* o) { o->SetAlpha(0.5); },
       {{-5, -5, 5, 5}}},
      {"reported twice: one rectangle", [](CEngineObject* o) { o->Invalidate(); },
       {{-5, -5, 5, 5}}},
      {"hidden: still marked", [](CEngineObject* o) { o->Hide(); }, {{-5, -5, 5, 5}}},
      // Not drawn before nor after: nothing on the screen changes.
      {"hidden, then moved: nothing",
       [this](CEngineObject* o) {
         o->Hide();
         o->Invalidate();
         NextFrame();
         o->MoveBy(20, 20);
       },
       {}},
      {"hidden, moved, reported, shown again: the new area only",
       [this](CEngineObject* o) {
         o->Hide();
         o->Invalidate();
         NextFrame();
         o->MoveBy(20, 20);
         o->Invalidate();
         o->Show();
       },
       {{15, 15, 25, 25}}},
      {"taken off the screen, moved, reported, put back: the new area only",
       [this](CEngineObject* o) {
         o->SetShown(false);
         NextFrame();
         o->MoveBy(20, 20);
         o->Invalidate();
         o->SetShown(true);
       },
       {{15, 15, 25, 25}}},
      {"moved and reported while the view has no area, the view back: the new area",
       [this](CEngineObject* o) {
         module->CenterView(0, 0);
         o->MoveBy(20, 20);
         o->Invalidate();
         module->CenterView(200, 100);
       },
       {{15, 15, 25, 25}}},
  };
  for (const Case& c : cases) {
    CEngineObject* o = Place(0, 0);
    NextFrame();  // the batch takes the rectangles of its creation
    ASSERT_TRUE(module->GetDirtyRects().empty());
    c.change(o);
    o->Invalidate();
    EXPECT_EQ(module->GetDirtyRects(), c.dirty) << c.name;
    module->RemoveObject(o->GetId());
    NextFrame();
  }
}

// Many reported changes of layer and depth, with many equal keys: the draw
// list always stands in (layer, z, id) order, equal keys by id.
TEST_F(ObjectFrame, DrawListKeepsLayerDepthAndIdOrderThroughChanges) {
  std::vector<CEngineObject*> objects;
  for (int i = 0; i < 60; ++i) objects.push_back(Place(0, 0));
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 400; ++round) {
    CEngineObject* o = objects[next(uint32_t(objects.size()))];
    o->SetLayer(next(3));
    o->SetZ(double(next(4)) - 1.5);
    o->Invalidate();
  }
  std::vector<CEngineObject*> sorted = objects;
  std::stable_sort(sorted.begin(), sorted.end(), [](CEngineObject* a, CEngineObject* b) {
    if (a->GetLayer() != b->GetLayer()) return a->GetLayer() < b->GetLayer();
    if (a->GetZ() != b->GetZ()) return a->GetZ() < b->GetZ();
    return a->GetId() < b->GetId();
  });
  for (size_t i = 0; i < sorted.size(); ++i)
    EXPECT_EQ(module->GetDrawIndex(sorted[i]->GetId()), int32_t(i) - 1) << "position " << i;
}

// A view move places every object again from its live info, marks the parts
// of the view they cover and takes the live info as the store's copy.
TEST_F(ObjectFrame, MovingTheViewRebuildsTheDrawListFromLiveInfo) {
  auto* a = Place<Picture>(0, 0);
  auto* b = Place<Picture>(190, 20);  // outside until the view moves
  auto* c = Place<Picture>(-50, 0);   // left behind by the move
  NextFrame();
  paint->batches.clear();
  a->MoveTo(20, 0);  // not reported
  module->MoveView(100, 0);  // the view is now 0..200 x -50..50
  EXPECT_EQ(module->GetDirtyRects(), (std::vector<RECT>{{15, -5, 25, 5}, {185, 15, 195, 25}}));
  a->Invalidate();  // the store already saw the move: nothing new
  EXPECT_EQ(module->GetDirtyRects().size(), 2u);
  NextFrame();
  ASSERT_EQ(paint->batches.size(), 1u);
  const std::vector<DrawRecord>& records = paint->batches[0].records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].image, &a->holder);
  EXPECT_EQ(records[0].info.x, 20.0);
  EXPECT_EQ(records[1].image, &b->holder);
  EXPECT_EQ(records[1].info.x, 190.0);
  EXPECT_EQ(module->GetDrawIndex(c->GetId()), 1) << "not in the draw list";
}

TEST_F(ObjectFrame, BatchesCarryTheDirtyAreasAndTheObjectsThatMeetThem) {
  module->MoveView(50, 20);  // the view is now -50..150 x -30..70
  auto* p1 = Place<Picture>(0, 0);
  auto* p2 = Place<Picture>(3, 3);
  Place<CEngineObject>(0, 0);  // nothing to draw
  auto* p3 = Place<Picture>(100, 40);
  auto* hidden = Place<Picture>(0, 0);
  hidden->Hide();
  hidden->Invalidate();
  NextFrame();
  paint->batches.clear();

  p2->SetAlpha(0.5);
  p2->Invalidate();
  NextFrame();
  ASSERT_EQ(paint->batches.size(), 1u);
  const test::CapturedBatch& batch = paint->batches[0];
  EXPECT_EQ(batch.view_x, 50);
  EXPECT_EQ(batch.view_y, 20);
  EXPECT_EQ(batch.rects, (std::vector<RECT>{{48, 28, 58, 38}})) << "window coordinates";
  ASSERT_EQ(batch.records.size(), 2u) << "p1 and p2, bottom to top";
  EXPECT_EQ(batch.records[0].image, &p1->holder);
  EXPECT_EQ(batch.records[0].info.x, 50.0);
  EXPECT_EQ(batch.records[0].info.y, 30.0);
  EXPECT_EQ(batch.records[1].image, &p2->holder);
  EXPECT_EQ(batch.records[1].info.x, 53.0);
  EXPECT_EQ(batch.records[1].info.alpha, 0.5);

  NextFrame();
  EXPECT_EQ(paint->batches.size(), 1u) << "no batch without dirty rectangles";

  module->SetFullRedraw(1);
  p2->Invalidate();
  NextFrame();
  ASSERT_EQ(paint->batches.size(), 2u);
  EXPECT_EQ(paint->batches[1].rects, (std::vector<RECT>{{0, 0, 200, 100}}));
  ASSERT_EQ(paint->batches[1].records.size(), 3u);
  EXPECT_EQ(paint->batches[1].records[2].image, &p3->holder);
  module->SetFullRedraw(0);

  g_minimised = true;
  p3->Invalidate();
  NextFrame();
  NextFrame();
  EXPECT_EQ(paint->batches.size(), 2u) << "none while minimised";
  EXPECT_EQ(module->GetDirtyRects().size(), 1u) << "kept for later";
  g_minimised = false;
  NextFrame();
  ASSERT_EQ(paint->batches.size(), 3u);
  ASSERT_EQ(paint->batches[2].records.size(), 1u);
  EXPECT_EQ(paint->batches[2].records[0].image, &p3->holder);

  // Invalidating everything draws at once, without waiting for a frame.
  core.SendModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_INVALIDATE_ALL, 0, 0);
  ASSERT_EQ(paint->batches.size(), 4u);
  EXPECT_EQ(paint->batches[3].rects, (std::vector<RECT>{{0, 0, 200, 100}}));
  EXPECT_EQ(paint->batches[3].records.size(), 3u);
}

// Show and Hide reach the draw list themselves, whether or not the caller
// reports the object afterwards: a hidden picture is drawn in no batch and
// the area it covered is painted again; shown again, it is drawn.  A child
// that follows its parent's hiding goes with it; showing a shown picture
// paints nothing.
TEST_F(ObjectFrame, ShowingAndHidingReachTheDrawListWithoutAReport) {
  struct Case {
    const char* name;
    std::function<void(Picture* parent, Picture* child)> change;
    bool parent_drawn, child_drawn;
    std::vector<RECT> dirty;
  } cases[] = {
      {"hidden", [](Picture* p, Picture*) { p->Hide(); }, false, true, {{-5, -5, 5, 5}}},
      {"hidden with its child",
       [](Picture* p, Picture* c) {
         p->AddChild(c, LINK_HIDE);
         p->Hide();
       },
       false, false, {{-5, -5, 5, 5}, {15, 15, 25, 25}}},
      {"hidden and shown again",
       [this](Picture* p, Picture*) {
         p->Hide();
         NextFrame();
         p->Show();
       },
       true, true, {{-5, -5, 5, 5}}},
      {"shown while shown", [](Picture* p, Picture*) { p->Show(); }, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* parent = Place<Picture>(0, 0);
    auto* child = Place<Picture>(20, 20);
    NextFrame();
    paint->batches.clear();
    c.change(parent, child);
    EXPECT_EQ(module->GetDirtyRects(), c.dirty);
    const auto drawn = module->DrawnObjects();
    const auto listed = [&](CEngineObject* o) {
      return std::any_of(drawn.begin(), drawn.end(), [&](const auto& d) { return d.object == o; });
    };
    EXPECT_EQ(listed(parent), c.parent_drawn);
    EXPECT_EQ(listed(child), c.child_drawn);
    module->InvalidateAll();  // a batch of the whole view, at once
    ASSERT_FALSE(paint->batches.empty());
    const auto& records = paint->batches.back().records;
    const auto drawn_in_batch = [&](Picture* o) {
      return std::any_of(records.begin(), records.end(),
                         [&](const DrawRecord& r) { return r.image == &o->holder; });
    };
    EXPECT_EQ(drawn_in_batch(parent), c.parent_drawn);
    EXPECT_EQ(drawn_in_batch(child), c.child_drawn);
    module->RemoveObject(parent->GetId());
    module->RemoveObject(child->GetId());
    NextFrame();
  }
}

// Every setter that can take an object off the screen or put it back tells
// the module itself, with no report from its caller: hidden, a picture
// leaves the draw list (no pointer finds it, no batch draws it) and the area
// it covered is painted again; shown again by the same setter, it is drawn
// and found again.
TEST_F(ObjectFrame, EverySetterOfVisibilityReachesTheDrawList) {
  auto with_info = [](std::function<void(ObjectInfo&)> edit) {
    return [edit](CEngineObject* o) {
      ObjectInfo info;
      o->GetInfo(&info);
      edit(info);
      o->SetInfo(&info);
    };
  };
  struct Case {
    const char* name;
    std::function<void(CEngineObject*)> hide, show;
  } cases[] = {
      {"Hide, Show", [](CEngineObject* o) { o->Hide(); }, [](CEngineObject* o) { o->Show(); }},
      {"SetShown", [](CEngineObject* o) { o->SetShown(false); },
       [](CEngineObject* o) { o->SetShown(true); }},
      {"AddFlags, ClearFlags", [](CEngineObject* o) { o->AddFlags(OBJECT_FLAG_NOT_SHOWN); },
       [](CEngineObject* o) { o->ClearFlags(OBJECT_FLAG_NOT_SHOWN); }},
      {"SetFlags", [](CEngineObject* o) { o->SetFlags(o->GetFlags() | OBJECT_FLAG_NOT_SHOWN); },
       [](CEngineObject* o) { o->SetFlags(o->GetFlags() & ~OBJECT_FLAG_NOT_SHOWN); }},
      {"SetInfo's visible word", with_info([](ObjectInfo& i) { i.visible = 0; }),
       with_info([](ObjectInfo& i) { i.visible = 1; })},
      {"SetInfo's flags", with_info([](ObjectInfo& i) { i.flags |= OBJECT_FLAG_NOT_SHOWN; }),
       with_info([](ObjectInfo& i) { i.flags &= ~OBJECT_FLAG_NOT_SHOWN; })},
      {"SetInfo, hidden where it was moved to", with_info([](ObjectInfo& i) {
         i.visible = 0;
         i.x = 40;
       }),
       with_info([](ObjectInfo& i) {
         i.visible = 1;
         i.x = 0;
       })},
  };
  const RECT area{95, 45, 105, 55};  // the picture at (0, 0), in window coordinates
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* o = Place<Picture>(0, 0);
    o->SetInputEnabled(true);
    NextFrame();
    paint->batches.clear();
    ASSERT_EQ(module->ObjectAt(100, 50), o);
    const auto drawn_in = [o](const test::CapturedBatch& batch) {
      return std::any_of(batch.records.begin(), batch.records.end(),
                         [o](const DrawRecord& r) { return r.image == &o->holder; });
    };

    c.hide(o);
    EXPECT_EQ(module->ObjectAt(100, 50), nullptr) << "hit while hidden";
    EXPECT_TRUE(module->DrawnObjects().empty()) << "still in the draw list";
    NextFrame();
    ASSERT_EQ(paint->batches.size(), 1u) << "nothing painted again";
    const std::vector<RECT>& rects = paint->batches[0].rects;
    EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const RECT& r) {
      return r.left <= area.left && r.top <= area.top && r.right >= area.right &&
             r.bottom >= area.bottom;
    })) << "its area is not painted again";
    EXPECT_FALSE(drawn_in(paint->batches[0]));

    c.show(o);
    EXPECT_EQ(module->ObjectAt(100, 50), o);
    NextFrame();
    ASSERT_EQ(paint->batches.size(), 2u) << "not drawn again";
    EXPECT_TRUE(drawn_in(paint->batches[1]));
    module->RemoveObject(o->GetId());
    NextFrame();
  }
}

}  // namespace object_module_frame_test
