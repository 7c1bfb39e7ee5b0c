// Timed actions and action groups driven by explicit frame times: the first
// call, interval steps and elapsed values, completion and cancel events, the
// group chains with nesting, and the texts of misused group operations.
#include "engine/core/action_list.h"
#include "engine/core/engine_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace action_list_test {

// Stands in for the object module: records what the list hands back.
class Host : public CActionHost {
 public:
  uint32_t DeliverEvent(EngineEvent* event) override {
    journal.push_back("OnEvent " + std::to_string(event->id));
    return 1;
  }
  uint32_t DeliverEventEx(EngineEvent* event) override {
    journal.push_back("OnEventEx " + std::to_string(event->id));
    return 1;
  }
  void ReportActionError(const char* text) override { errors.push_back(text); }

  std::vector<std::string> journal;
  std::vector<std::string> errors;
};

// One action's calls: (frame time, elapsed) pairs; it is done after `runs`.
struct Calls {
  explicit Calls(uint32_t n = 1) : runs(n) {}
  uint32_t runs;
  std::vector<std::pair<uint32_t, uint32_t>> seen;
};

struct Params {
  Calls* calls;
  uint32_t* clock;
};

uint32_t Step(CEngineObject*, void* params, GameCore*, uint32_t elapsed) {
  auto* p = static_cast<Params*>(params);
  p->calls->seen.push_back({*p->clock, elapsed});
  return p->calls->seen.size() >= p->calls->runs ? 1 : 0;
}

class Actions : public ::testing::Test {
 protected:
  void SetUp() override { list.Init(); }

  ActionRecord* Add(Calls& calls, uint32_t interval = 0, uint32_t completion = 0) {
    ActionRecord* a = list.NewAction();
    Params p{&calls, &now};
    static_assert(sizeof p <= ACTION_PARAMS_SIZE);
    std::memcpy(a->params, &p, sizeof p);
    a->callback = Step;
    a->interval = interval;
    a->completion = EngineEvent{7, completion, 0, 0};
    list.AddAction(a);
    return a;
  }

