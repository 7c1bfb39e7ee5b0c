// The event sequencer: events reach their targets one at a time, in order,
// each with its own copy of the data.
#include "engine/widgets/event_sequencer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/widget_test_bed.h"

namespace event_sequencer_test {

// Takes over each event's data as the sequencer's targets do.
class Target : public CGameObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    std::string data(reinterpret_cast<const char*>(event->p1), size_t(event->p2));
    received.push_back(std::to_string(event->id) + ":" + data);
    CEventSequencer::FreeData(event->p1);
    return 1;
  }
  std::vector<std::string> received;
};

enum class Op { post, next, set_busy };

struct Call {
  Op op;
  uint32_t id;   // posts
  bool answer;   // post and next
  std::vector<std::string> delivered;  // after the next frame
};

struct SequencerCase {
  const char* name;
  std::vector<Call> calls;
};

TEST(EventSequencer, EventsArriveOneAtATimeInOrder) {
  const std::vector<SequencerCase> cases = {
      {"three posts, then a next for each",
       {{Op::post, 1, true, {"1:data1"}},
        {Op::post, 2, true, {"1:data1"}},
        {Op::post, 3, true, {"1:data1"}},
        {Op::next, 0, true, {"1:data1", "2:data2"}},
        {Op::next, 0, true, {"1:data1", "2:data2", "3:data3"}},
        {Op::next, 0, false, {"1:data1", "2:data2", "3:data3"}}}},
      {"next on an empty queue leaves it idle",
       {{Op::next, 0, false, {}}, {Op::post, 4, true, {"4:data4"}}}},
      {"after set-busy the first post waits",
       {{Op::set_busy, 0, false, {}},
        {Op::post, 5, true, {}},
        {Op::next, 0, true, {"5:data5"}}}},
  };
  for (const SequencerCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::WidgetTestBed bed;
    auto* target = bed.Add(new Target);
    auto* sequencer = bed.Add(new CEventSequencer);
    for (size_t i = 0; i < c.calls.size(); ++i) {
      const Call& call = c.calls[i];
      const std::string data = "data" + std::to_string(call.id);
      switch (call.op) {
        case Op::post: {
          const size_t before = target->received.size();
          EXPECT_EQ(sequencer->Post(target->GetId(), call.id, data.data(), uint32_t(data.size())),
                    call.answer);
          EXPECT_EQ(target->received.size(), before);  // never from inside Post
          break;
        }
        case Op::next:
          EXPECT_EQ(sequencer->Next(), call.answer);
          break;
        case Op::set_busy:
          sequencer->SetBusy();
          break;
      }
      bed.Frames();
      EXPECT_EQ(target->received, call.delivered) << "after call " << i;
    }
  }
}

TEST(EventSequencer, DataIsCopiedAndQueuedCopiesGoWithTheSequencer) {
  test::WidgetTestBed bed;
  auto* target = bed.Add(new Target);
  auto* sequencer = bed.Add(new CEventSequencer);
  char data[] = "abc";
  sequencer->Post(target->GetId(), 1, data, 3);
  std::strcpy(data, "xyz");  // the caller's buffer is its own again at once
  bed.Frames();
  EXPECT_EQ(target->received, (std::vector<std::string>{"1:abc"}));

  // No data: no copy.  A zero target or id is refused and nothing waits.
  sequencer->Next();
  EXPECT_TRUE(sequencer->Post(target->GetId(), 2, nullptr, 0));
  sequencer->Next();
  EXPECT_FALSE(sequencer->Post(0, 3, data, 3));
  EXPECT_FALSE(sequencer->Post(target->GetId(), 0, data, 3));
  EXPECT_EQ(sequencer->GetQueuedCount(), 0u);
  bed.Frames();
  EXPECT_EQ(target->received, (std::vector<std::string>{"1:abc", "2:"}));

  // Destroyed with events waiting: their copies are freed (the sanitizer
  // build would report a leak).
  sequencer->SetBusy();
  for (uint32_t id = 10; id < 15; ++id) sequencer->Post(target->GetId(), id, data, 3);
  EXPECT_EQ(sequencer->GetQueuedCount(), 5u);
  bed.root()->DestroyObject(sequencer, false);
  bed.Frames();
  EXPECT_EQ(target->received.size(), 2u);
}

}  // namespace event_sequencer_test