  // Module frames run every 15 ms when the core ticks every 5 ms.
  void Frame() {
    now += 15;
    list.RunActions(now, nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  Host host;
  CActionList list{host};
  uint32_t now = 1000;
};

TEST_F(Actions, FirstCallHasElapsedZeroThenIntervalStepsOfFrameTimes) {
  Calls every{5};
  Calls thirty{3};
  Add(every, 0);
  Add(thirty, 30);
  Frames(6);
  using Seen = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(every.seen, (Seen{{1015, 0}, {1030, 15}, {1045, 30}, {1060, 45}, {1075, 60}}));
  // 30 ms after 1015 is 1045, a frame time: called there, then at 1075.
  EXPECT_EQ(thirty.seen, (Seen{{1015, 0}, {1045, 30}, {1075, 60}}));
  EXPECT_EQ(list.GetRunningActionCount(), 0u);
}

TEST_F(Actions, IntervalCountsFromTheLatestCallAcrossTheTickWrap) {
  now = 0xFFFFFFF0u - 15;
  Calls c{3};
  Add(c, 20);
  Frames(5);  // ...F0, ...FF, then 0x0E and 0x2C past the wrap
  ASSERT_EQ(c.seen.size(), 3u);
  EXPECT_EQ(c.seen[1].second, 30u);
  EXPECT_EQ(c.seen[2].second, 60u);
}

// A step that keeps the action quiet for 100 ms after each call, its start
// moved back to the 100 ms beat on the first.
uint32_t QuietStep(CEngineObject*, void* params, GameCore*, uint32_t elapsed) {
  auto* p = static_cast<Params*>(params);
  if (elapsed == 0) elapsed = CActionList::AlignCurrentStart(100);
  p->calls->seen.push_back({*p->clock, elapsed});
  CActionList::QuietCurrentUntil(elapsed + 100);
  return p->calls->seen.size() >= p->calls->runs ? 1 : 0;
}

TEST_F(Actions, AQuietActionIsNotCalledNorDueBeforeItsTimeAndStartsOnItsBeat) {
  Calls c{3};
  ActionRecord* a = Add(c, 0);
  a->callback = QuietStep;
  now = 1040;
  Frame();  // 1055: the first call, its start moved back to 1000
  using Seen = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(c.seen, (Seen{{1055, 55}}));
  // Quiet until 155 ms from the start (1155), though its interval is 0.
  EXPECT_EQ(list.MsUntilDue(now, [](const ActionRecord&) { return false; }), 100u);
  Frames(6);  // 1070 .. 1145
  EXPECT_EQ(c.seen.size(), 1u);
  Frames(1);  // 1160
  EXPECT_EQ(c.seen, (Seen{{1055, 55}, {1160, 160}}));
  // Outside a call neither touches anything.
  CActionList::QuietCurrentUntil(5);
  EXPECT_EQ(CActionList::AlignCurrentStart(100), 0u);
}

TEST_F(Actions, CompletionReachesOnEventThenOnEventExAndCancelOnlyOnEventEx) {
  Calls done{1};
  Calls cancelled{100};
  Calls silent{1};
  Add(done, 0, 501);
  ActionRecord* c = Add(cancelled, 0, 502);
  Add(silent, 0, 0);
  Frame();
  EXPECT_EQ(host.journal, (std::vector<std::string>{"OnEvent 501", "OnEventEx 501"}));
  list.CancelAction(c->serial);
  EXPECT_EQ(list.GetRunningActionCount(), 0u);
  Frame();
  EXPECT_EQ(cancelled.seen.size(), 1u) << "a cancelled action is not called again";
  EXPECT_EQ(host.journal.back(), "OnEventEx 502");
  EXPECT_EQ(host.journal.size(), 3u);
}

TEST_F(Actions, CancelActionMatchesTheWholeSerial) {
  // Serials past 2^32 must not be confused with their low word.
  Calls low{100}, high{100};
  ActionRecord* a = Add(low);
  ActionRecord* b = Add(high);
  a->serial = 5;
  b->serial = (uint64_t(1) << 32) + 5;
  list.CancelAction(b->serial);
  list.CancelAction(12345);  // unknown: nothing
  Frame();
  EXPECT_EQ(low.seen.size(), 1u);
  EXPECT_TRUE(high.seen.empty());
}

TEST_F(Actions, StepsRunInOrderAndTheEnclosingGroupIsChargedOnce) {
  Calls outer_first{1}, outer_later{1};
  Calls a1{1}, a2{2}, a3{3}, b1{1}, b2{1};
  ActionGroup* outer = list.NewGroup();
  list.BeginGroup(outer);
  Add(outer_first);
  ActionGroup* inner = list.NewGroup();
  list.BeginGroup(inner);  // nested: charges `outer` once for the whole chain
  Add(a1);
  Add(a2);
  Add(a3);
  list.NextGroup(list.NewGroup());
  Add(b1);
  Add(b2);
  list.EndGroup();
  EXPECT_EQ(outer->pending, 2u) << "one own action and one nested chain";
  list.NextGroup(list.NewGroup());
  Add(outer_later);
  list.EndGroup();
  EXPECT_EQ(list.GetCurrentGroup(), nullptr);

  Frame();  // 1015: outer_first and a1..a3 run in parallel
  EXPECT_EQ(a1.seen.size(), 1u);
  EXPECT_EQ(a2.seen.size(), 1u);
  EXPECT_EQ(a3.seen.size(), 1u);
  Frame();  // 1030: a2 done
  EXPECT_TRUE(b1.seen.empty());
  // 1045: a3 done, which releases the second step; its actions stand later in
  // the list and so run in the same pass, and finishing them ends the nested
  // chain, which releases the outer group's next step as well.
  Frame();
  EXPECT_EQ(b1.seen, (std::vector<std::pair<uint32_t, uint32_t>>{{1045, 0}}));
  EXPECT_EQ(b2.seen.size(), 1u);
  EXPECT_EQ(outer_later.seen.size(), 1u);
  EXPECT_EQ(list.GetLiveGroupCount(), 0u) << "every finished group went back to the pool";
}

TEST_F(Actions, NextGroupAfterAnEmptyBeginTakesItsPlaceAndSerial) {
  ActionGroup* parent = list.NewGroup();
  list.BeginGroup(parent);
  ActionGroup* first = list.NewGroup();
  list.BeginGroup(first);
  const uint64_t serial = first->serial;
  ActionGroup* second = list.NewGroup();
  list.NextGroup(second);
  EXPECT_EQ(list.GetCurrentGroup(), second);
  EXPECT_EQ(second->serial, serial);
  EXPECT_EQ(parent->first_child, second);
  EXPECT_EQ(second->previous_step, nullptr) << "the new first step is due at once";
  Calls c{1};
  Add(c);
  list.EndGroup();
  list.EndGroup();
  Frame();
  EXPECT_EQ(c.seen.size(), 1u);
  EXPECT_EQ(list.GetLiveGroupCount(), 0u);
}

TEST_F(Actions, EndGroupDropsAnEmptyTrailingStep) {
  ActionGroup* parent = list.NewGroup();
  list.BeginGroup(parent);
  ActionGroup* first = list.NewGroup();
  list.BeginGroup(first);
  Calls a{2};
  Add(a);
  ActionGroup* empty = list.NewGroup();
  list.NextGroup(empty);
  list.EndGroup();  // drops `empty`: `first` is the last step again
  EXPECT_EQ(first->next_step, nullptr);
  EXPECT_EQ(list.GetCurrentGroup(), parent);
  list.NextGroup(list.NewGroup());
  Calls after{1};
  Add(after);
  list.EndGroup();
  Frame();
  EXPECT_TRUE(after.seen.empty());
  Frame();  // `first` finishes and charges `parent`, whose next step is released
  EXPECT_EQ(after.seen.size(), 1u);
  EXPECT_EQ(list.GetLiveGroupCount(), 0u);
}

TEST_F(Actions, AFinishedStepThatIsStillOpenWaitsForItsEnd) {
  ActionGroup* group = list.NewGroup();
  list.BeginGroup(group);
  Calls a{1};
  Add(a);
  Frame();  // `a` is done while the group is still being filled
  EXPECT_EQ(list.GetLiveGroupCount(), 1u);
  EXPECT_EQ(list.GetCurrentGroup(), group);
  Calls b{1};
  Add(b);  // still joins the open group
  EXPECT_EQ(group->pending, 1u);
  list.NextGroup(list.NewGroup());
  Calls c{1};
  Add(c);
  list.EndGroup();
  Frame();  // b finishes the step, which then releases c
  EXPECT_EQ(b.seen.size(), 1u);
  EXPECT_EQ(c.seen.size(), 1u);
  EXPECT_EQ(list.GetLiveGroupCount(), 0u);
}

TEST_F(Actions, CancelGroupDropsEveryStepWithoutNotification) {
  ActionGroup* group = list.NewGroup();
  list.BeginGroup(group);
  Calls a{100}, nested{100}, later{100};
  Add(a, 0, 601);
  list.BeginGroup(list.NewGroup());
  Add(nested, 0, 602);
  list.EndGroup();
  list.NextGroup(list.NewGroup());
  Add(later, 0, 603);
  list.EndGroup();
  Frame();
  list.CancelGroup(group);
  EXPECT_EQ(list.GetRunningActionCount(), 0u);
  Frames(4);
  EXPECT_EQ(a.seen.size(), 1u);
  EXPECT_EQ(nested.seen.size(), 1u);
  EXPECT_TRUE(later.seen.empty()) << "a cancelled waiting action is never called";
  EXPECT_EQ(host.journal,
            (std::vector<std::string>{"OnEventEx 601", "OnEventEx 602", "OnEventEx 603"}));
  EXPECT_EQ(list.GetLiveGroupCount(), 0u);
  list.CancelGroup(group);  // freed: refused, not walked
}

TEST_F(Actions, GroupMisuseReportsItsText) {
  list.EndGroup();
  list.NextGroup(list.NewGroup());
  list.NextGroup(nullptr);  // no group: nothing at all
  EXPECT_EQ(host.errors, (std::vector<std::string>{"can't EndGroup without BeginGroup!",
                                                   "can't NextGroup without BeginGroup!"}));
  EXPECT_EQ(list.GetCurrentGroup(), nullptr);
}

TEST_F(Actions, NothingWithoutPools) {
  list.Uninit();
  EXPECT_EQ(list.NewAction(), nullptr);
  EXPECT_EQ(list.NewGroup(), nullptr);
  list.RunActions(5000, nullptr);
}

// A due action the query lets wait is not called and stays due, asked again
// in every pass; one parked until its target is drawn is neither asked nor
// due until Unpark names its target; RunPassedOver calls, after a pass, those
// it passed over that may no longer wait.
TEST_F(Actions, ActionsThatMayWaitStayDueAndParkedOnesWaitForTheirTarget) {
  CEngineObject target;
  target.Init(nullptr, 42);
  Calls calls{100};
  const ActionRecord* a = Add(calls, 10);
  Calls parked_calls{100};
  ActionRecord* b = list.NewAction();
  Params p{&parked_calls, &now};
  std::memcpy(b->params, &p, sizeof p);
  b->callback = Step;
  b->interval = 10;
  b->target = &target;
  list.AddAction(b);
  using Wait = CActionList::Wait;
  Wait answer_a = Wait::no, answer_b = Wait::no;
  int asked_a = 0, asked_b = 0;
  const CActionList::WaitQuery query = [&](const ActionRecord& r) {
    ++(&r == a ? asked_a : asked_b);
    return &r == a ? answer_a : answer_b;
  };
  auto pass = [&] {
    now += 15;
    return list.RunActions(now, nullptr, query);
  };
  pass();  // the first calls are made whatever the query says
  ASSERT_EQ(calls.seen.size(), 1u);
  ASSERT_EQ(parked_calls.seen.size(), 1u);

  answer_a = Wait::yes;
  answer_b = Wait::until_drawn;
  EXPECT_EQ(pass(), 2u);
  EXPECT_EQ(pass(), 2u);
  EXPECT_EQ(asked_a, 2);
  EXPECT_EQ(asked_b, 1) << "a parked action is not asked again";
  EXPECT_EQ(calls.seen.size(), 1u);
  EXPECT_EQ(parked_calls.seen.size(), 1u);
  EXPECT_EQ(list.MsUntilDue(now, [&](const ActionRecord& r) { return &r == a; }),
            CActionList::kNoActionDue);

  // Let go after a pass: only RunPassedOver calls them, each at the pass's time.
  answer_a = answer_b = Wait::no;
  list.RunPassedOver(now, nullptr, query);
  EXPECT_EQ(calls.seen.size(), 2u);
  EXPECT_EQ(parked_calls.seen.size(), 1u) << "still parked";
  list.Unpark(42);
  EXPECT_EQ(list.MsUntilDue(now, [](const ActionRecord&) { return false; }), 0u);
  list.RunPassedOver(now, nullptr, query);
  ASSERT_EQ(parked_calls.seen.size(), 2u);
  EXPECT_EQ(parked_calls.seen.back().first, now);
}

}  // namespace action_list_test
